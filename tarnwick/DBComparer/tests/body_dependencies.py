#!/usr/bin/python3
"""The dependencies a script master's bodies give (schemadump -s) are those Firebird records in
RDB$DEPENDENCIES for the same statements run by isql-fb, one case a row: aliases reused in nested
subqueries, PLAN, MERGE, WITH queries and derived tables, sub-routines, cursors, quoted names,
NEW./OLD., generators, exceptions, procedures, domains, and external functions against built-ins.
The database gets a Firebird configuration of its own that lets it load ib_udf."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SCHEMADUMP = sys.argv[1]
LIBDIR = "/usr/lib/x86_64-linux-gnu/firebird/3.0"

SCHEMA = """SET SQL DIALECT 3;
CREATE DOMAIN DM AS INTEGER;
CREATE TABLE T (ID INTEGER NOT NULL, X INTEGER, Y VARCHAR(10), CONSTRAINT PK_T PRIMARY KEY (ID));
CREATE TABLE U (ID INTEGER, X INTEGER, M INTEGER);
CREATE TABLE "Mixed" ("Id" INTEGER, "Val" INTEGER, VAL INTEGER);
CREATE INDEX IX_T ON T (X);
CREATE GENERATOR G;
CREATE EXCEPTION E 'e';
DECLARE EXTERNAL FUNCTION F CSTRING(255) RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION ABS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';
SET TERM ^ ;
CREATE PROCEDURE SP (A INTEGER) RETURNS (R INTEGER) AS BEGIN R = A; SUSPEND; END^
SET TERM ; ^
"""

# (what, the objects whose dependencies are compared, their statements)
CASES = [
    ("an alias reused in a nested subquery", ["PROCEDURE P"], """
CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN
  FOR SELECT A.ID FROM T A WHERE A.Y = 'a' AND EXISTS (SELECT 1 FROM U A WHERE A.X = 1) INTO :R DO SUSPEND;
END^"""),
    ("a PLAN names an index", ["VIEW V"], """
CREATE VIEW V AS SELECT ID FROM T WHERE X > 0 PLAN (T INDEX (IX_T))^"""),
    ("MERGE reads its USING table", ["PROCEDURE P"], """
CREATE PROCEDURE P AS BEGIN
  MERGE INTO T USING U S ON T.ID = S.ID
    WHEN MATCHED THEN UPDATE SET X = S.M
    WHEN NOT MATCHED THEN INSERT (ID, Y) VALUES (S.ID, 'n');
END^"""),
    ("a WITH query named like a table is no table", ["VIEW V"], """
CREATE VIEW V (A, B) AS WITH U AS (SELECT ID, Y FROM T) SELECT U.ID, Y FROM U^"""),
    ("a derived table", ["VIEW V"], """
CREATE VIEW V (A) AS SELECT D.M FROM (SELECT X AS M FROM U WHERE ID > 0) D^"""),
    ("each UNION term resolves its own columns", ["VIEW V"], """
CREATE VIEW V (A) AS SELECT ID FROM T UNION ALL SELECT M FROM U^"""),
    ("a sub-routine named like a procedure is local", ["PROCEDURE P"], """
CREATE PROCEDURE P RETURNS (R INTEGER) AS
  DECLARE PROCEDURE SP RETURNS (R INTEGER) AS BEGIN SELECT COUNT(*) FROM U INTO :R; SUSPEND; END
BEGIN
  EXECUTE PROCEDURE SP RETURNING_VALUES :R;
  SELECT R FROM SP INTO :R;
END^"""),
    ("cursors", ["PROCEDURE P"], """
CREATE PROCEDURE P RETURNS (R INTEGER, S VARCHAR(10)) AS
  DECLARE C CURSOR FOR (SELECT ID, Y FROM T);
BEGIN
  OPEN C; FETCH C INTO :R, :S; CLOSE C;
  FOR SELECT X FROM U INTO :R AS CURSOR CU DO UPDATE U SET M = :R WHERE CURRENT OF CU;
