#!/usr/bin/python3
"""The schema comparison round trip over a table of master/target pairs. Each pair is compared twice,
with the master as a connection and as the script `isql-fb -x` writes of it; then:
- tarnwick-run runs the script the comparison wrote without a failed statement;
- `isql-fb -x` of the target equals the master's as a set of statements (blanks collapsed);
- the chosen rows of the target read as before;
- a second comparison writes the head only;
- the block errors of the comparisons are exactly those the pair expects (what cannot be compared
  or changed is said, never left silent).

A new pair is one more entry of PAIRS: master and target DDL (run by isql-fb on new databases),
the rows to keep (DML run on the target, SELECTs read before and after), and what the comparer
says it cannot do."""
import concurrent.futures
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from acceptance_checks import Checks  # noqa: E402
from compare_metadata_acceptance import (EMPLOYEE, ENV, RUNNER, compare_call, connection, diff,  # noqa: E402
                                         head_only, master_side, statements)

EMPLOYEE_SQL = "@employee"  # stands for the database isql-fb builds from Firebird's employee.sql

PROC_XY = """SET TERM ^ ;
CREATE PROCEDURE P (X INTEGER{nn}) RETURNS (Y INTEGER{nn}) AS BEGIN Y = X{more}; SUSPEND; END^
SET TERM ; ^
"""
CHAIN = """SET TERM ^ ;
CREATE PROCEDURE P RETURNS (Y {type}) AS BEGIN Y = {value}; SUSPEND; END^
SET TERM ; ^
CREATE VIEW V1 AS SELECT Y FROM P;
CREATE VIEW V2 AS SELECT Y FROM V1;
CREATE VIEW V3 AS SELECT Y FROM V2;
"""
UTF8_SCHEMA = """CREATE DOMAIN D AS VARCHAR(20) COLLATE UNICODE_CI;
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, C D, E VARCHAR(10) COLLATE UNICODE, F VARCHAR(10), B BLOB SUB_TYPE 1);
DECLARE EXTERNAL FUNCTION LOWER_U CSTRING(255) RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'IB_UDF_lower' MODULE_NAME 'ib_udf';
SET TERM ^ ;
CREATE PROCEDURE P (S VARCHAR(10), K D) RETURNS (R VARCHAR(20) COLLATE UNICODE_CI) AS BEGIN R = S || K; SUSPEND; END^
SET TERM ; ^
"""
ROUTINES = """CREATE TABLE T (ID INTEGER);
CREATE ROLE R;
SET TERM ^ ;
CREATE FUNCTION F (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X + 1; END^
CREATE PACKAGE PK AS BEGIN PROCEDURE Q; END^
CREATE PACKAGE BODY PK AS BEGIN PROCEDURE Q AS BEGIN END END^
CREATE PROCEDURE P (X INTEGER) AS BEGIN END^
SET TERM ; ^
"""
NEXT_RELEASE = """ALTER TABLE COUNTRY ADD NOTE VARCHAR(30);
ALTER TABLE EMPLOYEE ALTER COLUMN FIRST_NAME TYPE VARCHAR(25);
CREATE SEQUENCE ORDER_NO START WITH 1000;
CREATE DOMAIN D_RATING AS SMALLINT CHECK (VALUE BETWEEN 1 AND 5);
CREATE TABLE REVIEW (ID INTEGER NOT NULL PRIMARY KEY, CUST_NO CUSTNO REFERENCES CUSTOMER, RATING D_RATING NOT NULL,
  SCORE COMPUTED BY (RATING * 20));
CREATE INDEX REVIEW_RATING ON REVIEW (RATING);
CREATE VIEW V_RATED AS SELECT c.CUSTOMER, r.RATING FROM CUSTOMER c JOIN REVIEW r ON r.CUST_NO = c.CUST_NO;
CREATE ROLE CLERK;
GRANT SELECT ON V_RATED TO ROLE CLERK;
COMMENT ON TABLE REVIEW IS 'what customers say';
SET TERM ^ ;
ALTER PROCEDURE ADD_EMP_PROJ (EMP_NO SMALLINT NOT NULL, PROJ_ID CHAR(5) NOT NULL) AS
BEGIN
  BEGIN
    INSERT INTO employee_project (emp_no, proj_id) VALUES (:emp_no, :proj_id);
    WHEN SQLCODE -530 DO
      EXCEPTION unknown_emp_id;
  END
END^
CREATE PROCEDURE RATINGS RETURNS (CUSTOMER VARCHAR(25), RATING SMALLINT) AS
BEGIN
  FOR SELECT CUSTOMER, RATING FROM V_RATED INTO :CUSTOMER, :RATING DO SUSPEND;
END^
SET TERM ; ^
COMMENT ON PROCEDURE PARAMETER ADD_EMP_PROJ.EMP_NO IS 'who';
"""
EMPLOYEE_ROWS = ["SELECT EMP_NO || '|' || FIRST_NAME || '|' || LAST_NAME || '|' || SALARY FROM EMPLOYEE ORDER BY EMP_NO",
                 "SELECT COUNTRY || '|' || CURRENCY FROM COUNTRY ORDER BY COUNTRY",
                 "SELECT CUST_NO, CUSTOMER FROM CUSTOMER ORDER BY 1",
                 "SELECT GEN_ID(EMP_NO_GEN, 0) FROM RDB$DATABASE"]

