#!/usr/bin/python3
"""uvac_CompareMetadata run by tarnwick-run on Firebird's example database (built by isql-fb from
employee.sql) and a copy changed in many kinds, both ways:
- the script, run by tarnwick-run, makes `isql-fb -x` of the target read as the master's (statement
  sets, blanks collapsed), keeps every table's rows, leaves no invalid module, and a new comparison
  writes the head only; repeated comparisons give the same bytes;
- with OmitDescriptions isql-fb runs the script as well;
- OmitTriggers and Triggers=0 give the same bytes without triggers, Triggers=1 those of no option;
- the callback block hears "Comparing databases..." and "Extracting tables...";
- no script holds PASSWORD, the password or DML on a system table;
- a master script with a syntax error, or a handle that names no connection, fails the statement
  with the side named, and writes no file;
- employee.sql itself as master against an empty database gives what isql-fb builds from it
  (but for the computed column's character set, which the script's UTF8 connection gives)."""
import collections
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

RUNNER = os.path.abspath(sys.argv[1])
EMPLOYEE = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"
PASSWORD = "tw28-secret"
ENV = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD=PASSWORD)

# Changes that can go either way.
CHANGES = """
ALTER TABLE COUNTRY ADD NOTE VARCHAR(30);
ALTER TABLE CUSTOMER ALTER COLUMN CONTACT_LAST POSITION 2;
ALTER TABLE JOB ADD ARR2 INTEGER[1:4];
ALTER TABLE SALES ALTER COLUMN PAID SET DEFAULT 'y';
ALTER INDEX CUSTNAMEX INACTIVE;
CREATE VIEW V_PHONE AS SELECT * FROM PHONE_LIST;
SET TERM ^ ;
CREATE TRIGGER V_PHONE_BI FOR V_PHONE BEFORE INSERT AS BEGIN END^
CREATE PROCEDURE P_A (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END^
CREATE PROCEDURE P_B RETURNS (Y INTEGER) AS BEGIN SELECT Y FROM P_A(1) INTO :Y; SUSPEND; END^
ALTER PROCEDURE ADD_EMP_PROJ (EMP_NO SMALLINT, PROJ_ID CHAR(5), NOTE VARCHAR(10)) AS
BEGIN INSERT INTO employee_project (emp_no, proj_id) VALUES (:emp_no, :proj_id); END^
SET TERM ; ^
GRANT SELECT ON V_PHONE TO PUBLIC;
CREATE TABLE "Employee" (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10));
COMMENT ON TABLE COUNTRY IS 'changed';
CREATE DOMAIN D_NEW AS INTEGER CHECK (VALUE > 0);
CREATE EXCEPTION E_NEW 'x';
CREATE GENERATOR G_NEW;
CREATE ROLE R_NEW;
GRANT R_NEW TO SOMEONE;
"""
# A wider column (the way back would be a shorter string, which no DDL does).
WIDER = "ALTER TABLE EMPLOYEE ALTER COLUMN FIRST_NAME TYPE VARCHAR(25);\n"

CALLBACK = "EXECUTE UVABLOCK (L VARIANT) AS BEGIN uvac_Progress(''log: '' || :L); END"


def isql_script(text, folder):
    path = os.path.join(folder, "isql_in.sql")
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    return subprocess.run(["/usr/bin/isql-fb", "-q", "-i", path], capture_output=True, text=True, env=ENV,
                          timeout=300)


def isql_query(db, sql):
    out = subprocess.run(["/usr/bin/isql-fb", "-q", db], input="SET HEADING OFF;\n" + sql, capture_output=True,
                         text=True, env=ENV, timeout=120)
    return [line.strip() for line in out.stdout.splitlines() if line.strip()]


def statements(db, skip_comments=False):
    """isql -x of a database as a multiset of statements, blanks collapsed."""
    text = subprocess.run(["/usr/bin/isql-fb", "-x", db], capture_output=True, text=True, env=ENV,
                          timeout=120).stdout
    term, buf, out = ";", [], []
    for line in text.splitlines():
        s = line.strip()
        if not buf and (not s or (s.startswith("/*") and s.endswith("*/"))):
            continue
        if not buf and s.upper().startswith("SET TERM"):
            term = s.split()[2]
            continue
        buf.append(s)
        if s.endswith(term):
            stmt = " ".join(" ".join(buf)[:-len(term)].split())
            buf = []
            if skip_comments and stmt.upper().startswith("COMMENT ON"):
                continue
            out.append(stmt)
    return collections.Counter(out)


