#!/usr/bin/python3
"""uvac_CompareMetadata with a DDL script as master, run by tarnwick-run against an empty Firebird
database: once the script it writes is applied, `isql-fb -x` of the target reads as that of the
database isql-fb builds from the master script, and a new comparison writes the head only (the same
bytes as the target compared with itself). Masters: employee.sql as shipped, `isql-fb -x` of the
database built from it, and a script written by hand with views on views, view triggers, procedures
calling each other, column privileges, grants to roles, procedures and triggers, and descriptions.
A master whose procedure, trigger or view does not follow PSQL fails the comparison, naming the
object, and writes no script."""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from acceptance_checks import Checks  # noqa: E402
from compare_metadata_acceptance import (EMPLOYEE, ENV, RUNNER, compare_call, connection, diff,  # noqa: E402
                                         master_side, run_block, statements)

HAND = """SET SQL DIALECT 3;
CREATE DOMAIN D_POS AS INTEGER CHECK (VALUE > 0);
CREATE GENERATOR G_ID;
CREATE EXCEPTION E_BAD 'bad value';
CREATE ROLE R_READ;
CREATE TABLE T_MAIN (
  ID D_POS NOT NULL PRIMARY KEY,
  NAME VARCHAR(20) DEFAULT 'x',
  QTY INTEGER,
  TOTAL COMPUTED BY (QTY * 2)
);
CREATE TABLE "t_Main" (ID INTEGER NOT NULL, "Name" VARCHAR(10));
CREATE TABLE T_CHILD (ID INTEGER NOT NULL, MAIN_ID INTEGER REFERENCES T_MAIN (ID), NOTE VARCHAR(10),
  CONSTRAINT PK_CHILD PRIMARY KEY (ID));
CREATE INDEX IX_NAME ON T_MAIN (NAME);
CREATE DESC INDEX IX_QTY ON T_MAIN (QTY);
ALTER INDEX IX_QTY INACTIVE;
CREATE VIEW V_MAIN AS SELECT ID, NAME FROM T_MAIN WHERE QTY > 0;
CREATE VIEW V_NAMES (MAIN_NAME, N) AS
  SELECT m.NAME, COUNT(*)
  FROM V_MAIN m JOIN T_CHILD c ON c.MAIN_ID = m.ID
  GROUP BY m.NAME;
CREATE VIEW V_CHECKED AS SELECT * FROM T_MAIN WHERE QTY < 100 WITH CHECK OPTION;
CREATE VIEW "v_Lower" AS SELECT "Name" FROM "t_Main";
SET TERM ^ ;
CREATE PROCEDURE P_ONE (X INTEGER) RETURNS (Y INTEGER) AS
BEGIN
  IF (X < 0) THEN EXCEPTION E_BAD;
  Y = X * 2;
  SUSPEND;
END^
CREATE PROCEDURE P_TWO RETURNS (Y INTEGER) AS
BEGIN
  FOR SELECT Y FROM P_ONE(1) INTO :Y DO SUSPEND;
END^
CREATE TRIGGER T_MAIN_BI FOR T_MAIN ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_ID, 1);
END^
CREATE TRIGGER V_MAIN_BI FOR V_MAIN BEFORE INSERT AS
BEGIN
  INSERT INTO T_MAIN (ID, NAME) VALUES (NEW.ID, NEW.NAME);
END^
SET TERM ; ^
GRANT SELECT ON T_MAIN TO R_READ;
GRANT SELECT, UPDATE (NAME) ON T_MAIN TO USER1;
GRANT UPDATE (QTY, NAME) ON T_MAIN TO USER2 WITH GRANT OPTION;
GRANT UPDATE (QTY, NAME), REFERENCES (NAME) ON T_MAIN TO USER4;
GRANT REFERENCES (ID) ON T_MAIN TO USER4;
GRANT ALL ON T_CHILD TO PUBLIC;
GRANT SELECT ON V_NAMES TO PUBLIC WITH GRANT OPTION;
GRANT SELECT ON "v_Lower" TO "User5";
GRANT INSERT ON T_MAIN TO TRIGGER V_MAIN_BI;
GRANT SELECT ON T_MAIN TO PROCEDURE P_ONE;
GRANT EXECUTE ON PROCEDURE P_ONE TO PROCEDURE P_TWO;
GRANT EXECUTE ON PROCEDURE P_TWO TO R_READ;
GRANT R_READ TO USER1;
GRANT R_READ TO USER3 WITH ADMIN OPTION;
COMMENT ON TABLE T_MAIN IS 'the main table';
COMMENT ON VIEW V_MAIN IS 'positive rows';
COMMENT ON PROCEDURE P_TWO IS 'calls P_ONE';
"""