# name: (master DDL, target DDL, options). Options: charset (both databases' default character set),
# options (the call's Options text),
# dml (run on the target after its DDL), rows (SELECTs whose answers the target keeps), errors (texts
# each of which one block error of every comparison holds; no other block error may come), differ (texts
# of the statements that may stay different, because the comparer says it cannot change them).
PAIRS = {
    "parameter NOT NULL added": (PROC_XY.format(nn=" NOT NULL", more=""), PROC_XY.format(nn="", more=""), {}),
    "parameter NOT NULL removed": (PROC_XY.format(nn="", more=""), PROC_XY.format(nn=" NOT NULL", more=""), {}),
    "parameter NOT NULL kept through a new body": (PROC_XY.format(nn=" NOT NULL", more=" + 1"),
                                                   PROC_XY.format(nn=" NOT NULL", more=""), {}),
    "UTF8 database, equal schemas": (UTF8_SCHEMA, UTF8_SCHEMA, {
        "charset": "UTF8", "dml": "INSERT INTO T VALUES (1, 'Äbc', 'x', 'y', 'z');",
        "rows": ["SELECT ID, C, E, F, B FROM T"]}),
    "UTF8 database, collated objects changed": (
        UTF8_SCHEMA + "ALTER TABLE T ADD G VARCHAR(5) COLLATE UNICODE_CI;\n"
        "CREATE DOMAIN D2 AS VARCHAR(8) COLLATE UNICODE_CI;\n", UTF8_SCHEMA.replace("R = S || K", "R = K"), {
            "charset": "UTF8", "dml": "INSERT INTO T VALUES (1, 'Äbc', 'x', 'y', 'z');",
            "rows": ["SELECT ID, C, E, F, B FROM T"]}),
    "grants to roles, parameter comments, PSQL functions":
        (ROUTINES + "GRANT SELECT ON T TO ROLE R;\nGRANT EXECUTE ON PROCEDURE P TO ROLE R;\n"
                    "COMMENT ON PROCEDURE PARAMETER P.X IS 'the x';\n", ROUTINES, {}),
    "new sequences start where the master's do": (
        "CREATE SEQUENCE S START WITH 100;\nCREATE SEQUENCE S2;\nSET GENERATOR S2 TO 50;\nCREATE SEQUENCE S3 START WITH -5;\n",
        "CREATE SEQUENCE S2;\nSET GENERATOR S2 TO 7;\n", {"rows": ["SELECT GEN_ID(S2, 0) FROM RDB$DATABASE"]}),
    "computed column's declared type": (
        "CREATE TABLE T (A INTEGER, B NUMERIC(15,2) COMPUTED BY (A / 3));\nCREATE VIEW VB AS SELECT B FROM T;\n",
        "CREATE TABLE T (A INTEGER, B DOUBLE PRECISION COMPUTED BY (A / 3));\nCREATE VIEW VB AS SELECT B FROM T;\n",
        {"dml": "INSERT INTO T (A) VALUES (10);", "rows": ["SELECT A FROM T"]}),
    "procedure under a chain of views, body changed": (
        CHAIN.format(type="INTEGER", value="2"), CHAIN.format(type="INTEGER", value="1"), {}),
    "procedure under a chain of views, output changed": (
        CHAIN.format(type="VARCHAR(20)", value="'two'"), CHAIN.format(type="INTEGER", value="1"), {}),
    "procedure under a chain of views, emptied for a retyped column": (
        "CREATE TABLE T (A BIGINT);\n" + CHAIN.format(type="INTEGER", value="(SELECT MAX(A) FROM T)"),
        "CREATE TABLE T (A INTEGER);\n" + CHAIN.format(type="INTEGER", value="(SELECT MAX(A) FROM T)"),
        {"dml": "INSERT INTO T VALUES (5);", "rows": ["SELECT A FROM T"]}),
    "functions and packages": (ROUTINES, ROUTINES, {}),
    "collation change": ("CREATE DOMAIN D AS VARCHAR(20) COLLATE UNICODE_CI;\n", "CREATE DOMAIN D AS VARCHAR(20);\n", {
        "charset": "UTF8", "errors": ["Domain D: collation"], "differ": ["CREATE DOMAIN D "]}),
    "ServerVersion=FB25 named, ODS 12 databases": (
        'CREATE TABLE "ROW" (ID INTEGER, "OFFSET" INTEGER);\nCREATE ROLE R;\nGRANT ALL ON "ROW" TO PUBLIC;\n'
        'GRANT UPDATE ("OFFSET") ON "ROW" TO ROLE R;\n',
        'CREATE TABLE "ROW" (ID INTEGER);\nGRANT ALL ON "ROW" TO PUBLIC;\n',
        {"options": "ServerVersion=FB25", "dml": 'INSERT INTO "ROW" (ID) VALUES (1);', "rows": ['SELECT ID FROM "ROW"']}),
    "employee against an empty database": (EMPLOYEE_SQL, "", {}),
    "an empty database against employee": ("", EMPLOYEE_SQL, {}),
    "employee against its next release": (EMPLOYEE_SQL + NEXT_RELEASE, EMPLOYEE_SQL, {"rows": EMPLOYEE_ROWS}),
}