def diff(a, b):
    return ["- " + s for s in (a - b)] + ["+ " + s for s in (b - a)]


def rows(db):
    tables = isql_query(db, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                            "AND RDB$VIEW_BLR IS NULL ORDER BY 1;")
    counts = isql_query(db, "".join('SELECT COUNT(*) FROM "%s";\n' % t for t in tables))
    return dict(zip(tables, counts))


def index_activity(db):
    return isql_query(db, "SELECT TRIM(RDB$INDEX_NAME) || ' ' || COALESCE(RDB$INDEX_INACTIVE, 0) FROM RDB$INDICES "
                          "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;")


def invalid_modules(db):
    return isql_query(db, "SELECT (SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$VALID_BLR = 0) + "
                          "(SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$VALID_BLR = 0) FROM RDB$DATABASE;")


def run_block(folder, body, name="block.sql"):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write("EXECUTE UVABLOCK AS\nDECLARE M VARIANT;\nDECLARE T VARIANT;\nBEGIN\n" + body + "\nEND;\n")
    r = subprocess.run([RUNNER, path], capture_output=True, text=True, env=ENV, timeout=300)
    return r.returncode, r.stdout + r.stderr


def connection(var, db):
    return "  %s = uvac_CreateConnection(2, 'DBName=%s;user=SYSDBA;password=%s;NAMES=UTF8');\n" % (var, db, PASSWORD)


def compare_call(master, target, out, options="", callback=""):
    return "  uvac_CompareMetadata(%s, %s, '%s', '%s', '%s');\n" % (master, target, out, options, callback)


def head_only(script):
    tail = script.split("SET AUTODDL ON;", 1)[1] if "SET AUTODDL ON;" in script else script
    return tail.strip() == ""