# Masters whose one body does not follow PSQL: the comparison fails, names the object and writes
# no script.
FAULTY_HEAD = "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER);\n"
FAULTY = {
    "procedure": ("SET TERM ^ ;\nCREATE PROCEDURE P_BAD AS\nDECLARE V INTEGER;\nBEGIN\n  V = ;\nEND^\nSET TERM ; ^\n",
                  "Procedure P_BAD: Invalid factor in expression (;)"),
    "trigger": ("SET TERM ^ ;\nCREATE TRIGGER T_BAD FOR T BEFORE INSERT AS\nDECLARE V INTEGER;\nBEGIN\n"
                "  IF (V > ) THEN V = 1;\nEND^\nSET TERM ; ^\n",
                "Trigger T_BAD: Invalid factor in expression ())"),
    "view": ("CREATE VIEW V_BAD AS SELECT ID, FROM T WHERE;\n", "View V_BAD: Invalid factor in expression (FROM)"),
}


def isql(args, text=None):
    return subprocess.run(["/usr/bin/isql-fb", "-q"] + args, input=text, capture_output=True, text=True,
                          env=ENV, timeout=300)


def create_db(path, script=""):
    """A database isql-fb creates and, when given, fills from the script."""
    r = isql([], "create database '%s';\n" % path)
    subprocess.run(["/usr/bin/gfix", "-write", "async", path], env=ENV, capture_output=True)
    if script:
        r = isql([], "connect '%s';\n%s\nCOMMIT;\n" % (path, script))
    if r.stderr.strip():
        raise SystemExit("isql-fb failed on %s: %s" % (path, r.stderr[:2000]))


def compare(folder, master, target_db, out):
    """One block: uvac_CompareMetadata of master (a script file or a database) with the target."""
    connect, master = master_side(master)
    body = connection("T", target_db) + connect
    rc, output = run_block(folder, body + compare_call(master, "T", out))
    return rc == 0 and os.path.exists(out), output[-2000:]


def main():
    checks = Checks()
    check = checks.check

    folder = tempfile.mkdtemp(prefix="tw_cmpscript_")
    try:
        out = lambda n: os.path.join(folder, n)
        shipped = gzip.open(EMPLOYEE, "rt", encoding="latin-1").read()
        employee = out("employee.fdb")
        create_db(employee, shipped.replace("create database 'employee.fdb';", "", 1))
        hand_db = out("hand.fdb")
        create_db(hand_db, HAND)
        masters = {"employee.sql": (shipped, employee), "isql-fb -x": (isql(["-x", employee]).stdout, employee),
                   "by hand": (HAND, hand_db)}
        for n, (label, (text, reference)) in enumerate(masters.items()):
            script = out("master%d.sql" % n)
            with open(script, "w", encoding="latin-1") as f:
                f.write(text)
            target = out("target%d.fdb" % n)
            create_db(target)
            ok, log = compare(folder, script, target, out("first%d.sql" % n))
            check(label + ": compared", ok, log)
            run = subprocess.run([RUNNER, out("first%d.sql" % n)], capture_output=True, text=True, env=ENV,
                                 timeout=300)
            check(label + ": tarnwick-run applies the script", run.returncode == 0 and "error:" not in run.stdout,
                  [l for l in (run.stdout + run.stderr).splitlines() if "error" in l.lower()][:5])
            d = diff(statements(reference), statements(target))
            check(label + ": target reads as isql-fb builds it", not d, d)
            ok, log = compare(folder, script, target, out("again%d.sql" % n))
            ok2, log2 = compare(folder, target, target, out("self%d.sql" % n))
            again = open(out("again%d.sql" % n), "rb").read() if ok else b""
            check(label + ": compared again, the head only",
                  ok and ok2 and again == open(out("self%d.sql" % n), "rb").read(),
                  again.decode("utf-8", "replace")[-3000:] or log + log2)
        empty = out("empty.fdb")
        create_db(empty)
        for label, (body, message) in FAULTY.items():
            script = out("faulty_%s.sql" % label)
            with open(script, "w", encoding="utf-8") as f:
                f.write(FAULTY_HEAD + body)
            target = out("faulty_%s.fdb" % label)
            create_db(target)
            written = out("faulty_%s_out.sql" % label)
            ok, log = compare(folder, script, target, written)
            check("faulty %s: the comparison fails naming it, no script written" % label,
                  not ok and message in log and not os.path.exists(written), log)
            d = diff(statements(empty), statements(target))
            check("faulty %s: the target is left as it was" % label, not d, d)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