def isql(args, text=None):
    return subprocess.run(["/usr/bin/isql-fb", "-q"] + args, input=text, capture_output=True, text=True,
                          env=ENV, timeout=300)


def run(args):
    return subprocess.run([RUNNER] + args, capture_output=True, text=True, env=ENV, timeout=600)


class Databases:
    """Builds the databases of a pair; employee.sql is run by isql-fb once and copied after."""

    def __init__(self, folder):
        self.folder = folder
        self.employee = None

    def create(self, path, ddl, charset):
        if ddl.startswith(EMPLOYEE_SQL):
            if not self.employee:
                raise SystemExit("employee not built")
            shutil.copy(self.employee, path)
            ddl = ddl[len(EMPLOYEE_SQL):]
        else:
            cs = " DEFAULT CHARACTER SET " + charset if charset else ""
            r = isql([], "CREATE DATABASE '%s'%s;\n" % (path, cs))
            if r.stderr.strip():
                raise SystemExit("isql-fb failed on %s: %s" % (path, r.stderr[:2000]))
            subprocess.run(["/usr/bin/gfix", "-write", "async", path], env=ENV, capture_output=True)
        if ddl.strip():
            r = isql([], "SET NAMES UTF8;\nCONNECT '%s';\n%s\nCOMMIT;\n" % (path, ddl))
            if r.stderr.strip():
                raise SystemExit("isql-fb failed on %s: %s" % (path, r.stderr[:2000]))

    def build_employee(self):
        self.employee = os.path.join(self.folder, "employee.fdb")
        shipped = gzip.open(EMPLOYEE, "rt", encoding="latin-1").read()
        r = isql([], "CREATE DATABASE '%s';\n" % self.employee)
        subprocess.run(["/usr/bin/gfix", "-write", "async", self.employee], env=ENV, capture_output=True)
        script = os.path.join(self.folder, "employee.sql")
        with open(script, "w", encoding="latin-1") as f:
            f.write(shipped.replace("create database 'employee.fdb'", "connect '%s'" % self.employee, 1))
        r = subprocess.run(["/usr/bin/isql-fb", "-q", "-i", script], capture_output=True, text=True, env=ENV,
                           timeout=300)
        if r.stderr.strip():
            raise SystemExit("employee.sql failed: " + r.stderr[:2000])


