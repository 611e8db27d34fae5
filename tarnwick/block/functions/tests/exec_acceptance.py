#!/usr/bin/python3
"""uvac_Exec run by tarnwick-run, as a user would:
- `seq 1 100000` with OutFile: the file equals seq's own output (LF line ends), result 0;
- a callback block sees each line once, CR, LF and CR LF each ending one; nothing is expanded and
  double quotes group words; `cmd /c` hands the rest to the command interpreter;
- a missing program gives 2 (ENOENT), an output file that cannot be made gives its message and
  starts nothing;
- a callback that fails on one line still sees every later line, and the output file gets them
  all: the callback's error stays in its block;
- an output file that cannot take the output (/dev/full) makes the result the write error's
  message, not the exit code; a child writing 2,000,000 lines to it still ends: the pipe is read to
  its end;
- the child reads /dev/null and gets only descriptors 0 to 2."""
import os
import subprocess
import sys
import tempfile

from acceptance_checks import Checks, run_script

PRINT = "EXECUTE UVABLOCK (L VARIANT) AS BEGIN uvac_Progress(''line ['' || L || '']''); END"

SCRIPT = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
BEGIN
  R = uvac_Exec('seq 1 100000', 'OutFile={folder}/o.txt', 'EXECUTE UVABLOCK (L VARIANT) AS BEGIN END');
  uvac_Progress('seq: ' || R);
  R = uvac_Exec('no-such-program-tw19', '', '');
  uvac_Progress('missing: ' || R);
  R = uvac_Exec('cmd /c printf ''a\\r\\nb\\nc\\rd'' | tr a A', '', '{PRINT}');
  uvac_Progress('cmd: ' || R);
  R = uvac_Exec('printf "a\\r\\n\\nb\\rc\\r"', 'OutFile={folder}/ends.txt', '');
  R = uvac_Exec('printf "x\\ny"', 'OutFile={folder}/last.txt', '');
  R = uvac_Exec('printf "%s|%s" "x  y" $HOME*', NULL, '{PRINT}');
  uvac_Progress('quoted: ' || R);
  R = uvac_Exec('touch {folder}/started', 'OutFile={folder}/no/such/dir/o.txt', '');
  uvac_Progress('badfile: ' || R);
  R = uvac_Exec('sh -c "ls /proc/self/fd; cat"', '', '{PRINT}');
  uvac_Progress('fds: ' || R);
END;
"""

FAILING = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
BEGIN
  R = uvac_Exec('sh -c "seq 1 5; exit 3"', 'OutFile={folder}/failing.txt',
    'EXECUTE UVABLOCK (L VARIANT) AS DECLARE X INTEGER; BEGIN uvac_Progress(''seen '' || L); IF (L = ''2'') THEN X = 1 / 0; END');
  uvac_Progress('failing: ' || R);
  R = uvac_Exec('sh -c "yes | head -n 2000000; exit 3"', 'OutFile=/dev/full', '');
  uvac_Progress('full: ' || R);
  R = uvac_Exec('seq 1 3', 'OutFile=/dev/full', '{PRINT}');
  uvac_Progress('full with a callback: ' || R);
END;
"""


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    check = checks.check

    with tempfile.TemporaryDirectory(prefix="tw_exec_") as folder:
        progress, _ = run_script(runner, folder, "a.sql", SCRIPT.format(folder=folder, PRINT=PRINT))
        seq = subprocess.run(["seq", "1", "100000"], capture_output=True).stdout
        with open(os.path.join(folder, "o.txt"), "rb") as f:
            check("OutFile equals seq's output", f.read() == seq)
        check("seq result 0", "seq: 0" in progress, progress)
        with open(os.path.join(folder, "ends.txt"), "rb") as f:
            ends = f.read()
        check("OutFile lines end with LF: CR, LF and CR LF each end one", ends == b"a\n\nb\nc\n", ends)
        with open(os.path.join(folder, "last.txt"), "rb") as f:
            last = f.read()
        check("an unfinished last line gets its LF", last == b"x\ny\n", last)
        check("missing program gives 2", "missing: 2" in progress, progress)
        i = progress.index("cmd: 0") if "cmd: 0" in progress else -1
        check("cmd /c through the interpreter, CR, LF and CR LF end lines",
              i >= 4 and progress[i - 4:i] == ["line [A]", "line [b]", "line [c]", "line [d]"], progress)
        check("quotes group, nothing expanded", "line [x  y|$HOME*]" in progress and "quoted: 0" in progress, progress)
        bad = next((p for p in progress if p.startswith("badfile: ")), "")
        check("an output file that cannot be made gives its message", "Cannot create file" in bad, bad)
        check("nothing started then", not os.path.exists(os.path.join(folder, "started")))
        fds = [p for p in progress if p.startswith("line [")]
        fds = fds[fds.index("line [x  y|$HOME*]") + 1:]
        check("only descriptors 0 to 2 (and ls's own) reach the child, input is empty",
              "fds: 0" in progress and set(fds) <= {"line [0]", "line [1]", "line [2]", "line [3]"}, fds)

        progress, _ = run_script(runner, folder, "b.sql", FAILING.format(folder=folder, PRINT=PRINT))
        check("a callback failing on line 2: exit code 3", "failing: 3" in progress, progress)
        check("the callback still saw every line", [p for p in progress if p.startswith("seen ")] ==
              ["seen %d" % i for i in range(1, 6)], progress)
        with open(os.path.join(folder, "failing.txt"), "rb") as f:
            check("the output file got every line", f.read() == b"1\n2\n3\n4\n5\n")
        check("a full disk: the write error, not the exit code",
              "full: Stream write error. No space left on device" in progress, progress)
        check("a full disk with a callback: the callback sees every line, the result is the error",
              "full with a callback: Stream write error. No space left on device" in progress
              and ["line [1]", "line [2]", "line [3]"] == [p for p in progress if p.startswith("line [")][-3:], progress)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
