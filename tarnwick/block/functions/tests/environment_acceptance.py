#!/usr/bin/python3
"""The process around a block, run by tarnwick-run:
- uvac_GetRunDir is the folder of tarnwick-run's executable, ending in "/"; uvac_GetCurrentDir is
  the folder the run started in; uvac_GetCmdLine holds the script's path;
- uvac_ShellExecute starts an executable file with its parameters (quotes group, nothing expanded)
  in the folder asked for, hands a document to xdg-open (here a stand-in on PATH that notes its
  arguments), and returns at once without waiting; a NULL argument is the conversion error;
  a missing program reports nothing (it is no program, so xdg-open gets it)."""
import os
import stat
import sys
import tempfile
import time

from acceptance_checks import Checks, run_script

SCRIPT = """EXECUTE UVABLOCK AS
BEGIN
  uvac_Progress('rundir: ' || uvac_GetRunDir());
  uvac_Progress('curdir: ' || uvac_GetCurrentDir());
  uvac_Progress('cmdline: ' || uvac_GetCmdLine());
  uvac_ShellExecute('open', '{folder}/tool.sh', 'one "two three" $HOME', '{folder}/work', 1);
  uvac_ShellExecute('open', 'report.pdf', '', '{folder}/work', 1);
  uvac_ShellExecute('open', '{folder}/slow.sh', '', '', 1);
  uvac_ShellExecute('', '/no/such/program', '', '', 0);
  uvac_Progress('returned');
  TRY
    uvac_ShellExecute('open', NULL, '', '', 1);
  EXCEPT
    uvac_Progress('null: ' || uvac_GetLastError());
  END
END;
"""


def script(path, body):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def wait_for(path):
    for _ in range(2400):
        if os.path.exists(path) and os.path.getsize(path) > 0:
            return open(path).read()
        time.sleep(0.05)
    return ""


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    check = checks.check
    with tempfile.TemporaryDirectory(prefix="tw_env_") as folder:
        os.mkdir(os.path.join(folder, "work"))
        os.mkdir(os.path.join(folder, "bin"))
        script(os.path.join(folder, "tool.sh"), 'printf "%s|" "$PWD" "$@" > tool.out\n')
        script(os.path.join(folder, "bin", "xdg-open"), 'printf "%s|" "$PWD" "$@" >> ' + folder + '/opened; echo >> ' + folder + '/opened\n')
        # The slow program ends only when released (or after ten minutes): the call returned
        # without waiting if the run ended while it still waited, however busy the machine.
        release = os.path.join(folder, "release")
        script(os.path.join(folder, "slow.sh"),
               "i=0; while [ ! -e %s ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i+1)); done; touch %s/slow.done\n"
               % (release, folder))
        os.environ["PATH"] = os.path.join(folder, "bin") + ":" + os.environ["PATH"]
        try:
            progress, out = run_script(runner, folder, "env.sql", SCRIPT.format(folder=folder))
            slow_done_at_return = os.path.exists(os.path.join(folder, "slow.done"))
        finally:
            open(release, "w").close()
            # Let the released program end before its folder goes.
            for _ in range(600):
                if os.path.exists(os.path.join(folder, "slow.done")):
                    break
                time.sleep(0.1)
        rundir = os.path.dirname(os.path.realpath(runner)) + "/"
        check("run folder of the executable, ending in /", "rundir: " + rundir in progress, progress)
        check("current folder", "curdir: " + os.path.realpath(folder) in progress, progress)
        cmdline = next((p for p in progress if p.startswith("cmdline: ")), "")
        check("command line names the script", cmdline.endswith(os.path.join(folder, "env.sql")), cmdline)
        check("the call returns without waiting for the program", "returned" in progress and not slow_done_at_return)
        check("a program gets its parameters in its folder",
              wait_for(os.path.join(folder, "work", "tool.out"))
              == os.path.join(folder, "work") + "|one|two three|$HOME|")
        opened = wait_for(os.path.join(folder, "opened"))
        time.sleep(0.3)
        opened = open(os.path.join(folder, "opened")).read().splitlines() if opened else []
        check("a document goes to xdg-open", os.path.join(folder, "work") + "|report.pdf|" in opened, opened)
        check("NULL is the conversion error", any(p.startswith("null: ") for p in progress), out)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
