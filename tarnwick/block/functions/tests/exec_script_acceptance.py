#!/usr/bin/python3
"""uvac_ExecSQLScript of script files, run by tarnwick-run:
- a file with two failing statements and StopOnError=0 gives two reports, and its progress block
  sees code 2 for each statement and -1 for each failure; the rows of the good statements stay;
- a file whose CONNECT ... PASSWORD 'secret' fails and whose block calls uvac_CreateConnection with
  password=secret, with a progress block that hands every message to uvac_Progress: the word
  "secret" appears nowhere in tarnwick-run's output;
- a script text over a connection without a set stores its non-ASCII literals as their letters."""
import os
import re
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


# A script text over a connection without a set (lc_ctype NONE, or none) to a WIN1251 and a UTF8
# database: its literals reach columns of either set as their letters, as a block's own SQL does,
# in dialect 1 its "..." literals too; a block inside the script is left as it is written.
LITERALS = """EXECUTE UVABLOCK AS
DECLARE C VARIANT;
DECLARE D VARIANT;
DECLARE R VARIANT;
BEGIN
  C = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey{names}');
  R = uvac_ExecSQLScript(C, 'INSERT INTO T VALUES (1, ''Клей ёж'', ''Клей ёж'');
SET TERM ^ ;
EXECUTE BLOCK AS BEGIN INSERT INTO T VALUES (2, ''Мел'', _UTF8 ''Мел''); END^
SET TERM ; ^
EXECUTE UVABLOCK AS BEGIN INSERT INTO T VALUES (4, ''Ёлка'', ''Ёлка''); END;
COMMIT;', '', NULL);
  uvac_Progress('result <' || uvac_IIF(R IS NULL, '', R) || '>');
  D = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey;sqldialect=1{names}');
  R = uvac_ExecSQLScript(D, 'INSERT INTO T VALUES (3, "Ёж", ''Ёж'');
COMMIT;', '', NULL);
  uvac_Progress('dialect 1 <' || uvac_IIF(R IS NULL, '', R) || '>');
END;
"""


def literals(runner, folder, check):
    for db_set in ("WIN1251", "UTF8"):
        for names in (";NAMES=NONE", ""):
            k = "ExecSQLScript over {} to a {} database".format(names[1:] or "no NAMES", db_set)
            db = os.path.join(folder, "lit_{}{}.fdb".format(db_set, names[7:]))
            r = subprocess.run(["isql-fb", "-q", "-u", "SYSDBA", "-p", "masterkey", "-ch", "UTF8"], capture_output=True,
                               input="CREATE DATABASE '{}' DEFAULT CHARACTER SET {};\nCREATE TABLE T (ID INTEGER, "
                                     "S VARCHAR(20), W VARCHAR(20) CHARACTER SET WIN1251);\nCOMMIT;\n"
                                     .format(db, db_set).encode())
            check(k + ": database", r.returncode == 0, r.stderr)
            script = os.path.join(folder, "lit.sql")
            with open(script, "w", encoding="utf-8") as f:
                f.write(LITERALS.format(db=db, names=names))
            p = subprocess.run([runner, script], capture_output=True, timeout=120)
            out = (p.stdout + p.stderr).decode("utf-8", "replace")
            progress = [l[10:] for l in out.splitlines() if l.startswith("progress: ")]
            check(k + ": the scripts run", "result <>" in progress and "dialect 1 <>" in progress, out)
            rows = subprocess.run(["isql-fb", "-q", "-u", "SYSDBA", "-p", "masterkey", "-ch", "UTF8", db],
                                  input=b"SET HEADING OFF;\nSELECT '<' || ID || '|' || S || '|' || W || '>' FROM T "
                                        b"ORDER BY ID;\n", capture_output=True).stdout.decode("utf-8", "replace")
            got = re.findall(r"<(.*)>", rows)
            check(k + ": the columns hold the letters", got == ["1|Клей ёж|Клей ёж", "2|Мел|Мел", "3|Ёж|Ёж", "4|Ёлка|Ёлка"], rows)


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

        literals(runner, folder, check)
    print("%d failed" % failed)
    sys.exit(1 if failed else 0)


main()
