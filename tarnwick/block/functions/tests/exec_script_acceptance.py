#!/usr/bin/python3
"""uvac_ExecSQLScript of script files, run by tarnwick-run:
- a file with two failing statements and StopOnError=0 gives two reports, and its progress block
  sees code 2 for each statement and -1 for each failure; the rows of the good statements stay;
- a file whose CONNECT ... PASSWORD 'secret' fails and whose block calls uvac_CreateConnection with
  password=secret, with a progress block that hands every message to uvac_Progress: the word
  "secret" appears nowhere in tarnwick-run's output."""
import os
import subprocess
import sys
import tempfile

OUTER = """SET SQL DIALECT 3;
CREATE DATABASE '{folder}/main.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);
COMMIT;
EXECUTE UVABLOCK AS
DECLARE R VARIANT;
DECLARE P VARCHAR(2000) = 'EXECUTE UVABLOCK (M VARIANT) AS BEGIN uvac_Progress(''code '' || M[1] || '': '' || M); END';
BEGIN
  R = uvac_ExecSQLScript(NULL, '{folder}/{file}', 'StopOnError=0', P);
  uvac_Progress('result: ' || R);
END;
"""

TWO_FAILURES = """CONNECT '{folder}/main.fdb' USER 'SYSDBA' PASSWORD 'masterkey';
INSERT INTO T VALUES (1);
INSERT INTO T VALUES (1);
INSERT INTO T VALUES (2);
UPDATE NOPE SET A = 1;
INSERT INTO T VALUES (3);
COMMIT;
"""

SECRET = """CONNECT '{folder}/main.fdb' USER 'SYSDBA' PASSWORD 'masterkey';
EXECUTE UVABLOCK AS
DECLARE H VARIANT;
BEGIN
  uvac_Progress('connecting with DBName={folder}/missing.fdb;user=SYSDBA;password=secret');
  H = uvac_CreateConnection(2, 'DBName={folder}/missing.fdb;user=SYSDBA;password=secret');
END;
CONNECT '{folder}/missing.fdb' USER 'SYSDBA' PASSWORD 'secret';
"""


def run(runner, folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text.format(folder=folder))
    outer = os.path.join(folder, "outer_" + name)
    if os.path.exists(os.path.join(folder, "main.fdb")):
        os.remove(os.path.join(folder, "main.fdb"))
    with open(outer, "w", encoding="utf-8") as f:
        f.write(OUTER.format(folder=folder, file=name))
    p = subprocess.run([runner, outer], capture_output=True, text=True, timeout=120)
    return p.stdout + p.stderr


def main():
    runner = os.path.abspath(sys.argv[1])
    failed = 0

    def check(name, ok, detail=""):
        nonlocal failed
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)[:3000]))
        failed += 0 if ok else 1

    with tempfile.TemporaryDirectory(prefix="tw_execscript_") as folder:
        out = run(runner, folder, "two.sql", TWO_FAILURES)
        progress = [l[10:] for l in out.splitlines() if l.startswith("progress: ")]
        result = next((p for p in progress if p.startswith("result: ")), "")
        check("two reports", result.count("Error occurred while executing following statement") == 2, out)
        check("reports separated by an empty line", "\\r\\n\\r\\n\\r\\nError occurred" in result, result)
        codes = [p.split(":")[0] for p in progress if p.startswith("code ")]
        check("codes 2 and -1", codes.count("code -1") == 2 and set(codes) == {"code 2", "code -1"}, codes)
        check("failed statements are marked", sum("FAILED!" in p for p in progress) == 2, progress)
        rows = subprocess.run(["isql-fb", "-q", "-u", "SYSDBA", "-p", "masterkey", os.path.join(folder, "main.fdb")],
                              input="SET HEADING OFF; SELECT LIST(ID) FROM T;", capture_output=True, text=True).stdout
        check("the good statements' rows stay", "1,2,3" in rows.split(), rows)

        out = run(runner, folder, "connect.sql", SECRET)
        check("the password was really used", "missing.fdb" in out and "code -1" in out, out)
        check("grep -c secret prints 0", out.count("secret") == 0,
              "\n".join(l for l in out.splitlines() if "secret" in l))
    print("%d failed" % failed)
    sys.exit(1 if failed else 0)


main()