END^"""),
    ("quoted mixed-case names", ["VIEW V"], """
CREATE VIEW V (A, B) AS SELECT "Id", M."Val" FROM "Mixed" M^"""),
    ("external functions and built-ins", ["COLUMN U.C"], """
ALTER TABLE U ADD C COMPUTED BY (F(CAST(X AS VARCHAR(10))) + ABS(M) + CHAR_LENGTH(UPPER(SUBSTRING('ab' FROM 1 FOR 1)))
  + COALESCE(ID, 0) + EXTRACT(DAY FROM DATEADD(1 DAY TO CURRENT_DATE)) + MOD(7, 2))^"""),
    ("NEW./OLD., generators and exceptions in a trigger", ["TRIGGER TR"], """
CREATE TRIGGER TR FOR T BEFORE UPDATE AS
  DECLARE V INTEGER;
BEGIN
  NEW.ID = GEN_ID(G, 1);
  V = NEXT VALUE FOR G;
  IF (OLD.X < 0) THEN EXCEPTION E;
END^"""),
    ("procedures, variables and domains", ["PROCEDURE P"], """
CREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS
  DECLARE V TYPE OF DM;
  DECLARE W TYPE OF COLUMN U.M;
BEGIN
  EXECUTE PROCEDURE SP :A RETURNING_VALUES :V;
  SELECT R FROM SP(:V) INTO :W;
  B = CAST(:W AS DM);
  SELECT COUNT(*) FROM U WHERE M = :A INTO :B;
END^"""),
    ("an expression index", ["INDEX IX_E"], """
CREATE INDEX IX_E ON U COMPUTED BY (F(CAST(X AS VARCHAR(10))) + ABS(M))^"""),
    ("a check constraint with a subquery", ["CHECK U"], """
ALTER TABLE U ADD CONSTRAINT CK_U CHECK (M > (SELECT COUNT(*) FROM T WHERE T.X = U.X))^"""),
]


def root_with_udf(tmp):
    root = os.path.join(tmp, "fbroot")
    os.makedirs(os.path.join(root, "lock"))
    for f in ("plugins", "intl", "firebird.msg", "UDF"):
        os.symlink(os.path.join(LIBDIR, f), os.path.join(root, f))
    with open(os.path.join(root, "firebird.conf"), "w") as f:
        f.write("UdfAccess = Restrict UDF\n")
    return dict(os.environ, FIREBIRD=root, FIREBIRD_LOCK=os.path.join(root, "lock"), ISC_USER="SYSDBA")


QUERY = """set heading off;
select '~' || trim(d.rdb$dependent_name) || '|' || d.rdb$dependent_type || '|' || trim(d.rdb$depended_on_name)
  || '|' || d.rdb$depended_on_type || '|' || coalesce(trim(d.rdb$field_name), '')
  || '|' || coalesce((select first 1 trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name)
                      || (select iif(count(*) > 0, '|V', '|T') from rdb$relations r
                          where r.rdb$relation_name = rf.rdb$relation_name and r.rdb$view_blr is not null)
                      from rdb$relation_fields rf where rf.rdb$field_source = d.rdb$dependent_name), '|')
  || '|' || coalesce((select first 1 trim(t.rdb$relation_name) from rdb$triggers t
                      where t.rdb$trigger_name = d.rdb$dependent_name), '')
  || '|' || (select count(*) from rdb$check_constraints c where c.rdb$trigger_name = d.rdb$dependent_name)
  || '|' || (select count(*) from rdb$relations r where r.rdb$relation_name = d.rdb$depended_on_name
             and r.rdb$view_blr is not null) || '~'