def main():
    failed = 0

    def check(name, ok, detail=""):
        nonlocal failed
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)[:3000]))
        failed += 0 if ok else 1

    folder = tempfile.mkdtemp(prefix="tw_cmpmeta_")
    try:
        script = gzip.open(EMPLOYEE, "rt", encoding="latin-1").read()
        master = os.path.join(folder, "master.fdb")
        isql_script("create database '%s';\n" % master, folder)
        subprocess.run(["/usr/bin/gfix", "-write", "async", master], env=ENV, capture_output=True)
        isql_script(script.replace("create database 'employee.fdb'", "connect '%s'" % master, 1), folder)

        def copy(name, changes):
            path = os.path.join(folder, name)
            shutil.copy(master, path)
            if changes:
                r = isql_script("connect '%s';\n%s\nCOMMIT;\n" % (path, changes), folder)
                if r.stderr.strip():
                    raise SystemExit("changes failed: " + r.stderr)
            return path

        # Master changed, target as built: everything is created.
        changed = copy("changed.fdb", CHANGES + WIDER)
        t1 = copy("t1.fdb", "")
        before = rows(t1)
        out = lambda n: os.path.join(folder, n)
        body = connection("M", changed) + connection("T", t1) + compare_call("M", "T", out("a1.sql"), "", CALLBACK) + \
            compare_call("M", "T", out("a2.sql")) + compare_call("M", "T", out("omit1.sql"), "OmitTriggers") + \
            compare_call("M", "T", out("omit2.sql"), "Triggers=0") + compare_call("M", "T", out("on.sql"), "Triggers=1")
        rc, output = run_block(folder, body)
        check("the comparison runs", rc == 0 and os.path.exists(out("a1.sql")), output[-2000:])
        check("the callback hears the run", "progress: log: Comparing databases..." in output and
              "progress: log: Extracting tables..." in output, output[-1000:])
        a1 = open(out("a1.sql"), "rb").read()
        check("repeated comparisons give the same bytes", a1 == open(out("a2.sql"), "rb").read())
        check("Triggers=1 is no option", a1 == open(out("on.sql"), "rb").read())
        omit = open(out("omit1.sql"), "rb").read()
        check("OmitTriggers and Triggers=0 alike, without triggers",
              omit == open(out("omit2.sql"), "rb").read() and b"TRIGGER" not in omit and b"TRIGGER" in a1)
        text = a1.decode("utf-8")
        check("no password and no system-table DML in the script",
              "PASSWORD" not in text.upper() and PASSWORD not in text and
              not re.search(r"(UPDATE|INSERT\s+INTO|DELETE\s+FROM)\s+RDB\$", text, re.I))

        run = subprocess.run([RUNNER, out("a1.sql")], capture_output=True, text=True, env=ENV, timeout=300)
        check("tarnwick-run applies the script", run.returncode == 0 and "error:" not in run.stdout,
              [l for l in (run.stdout + run.stderr).splitlines() if "error" in l.lower()][:5])
        check("target reads as the master (created)", statements(changed) == statements(t1),
              diff(statements(changed), statements(t1)))
        check("index activity as the master's", index_activity(changed) == index_activity(t1))
        after = rows(t1)
        check("rows kept", all(after[t] == before[t] for t in before) and set(after) - set(before) == {"Employee"},
              (before, after))
        check("no invalid module", invalid_modules(t1) == ["0"], invalid_modules(t1))
        rc, output = run_block(folder, connection("M", changed) + connection("T", t1) +
                               compare_call("M", "T", out("a3.sql")))
        check("after applying, the head only", head_only(open(out("a3.sql")).read()), open(out("a3.sql")).read())

        # Master as built, target changed: everything is dropped, rows stay.
        t2 = copy("t2.fdb", CHANGES)
        before = rows(t2)
        rc, output = run_block(folder, connection("M", master) + connection("T", t2) + compare_call("M", "T", out("b1.sql")))
        run = subprocess.run([RUNNER, out("b1.sql")], capture_output=True, text=True, env=ENV, timeout=300)
        check("tarnwick-run applies the way back", run.returncode == 0 and "error:" not in run.stdout,
              [l for l in (run.stdout + run.stderr).splitlines() if "error" in l.lower()][:5])
        check("target reads as the master (dropped)", statements(master) == statements(t2),
              diff(statements(master), statements(t2)))
        after = rows(t2)
        check("rows kept on the way back", all(after[t] == before[t] for t in after) and
              set(before) - set(after) == {"Employee"}, (before, after))
        check("index activity back", index_activity(master) == index_activity(t2))

        # isql-fb runs a script without descriptions.
        t3 = copy("t3.fdb", "")
        rc, output = run_block(folder, connection("M", changed) + connection("T", t3) +
                               compare_call("M", "T", out("c1.sql"), "OmitDescriptions"))
        r = subprocess.run(["/usr/bin/isql-fb", "-q", "-i", out("c1.sql")], capture_output=True, text=True, env=ENV,
                           timeout=300)
        check("isql-fb applies the script with OmitDescriptions", not r.stderr.strip(), r.stderr[:2000])
        check("target reads as the master through isql-fb",
              statements(changed, True) == statements(t3, True), diff(statements(changed, True), statements(t3, True)))

        # Failures: nothing compared, no file.
        bad = out("bad.sql")
        with open(bad, "w") as f:
            f.write("CREATE TABLE X (A INTEGER);\nCREATE TABLX Y (B INTEGER);\n")
        body = connection("T", t3) + "  TRY\n" + compare_call("'%s'" % bad, "T", out("none1.sql")) + \
            "  EXCEPT\n    uvac_Progress('failed: ' || uvac_err_Message());\n  END\n  TRY\n" + \
            compare_call("12345", "T", out("none2.sql")) + \
            "  EXCEPT\n    uvac_Progress('failed: ' || uvac_err_Message());\n  END\n"
        rc, output = run_block(folder, body)
        fails = [l for l in output.splitlines() if l.startswith("progress: failed: ")]
        check("a master script with a syntax error fails naming the side",
              len(fails) == 2 and "Master database" in fails[0] and "bad.sql" in fails[0], fails or output[-1500:])
        check("a handle of no connection fails naming the side", len(fails) == 2 and "Master database" in fails[1],
              fails)
        check("no file written", not os.path.exists(out("none1.sql")) and not os.path.exists(out("none2.sql")))

        # employee.sql itself as master against an empty database.
        empty = out("empty.fdb")
        isql_script("create database '%s';\n" % empty, folder)
        sql_file = out("employee.sql")
        with open(sql_file, "w", encoding="latin-1") as f:
            f.write(script)
        rc, output = run_block(folder, connection("T", empty) + compare_call("'%s'" % sql_file, "T", out("e1.sql")))
        run = subprocess.run([RUNNER, out("e1.sql")], capture_output=True, text=True, env=ENV, timeout=300)
        check("tarnwick-run builds employee from the comparison", run.returncode == 0 and "error:" not in run.stdout,
              [l for l in (run.stdout + run.stderr).splitlines() if "error" in l.lower()][:5])
        d = diff(statements(master), statements(empty))
        d = [s for s in d if "FULL_NAME" not in s]
        check("employee built from the comparison reads as isql-fb's", not d, d)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("%d failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
