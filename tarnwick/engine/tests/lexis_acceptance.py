#!/usr/bin/python3
"""Firebird 3's lexical rules through tarnwick-run, judged by isql-fb:
- q-literals with every kind of delimiter, holding quotes, comment markers and terminators, in
  views, data, a procedure body without SET TERM and an EXECUTE BLOCK under SET TERM: the script
  runs whole, and the databases tarnwick-run and isql-fb make from it hold the same rows;
- a procedure body without SET TERM holding a q-literal with END and a quote in it (isql-fb needs
  SET TERM for it);
- a block with q-literals, Firebird's non-reserved words as column names and SELECT ... AS
  DATASET right behind a table name: the rows it writes, read by isql-fb;
- a statement cut off at the end of the file (open quote, q-literal, comment, block, a body's
  head): reported as a failed statement with its line, as isql-fb reports it, never dropped; a
  whole statement without its terminator still runs."""
import os
import subprocess
import sys
import tempfile

SCRIPT = """SET SQL DIALECT 3;
CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE T (ID INTEGER, S VARCHAR(60));
CREATE VIEW QV1 (X) AS SELECT q'{it's}' FROM RDB$DATABASE;
CREATE VIEW QV2 (X, Y) AS SELECT Q'(a (b) ;)', q'[x]]' FROM RDB$DATABASE;
CREATE VIEW QV3 (X) AS SELECT q'<-- not a comment; /* nor this */>' FROM RDB$DATABASE;
INSERT INTO T VALUES (1, q'!a'b!');
INSERT INTO T VALUES (2, q'x"y"x');
INSERT INTO T VALUES (3, q' ; ');
INSERT INTO T VALUES (4, q'''a;'');
INSERT INTO T VALUES (5, 'it''s'); -- q'{ in a comment opens nothing
/* q'( nor here */
SET TERM ^ ;
create procedure P returns (r varchar(30)) as
begin
  r = q'{end; begin '}';
  suspend;
end^
EXECUTE BLOCK AS BEGIN INSERT INTO T VALUES (6, q'!^;!'); END^
SET TERM ; ^
INSERT INTO T SELECT 7, R FROM P;
COMMIT;
CREATE TABLE V (ID INTEGER, S VARCHAR(60));
INSERT INTO V SELECT 1, X FROM QV1;
INSERT INTO V SELECT 2, X || '|' || Y FROM QV2;
INSERT INTO V SELECT 3, X FROM QV3;
COMMIT;
"""

WANT_T = ["1 a'b", '2 "y"', "3 ;", "4 'a;", "5 it's", "6 ^;", "7 end; begin '"]
WANT_V = ["1 it's", "2 a (b) ;|x]", "3 -- not a comment; /* nor this */"]

BLOCK = """SET SQL DIALECT 3;
CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE KW (ID INTEGER, TYPE VARCHAR(20), KEY INTEGER, DATABASE VARCHAR(20), NAMES INTEGER);
CREATE TABLE R (N INTEGER, S VARCHAR(60));
INSERT INTO KW VALUES (1, 'the type', 7, 'db', 2);
create procedure P returns (r varchar(30)) as
begin
  r = q'{end; begin '}';
  suspend;
end;
COMMIT;
EXECUTE UVABLOCK AS
DECLARE S VARCHAR(60) = q'{it's; -- }';
DECLARE X VARCHAR(60);
DECLARE D VARIANT;
BEGIN
  INSERT INTO R VALUES (1, :S);
  INSERT INTO R VALUES (2, q'<a;'b>');
  SELECT TYPE FROM KW INTO :X;
  INSERT INTO R VALUES (3, :X);
  SELECT K.DATABASE || KEY FROM KW K WHERE K.NAMES = 2 INTO :X;
  INSERT INTO R VALUES (4, :X);
  UPDATE KW SET TYPE = q'(new)' WHERE KEY = 7;
  SELECT ID, TYPE FROM KW AS DATASET D;
  X = uvac_ds_GetField(D, 'TYPE');
  INSERT INTO R VALUES (5, :X);
  SELECT R FROM P INTO :X;
  INSERT INTO R VALUES (6, :X);
END;
COMMIT;
"""

WANT_R = ["1 it's; --", "2 a;'b", "3 the type", "4 db7", "5 new", "6 end; begin '"]

# (the text after a first whole statement, the line of the cut statement or 0 when it is whole)
CUTS = [
    ("SELECT 'open FROM RDB$DATABASE;\nSELECT 2 FROM RDB$DATABASE;\n", 3),
    ("SELECT q'{open} FROM RDB$DATABASE;\n", 3),
    ("SELECT 1 FROM RDB$DATABASE /* open;\n", 3),
    # isql-fb says nothing here and runs nothing after the comment
    ("\n/* an open comment\nCREATE TABLE U (A INTEGER);\n", 4),
    ("CREATE PROCEDURE P2 AS\nBEGIN\n  EXIT;\n", 3),
    ("CREATE PROCEDURE P3 AS DECLARE X INTEGER;\n", 3),
    ("EXECUTE BLOCK AS BEGIN IF (1 = 1) THEN BEGIN EXIT; END\n", 3),
    ("CREATE TABLE U (A INTEGER)\n", 0),
    ("CREATE TABLE U (S VARCHAR(9) DEFAULT q'{a'}') -- done", 0),
]


