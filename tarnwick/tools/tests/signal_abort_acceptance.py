#!/usr/bin/python3
"""SIGINT and SIGTERM stop tarnwick-run as an aborted run: sent while a block loops without end or
while a long SELECT runs, each time after a row was inserted, tarnwick-run ends with 128 + the
signal, the row is not in the database isql-fb reads afterwards (rolled back), and the statements
after the stopped one never ran (the SHELL that would leave a file, the INSERT of a second row).
The signal goes out once the script has shown it reached the long statement (a file a SHELL makes
just before it); whether it lands in the statement or just before it, the outcome is the same.
The bound on the time is generous: a busy machine is slow, an ignored signal is never done."""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

LOOP = """EXECUTE UVABLOCK AS
DECLARE I INTEGER;
BEGIN
  I = 0;
  TRY
    WHILE (1 = 1) DO I = I + 1;
  EXCEPT
    I = -1;
  END
END;
"""

# Counted at the first fetch: about 200^4 joined rows, hours of work.
SELECT = """OUTPUT 'rows.txt';
SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D;
"""

SCRIPT = """CONNECT '{db}' USER 'SYSDBA' PASSWORD 'masterkey';
SET AUTODDL OFF;
INSERT INTO T VALUES (1);
SHELL touch started;
{long}SHELL touch after;
INSERT INTO T VALUES (2);
"""


def isql(db, text):
    p = subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", db], input=text, text=True,
                       capture_output=True, timeout=300)
    if p.returncode != 0 or p.stderr.strip():
        sys.exit(f"isql-fb failed on {db}: {p.stderr}")
    return p.stdout


def run_case(runner, root, name, long_text, sig):
    folder = os.path.join(root, f"{name}_{sig.name}")
    os.mkdir(folder)
    db = os.path.join(folder, "t.fdb")
    subprocess.run(["isql-fb", "-q"], input=f"CREATE DATABASE '{db}' USER 'SYSDBA';\n"
                   "CREATE TABLE T (ID INTEGER);\nCOMMIT;\n", text=True, check=True,
                   capture_output=True, timeout=300)
    with open(os.path.join(folder, "s.sql"), "w") as f:
        f.write(SCRIPT.format(db=db, long=long_text))
    p = subprocess.Popen([runner, "s.sql"], cwd=folder, stderr=subprocess.STDOUT,
                         stdout=subprocess.PIPE, text=True)
    started = os.path.join(folder, "started")
    deadline = time.monotonic() + 300
    while not os.path.exists(started) and p.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    if p.poll() is not None or not os.path.exists(started):
        p.kill()
        return f"{name} {sig.name}: the script did not reach its long statement: {p.communicate()[0][-2000:]}"
    time.sleep(0.5)  # most often inside the long statement by now
    p.send_signal(sig)
    try:
        err, _ = p.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        return f"{name} {sig.name}: still running a minute after the signal"
    problems = []
    if p.returncode != 128 + sig.value:
        problems.append(f"exit status {p.returncode}, not {128 + sig.value}")
    left = isql(db, "SET LIST ON; SELECT COUNT(*) AS N FROM T;").split()
    if left != ["N", "0"]:
        problems.append(f"the table holds {left} rows after the aborted run, not 0")
    if os.path.exists(os.path.join(folder, "after")):
        problems.append("the statement after the stopped one ran")
    # The stopped statement is reported as not done.
    if re.search(r"^after: ok \| (EXECUTE UVABLOCK|SELECT COUNT)", err, re.M):
        problems.append("the stopped statement is reported as done")
    if problems:
        return f"{name} {sig.name}: " + "; ".join(problems) + "\n" + err[-2000:]
    return None


def main():
    runner = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="tw_signal_") as root:
        for name, long_text in (("looping block", LOOP), ("long SELECT", SELECT)):
            for sig in (signal.SIGINT, signal.SIGTERM):
                problem = run_case(runner, root, name.replace(" ", "_"), long_text, sig)
                if problem:
                    failures.append(problem)
    if failures:
        sys.exit("\n".join(failures))
    print("ok")


if __name__ == "__main__":
    main()