def query(db, sql):
    r = subprocess.run(["/usr/bin/isql-fb", "-q", "-ch", "UTF8", db], input="SET HEADING OFF;\n" + sql + ";\n",
                       capture_output=True, text=True, env=ENV, timeout=120)
    # Blanks around the values follow the column widths, which a wider column changes.
    return [line.strip() for line in (r.stdout + r.stderr).splitlines() if line.strip()]


def block_outputs(output):
    """tarnwick-run's lines split by block: each list starts after a block's "before:" line."""
    blocks = []
    for line in output.splitlines():
        if line.startswith("before: Executing UVABlock"):
            blocks.append([])
        elif blocks:
            blocks[-1].append(line)
    return blocks


def compare(folder, runs, name, options=""):
    """Blocks comparing each (master: a database or a script file, target, script file), all in one run
    of tarnwick-run; [(ok, (the last block error or "(none)", the errors the host heard, whether the
    block's statement succeeded))], the output. The comparer's errors reach the host as errors of the
    block's statement and leave the block running: uvac_err_Message tells the last, each block having
    its own."""
    path = os.path.join(folder, name + ".block")
    with open(path, "w", encoding="utf-8") as f:
        for i, (master, target, out) in enumerate(runs):
            connect, master = master_side(master)
            body = connection("T", target) + connect
            f.write("EXECUTE UVABLOCK AS\nDECLARE M VARIANT;\nDECLARE T VARIANT;\nDECLARE E VARIANT;\nBEGIN\n" +
                    body + compare_call(master, "T", out, options) + "  E = uvac_err_Message();\n"
                    "  IF (E IS NULL) THEN E = '(none)';\n  uvac_Progress('last error %d: ' || E);\nEND;\n" % i)
    r = run([path])
    output = r.stdout + r.stderr
    blocks = block_outputs(output)
    results = []
    for i, (_, _, out) in enumerate(runs):
        lines = blocks[i] if i < len(blocks) else []
        key = "progress: last error %d: " % i
        last = [line[len(key):] for line in lines if line.startswith(key)]
        heard = [line[len("error: "):] for line in lines if line.startswith("error: ")]
        succeeded = any(line.startswith("after: ok |") for line in lines)
        results.append((os.path.exists(out) and len(last) == 1, ((last or ["(none)"])[0], heard, succeeded)))
    return results, output


def expected_errors(errors, script, wanted):
    """No block error and a statement that succeeded when none is wanted; else the last error holds a
    wanted text, the host heard each, its statement failed, and the script's comments hold each."""
    last, heard, succeeded = errors
    if not wanted:
        return last == "(none)" and not heard and succeeded
    return (any(w in last for w in wanted) and all(w in script for w in wanted) and not succeeded and
            all(any(w in h for h in heard) for w in wanted))


def without_comments(script):
    return re.sub(r"/\*.*?\*/", "", script, flags=re.S)


