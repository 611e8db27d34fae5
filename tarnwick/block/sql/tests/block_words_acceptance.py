#!/usr/bin/python3
"""Words Firebird 3 does not reserve as names in block SQL, judged by isql-fb's EXECUTE BLOCK:
FIRST and SKIP as select items beside their FIRST n / SKIP n clauses, SINGULAR in SELECT, UPDATE
and DELETE and as its predicate, TRY as a column in a block under the ";" terminator. The
UVABLOCK run by tarnwick-run gives the rows the same body gives in isql-fb, and the database
ends the same."""
import os
import subprocess
import sys
import tempfile

SCHEMA = """CREATE TABLE KW (ID INTEGER, FIRST INTEGER, SKIP INTEGER, SINGULAR INTEGER, TRY INTEGER);
INSERT INTO KW VALUES (1, 10, 20, 30, 40);
INSERT INTO KW VALUES (2, 11, 21, NULL, 41);
INSERT INTO KW VALUES (3, 12, 22, 32, 42);
COMMIT;
"""

BODY = """DECLARE X INTEGER;
DECLARE Y INTEGER;
BEGIN
  SELECT FIRST, SKIP FROM KW WHERE ID = 1 INTO :X, :Y;
  A = X; B = Y; SUSPEND;
  SELECT FIRST 1 SKIP 1 FIRST, SKIP FROM KW ORDER BY ID INTO :X, :Y;
  A = X; B = Y; SUSPEND;
  UPDATE KW SET SINGULAR = SINGULAR + 1 WHERE SINGULAR > 0;
  DELETE FROM KW WHERE SINGULAR IS NULL OR SINGULAR (SELECT ID FROM KW WHERE ID = 99);
  SELECT SINGULAR, TRY FROM KW WHERE ID = 1 INTO :X, :Y;
  A = X; B = Y; SUSPEND;
  SELECT COUNT(*), SUM(TRY) FROM KW INTO :X, :Y;
  A = X; B = Y; SUSPEND;
END"""


def isql(db, text):
    p = subprocess.run(["isql-fb", "-q", "-b", "-user", "SYSDBA", "-password", "masterkey", db],
                       input=text, capture_output=True, text=True)
    if p.returncode != 0:
        raise SystemExit("isql-fb failed:\n" + p.stdout + p.stderr)
    return p.stdout


def rows(text):
    return [line.split() for line in text.splitlines() if line.strip() and line.split()[0].lstrip("-").isdigit()]


def main():
    runner = os.path.abspath(sys.argv[1])
    failed = []
    with tempfile.TemporaryDirectory(prefix="tw_words_") as d:
        theirs, ours = os.path.join(d, "isql.fdb"), os.path.join(d, "ours.fdb")
        for db in (theirs, ours):
            subprocess.run(["isql-fb", "-q", "-b"], input="CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD 'masterkey';\n%s"
                           % (db, SCHEMA), capture_output=True, text=True, check=True)
        want = rows(isql(theirs, "SET TERM ^;\nEXECUTE BLOCK RETURNS (A INTEGER, B INTEGER) AS\n" + BODY + "^\nSET TERM ;^\n"
                         "COMMIT;\n"))
        script = os.path.join(d, "words.sql")
        with open(script, "w", encoding="utf-8") as f:
            f.write("CONNECT '%s' USER 'SYSDBA' PASSWORD 'masterkey';\nOUTPUT '%s/rows.txt' DELIMITER ' ';\n"
                    "EXECUTE UVABLOCK RETURNS (A INTEGER, B INTEGER) AS\n%s;\nOUTPUT;\nCOMMIT;\n" % (ours, d, BODY))
        p = subprocess.run([runner, script], capture_output=True, text=True, cwd=d)
        if p.returncode != 0 or not os.path.exists(os.path.join(d, "rows.txt")):
            failed.append("tarnwick-run failed:\n" + p.stdout + p.stderr[-3000:])
        else:
            got = [line.split() for line in open(os.path.join(d, "rows.txt"), encoding="utf-8").read().splitlines()
                   if line.strip()]
            if got != want or len(want) != 4:
                failed.append("rows: %s, isql-fb: %s" % (got, want))
        query = "SELECT ID, FIRST, SKIP, SINGULAR, TRY FROM KW ORDER BY ID;\n"
        if rows(isql(ours, query)) != rows(isql(theirs, query)):
            failed.append("tables differ:\n" + isql(ours, query) + isql(theirs, query))
    for f in failed:
        print("FAILED: " + f)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
