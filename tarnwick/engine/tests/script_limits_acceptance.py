#!/usr/bin/python3
"""A script file whose last statement never meets its terminator, run through INPUT by
tarnwick-run: past 256 MiB (268,435,456 bytes) of one statement the included run ends with an
error naming the file and the statement's first line, the including script goes on, and the
memory taken stays near the limit instead of growing with the file."""
import os
import resource
import subprocess
import sys
import tempfile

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
        if failures:
            sys.exit("\n".join(failures))
    print(f"ok (peak {peak_mb} MB)")


if __name__ == "__main__":
    main()