from rdb$dependencies d where d.rdb$depended_on_name not starting 'RDB$';
"""


def recorded(out):
    """RDB$DEPENDENCIES, as isql-fb printed it, as 'OWNER -> TARGET' lines in schemadump's labels."""
    lines = set()
    for m in re.finditer(r"~([^~]*)~", out):
        dep, dtyp, obj, otyp, fld, cfield, ckind, trel, chk, isview = m.group(1).split("|")
        dtyp, otyp = int(dtyp), int(otyp)
        if dtyp == 3 and cfield:
            owner = ("VIEW " + cfield.split(".")[0]) if ckind == "V" else "COLUMN " + cfield
        elif dtyp == 2 and int(chk):
            owner = "CHECK " + trel
        else:
            owner = {1: "VIEW ", 2: "TRIGGER ", 5: "PROCEDURE ", 6: "INDEX "}.get(dtyp, "?%d " % dtyp) + dep
        if otyp in (0, 1):
            view = int(isview) > 0
            target = (("VIEWCOLUMN " if view else "COLUMN ") + obj + "." + fld) if fld else \
                ("VIEW " if view else "TABLE ") + obj
        else:
            target = {5: "PROCEDURE ", 7: "EXCEPTION ", 9: "DOMAIN ", 10: "INDEX ", 14: "GENERATOR ",
                      15: "FUNCTION "}.get(otyp, "?%d " % otyp) + obj
        if owner.startswith("TRIGGER ") and trel:
            lines.add(owner + " -> TABLE " + trel)  # the model always links a trigger to its table
        lines.add(owner + " -> " + target)
    return lines


def dumped(path):
    r = subprocess.run([SCHEMADUMP, "-s", path], capture_output=True, text=True)
    lines = set()
    for l in r.stdout.splitlines():
        m = re.match(r"DEPEND (.*) -> (.*)$", l)
        if not m:
            continue
        owner, target = m.group(1), re.sub(r" \(.*\)$", "", m.group(2))
        c = re.match(r"CONSTRAINT ON (\S+) CONSTRAINT \S+ CHECK", owner)
        if c:
            owner = "CHECK " + c.group(1)
        lines.add(owner + " -> " + target)
    return r.returncode, r.stderr, lines


def normalised(lines, owners):
    """The owners' lines, each column also standing for its relation."""
    out = set()
    for l in lines:
        owner, target = l.split(" -> ")
        if owner not in owners:
            continue
        out.add(l)
        m = re.match(r"(VIEWCOLUMN|COLUMN) ([^.]+)\.", target)
        if m:
            out.add(owner + " -> " + ("VIEW " if m.group(1) == "VIEWCOLUMN" else "TABLE ") + m.group(2))
    return out


def main():
    tmp = tempfile.mkdtemp(prefix="bodydeps")
    failures = []
    try:
        env = root_with_udf(tmp)
        for n, (what, owners, ddl) in enumerate(CASES):
            db = os.path.join(tmp, "c%d.fdb" % n)
            script = SCHEMA + "SET TERM ^ ;\n" + ddl.strip() + "\nSET TERM ; ^\n"
            # One isql-fb run builds the case and prints what Firebird recorded.
            built = subprocess.run(["/usr/bin/isql-fb", "-q", "-bail", "-user", "SYSDBA"],
                                   input="CREATE DATABASE '%s';\n%s\nCOMMIT;\n%s" % (db, script, QUERY),
                                   capture_output=True, text=True, env=env)
            if built.returncode or "Statement failed" in built.stderr:
                failures.append("%s: isql-fb refused the case: %s" % (what, built.stderr.strip()))
                continue
            path = os.path.join(tmp, "c%d.sql" % n)
            with open(path, "w") as f:
                f.write(script)
            rc, err, lines = dumped(path)
            if rc:
                failures.append("%s: the script did not read: %s" % (what, err.strip()))
                continue
            want = normalised(recorded(built.stdout), owners)
            got = normalised(lines, owners)
            if not want:
                failures.append("%s: Firebird recorded nothing" % what)
            for l in sorted(want - got):
                failures.append("%s: missing %s" % (what, l))
            for l in sorted(got - want):
                failures.append("%s: not recorded by Firebird: %s" % (what, l))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print(f)
    print("%d cases, %d failures" % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