def round_trip(folder, dbs, number, name, built_master, pair):
    """The checks of one pair in both master modes: [(label, ok, detail)]."""
    _, target_ddl, opts = pair
    wanted, differ = opts.get("errors", []), opts.get("differ", [])
    runs = []
    for mode in ("database", "script"):
        tag = "%d-%s" % (number, mode)
        # The embedded engine opens a database in one process at a time: each run has its own master.
        master_db = os.path.join(folder, "m-%s.fdb" % tag)
        shutil.copy(built_master, master_db)
        target = os.path.join(folder, "t-%s.fdb" % tag)
        dbs.create(target, target_ddl, opts.get("charset"))
        if opts.get("dml"):
            r = isql([], "SET NAMES UTF8;\nCONNECT '%s';\n%s\nCOMMIT;\n" % (target, opts["dml"]))
            if r.stderr.strip():
                return [(name + ": rows inserted", False, r.stderr)]
        master = master_db
        if mode == "script":
            master = os.path.join(folder, "m-%s.sql" % tag)
            with open(master, "wb") as f:
                f.write(subprocess.run(["/usr/bin/isql-fb", "-x", master_db], capture_output=True, env=ENV,
                                       timeout=120).stdout)
        runs.append({"label": "%s (%s)" % (name, mode), "master_db": master_db, "master": master, "target": target,
                     "rows": [query(target, q) for q in opts.get("rows", [])],
                     "first": os.path.join(folder, "first-%s.sql" % tag),
                     "again": os.path.join(folder, "again-%s.sql" % tag)})
    checks = []
    results, output = compare(folder, [(r["master"], r["target"], r["first"]) for r in runs], "first-%d" % number,
                              opts.get("options", ""))
    for r, (ok, errors) in zip(runs, results):
        label, first = r["label"], r["first"]
        checks.append((label + ": compared", ok, output[-2000:]))
        if not ok:
            continue
        first_text = open(first, encoding="utf-8", errors="replace").read()
        checks.append((label + ": block errors as expected", expected_errors(errors, first_text, wanted),
                       (errors, wanted, first_text[:1500])))
        applied = run([first])
        failed = [l for l in (applied.stdout + applied.stderr).splitlines()
                  if l.startswith("error: ") or l.startswith("after: failed")]
        checks.append((label + ": tarnwick-run applies the script", applied.returncode == 0 and not failed,
                       failed[:5] or first_text[-3000:]))
        d = [s for s in diff(statements(r["master_db"]), statements(r["target"])) if not any(x in s for x in differ)]
        checks.append((label + ": target reads as the master", not d, (d, first_text[-4000:])))
        now = [query(r["target"], q) for q in opts.get("rows", [])]
        checks.append((label + ": chosen rows kept", now == r["rows"], (r["rows"], now)))
    results, output = compare(folder, [(r["master"], r["target"], r["again"]) for r in runs], "again-%d" % number,
                              opts.get("options", ""))
    for r, (ok, errors) in zip(runs, results):
        label = r["label"]
        text = open(r["again"], encoding="utf-8", errors="replace").read() if ok else output[-2000:]
        # What the comparer cannot change stays a comment of the second script, and its error.
        checks.append((label + ": compared again, the head only", ok and head_only(without_comments(text)),
                       text[-3000:]))
        checks.append((label + ": compared again, block errors as expected",
                       ok and expected_errors(errors, text, wanted), (errors, wanted)))
    return checks


def main():
    checks = Checks()
    only = os.environ.get("ROUND_TRIP_PAIRS")  # a part of a pair's name: run those pairs only
    folder = tempfile.mkdtemp(prefix="tw_roundtrip_")
    try:
        dbs = Databases(folder)
        pairs = {n: p for n, p in PAIRS.items() if not only or only in n}
        if any(EMPLOYEE_SQL in p[0] or EMPLOYEE_SQL in p[1] for p in pairs.values()):
            dbs.build_employee()
        masters = {}
        for n, (master_ddl, _, opts) in pairs.items():
            masters[n] = os.path.join(folder, "built-%d.fdb" % len(masters))
            dbs.create(masters[n], master_ddl, opts.get("charset"))
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = pool.map(lambda j: round_trip(folder, dbs, j[0], j[1], masters[j[1]], pairs[j[1]]),
                               # The employee pairs, the longest, first.
                               sorted(enumerate(pairs), key=lambda j: EMPLOYEE_SQL not in pairs[j[1]][0] + pairs[j[1]][1]))
            for result in results:
                for label, ok, detail in result:
                    checks.check(label, ok, detail)
    finally:
        if os.environ.get("ROUND_TRIP_KEEP"):  # the databases and scripts, to look at
            print("kept: " + folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
