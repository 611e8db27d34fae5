#!/usr/bin/python3
"""A script file whose last statement never meets its terminator, run through INPUT by
tarnwick-run: past 256 MiB (268,435,456 bytes) of one statement the included run ends with an
error naming the file and the statement's first line, the including script goes on, and the
memory taken stays near the limit instead of growing with the file. A script piped into
`tarnwick-run -` without end stops at the same limit, and its writer sees the pipe close."""
import os
import resource
import subprocess
import sys
import tempfile
import threading

LIMIT = 256 << 20


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="tw_script_limits_") as folder:
        big = os.path.join(folder, "big.sql")
        with open(big, "w") as f:
            f.write("DISPLAY 'first';\n\nSELECT X\n")
            block = ", X\n" * (1 << 18)
            for _ in range(LIMIT // len(block) + 8):
                f.write(block)
        with open(os.path.join(folder, "main.sql"), "w") as f:
            f.write("DISPLAY 'outer';\nINPUT 'big.sql';\nDISPLAY 'after';\n")
        p = subprocess.run([runner, "main.sql"], cwd=folder, stderr=subprocess.PIPE,
                           stdout=subprocess.DEVNULL, text=True, timeout=1500)
        lines = [l.strip() for l in p.stderr.splitlines()]
        want = [
            "before:  | DISPLAY 'outer'",
            "before:  | INPUT 'big.sql'",
            "before:  | DISPLAY 'first'",
            f'error: The statement from line 3 of file "{big}" is longer than {LIMIT} bytes. | in:',
            "before:  | DISPLAY 'after'",
        ]
        failures = []
        if lines != want:
            failures.append("tarnwick-run printed:\n" + "\n".join(lines[:20]))
        if p.returncode != 1:
            failures.append(f"exit status {p.returncode}, not 1 (one error)")
        peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
        if peak_mb > 3 * (LIMIT >> 20) + 512:
            failures.append(f"tarnwick-run took {peak_mb} MB for a statement of {LIMIT >> 20} MiB")
        failures += endless_pipe(runner, folder)
        if failures:
            sys.exit("\n".join(failures))
    print(f"ok (peak {peak_mb} MB)")


def endless_pipe(runner, folder):
    p = subprocess.Popen([runner, "-"], cwd=folder, stdin=subprocess.PIPE, stderr=subprocess.PIPE,
                         stdout=subprocess.DEVNULL)
    ended = []

    def feed():
        block = b", X\n" * (1 << 18)
        try:
            p.stdin.write(b"SELECT X\n")
            while True:
                p.stdin.write(block)
        except (BrokenPipeError, OSError):
            ended.append(True)
        finally:
            try:
                p.stdin.close()
            except OSError:
                pass

    writer = threading.Thread(target=feed, daemon=True)
    writer.start()
    # Not communicate(): it would close the pipe the writer feeds.
    err = p.stderr.read().decode()
    p.wait(timeout=1500)
    writer.join(60)
    want = f'error: The statement from line 1 of file "/dev/stdin" is longer than {LIMIT} bytes. | in:'
    failures = []
    if want not in [l.strip() for l in err.splitlines()] or p.returncode != 1:
        failures.append(f"tarnwick-run - ({p.returncode}) printed:\n" + err[:2000])
    if not ended:
        failures.append("the pipe's writer did not see tarnwick-run go")
    return failures


if __name__ == "__main__":
    main()