def isql(db, text):
    p = subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", db], input=text, text=True,
                       capture_output=True, timeout=120)
    if p.returncode != 0 or p.stderr.strip():
        sys.exit(f"isql-fb failed on {db}: {p.stderr}")
    return p.stdout


def rows(db, table):
    out = isql(db, f"set list on; select * from {table} order by 1;")
    values, row = [], []
    for line in out.splitlines():
        if not line.strip():
            if row:
                values.append(" ".join(row))
            row = []
        else:
            row.append(line.split(None, 1)[1].strip() if len(line.split(None, 1)) > 1 else "")
    if row:
        values.append(" ".join(row))
    return values


def run_ours(runner, folder, env, name="s.sql"):
    return subprocess.run([runner, name], cwd=folder, env=env, capture_output=True, text=True, timeout=300)


def main():
    runner = os.path.abspath(sys.argv[1])
    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    failures = []
    with tempfile.TemporaryDirectory(prefix="tw_lexis_") as root:
        # q-literals in a script: tarnwick-run and isql-fb alike
        dbs = {}
        for who in ("ours", "isql"):
            folder = os.path.join(root, who)
            os.mkdir(folder)
            dbs[who] = os.path.join(folder, "q.fdb")
            with open(os.path.join(folder, "s.sql"), "w") as f:
                f.write(SCRIPT.replace("{db}", dbs[who]))
        p = run_ours(runner, os.path.join(root, "ours"), env)
        errors = [l for l in p.stderr.splitlines() if not l.startswith(("before:", "after: ok"))]
        if p.returncode != 0 or errors:
            failures.append("tarnwick-run on the q-literal script:\n" + "\n".join(errors[:10]))
        p = subprocess.run(["isql-fb", "-q", "-i", "s.sql"], cwd=os.path.join(root, "isql"), env=env,
                           capture_output=True, text=True, timeout=300)
        if p.returncode != 0:
            failures.append("isql-fb on the q-literal script:\n" + p.stderr)
        for table, want in (("T", WANT_T), ("V", WANT_V)):
            ours, theirs = rows(dbs["ours"], table), rows(dbs["isql"], table)
            if ours != want or theirs != want:
                failures.append(f"{table}: tarnwick-run {ours}, isql-fb {theirs}, wanted {want}")

        # a block
        folder = os.path.join(root, "block")
        os.mkdir(folder)
        db = os.path.join(folder, "b.fdb")
        with open(os.path.join(folder, "s.sql"), "w") as f:
            f.write(BLOCK.replace("{db}", db))
        p = run_ours(runner, folder, env)
        errors = [l for l in p.stderr.splitlines() if not l.startswith(("before:", "after: ok"))]
        if p.returncode != 0 or errors:
            failures.append("tarnwick-run on the block:\n" + "\n".join(errors[:10]))
        elif rows(db, "R") != WANT_R:
            failures.append(f"the block wrote {rows(db, 'R')}, wanted {WANT_R}")

        # statements cut off at the end of the file
        for n, (tail, line) in enumerate(CUTS):
            folder = os.path.join(root, f"cut{n}")
            os.mkdir(folder)
            db = os.path.join(folder, "c.fdb")
            text = (f"CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey';\n"
                    "CREATE TABLE FIRST_ONE (A INTEGER);\n" + tail)
            with open(os.path.join(folder, "s.sql"), "w") as f:
                f.write(text)
            p = run_ours(runner, folder, env)
            errors = [l for l in p.stderr.splitlines() if l.startswith("error:")]
            ran = "FIRST_ONE" in isql(db, "show tables;")
            if line:
                want = (f"error: Expected end of statement, encountered EOF (the statement from line {line} "
                        "is not complete) | in:")
                if p.returncode != 1 or len(errors) != 1 or not errors[0].startswith(want) or not ran:
                    failures.append(f"cut {tail!r}: exit {p.returncode}, errors {errors}")
                os.remove(db)
                q = subprocess.run(["isql-fb", "-q", "-i", "s.sql"], cwd=folder, env=env, capture_output=True,
                                   text=True, timeout=120)
                said = q.stderr
                if not ("Expected end of statement, encountered EOF" in said or "Unexpected end of command" in said
                        or tail.startswith("\n/*")):
                    failures.append(f"isql-fb on {tail!r} said {said!r}")
            elif p.returncode != 0 or errors or "U" not in isql(db, "show tables;").split():
                failures.append(f"whole {tail!r}: exit {p.returncode}, errors {errors}")
    if failures:
        sys.exit("\n".join(failures))
    print("ok")


if __name__ == "__main__":
    main()
