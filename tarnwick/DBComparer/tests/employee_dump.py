#!/usr/bin/python3
"""Acceptance: Firebird's example database built by isql-fb from employee.sql and the script itself
dump alike through schemadump (but for what a script does not state), every dependency that
RDB$DEPENDENCIES records for procedures, triggers, views, checks and computed columns is in both
dumps, and a misspelt statement makes the script reading fail with file, line and column."""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

SCHEMADUMP = sys.argv[1]
EMPLOYEE = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"
ENV = dict(os.environ, ISC_USER="SYSDBA")


def isql(script_path):
    return subprocess.run(["/usr/bin/isql-fb", "-q", "-user", "SYSDBA", "-i", script_path],
                          capture_output=True, text=True, env=ENV).stdout


def dump(*args):
    r = subprocess.run([SCHEMADUMP, *args], capture_output=True, text=True, env=ENV)
    return r.returncode, r.stdout.splitlines(), r.stderr


def main():
    tmp = tempfile.mkdtemp(prefix="schemadump")
    failures = []
    try:
        script = gzip.open(EMPLOYEE, "rt", encoding="latin-1").read()
        db = os.path.join(tmp, "employee.fdb")
        with open(os.path.join(tmp, "create.sql"), "w") as f:
            f.write("create database '%s';\n" % db)
        isql(os.path.join(tmp, "create.sql"))
        subprocess.run(["/usr/bin/gfix", "-write", "async", "-user", "SYSDBA", db], env=ENV)
        built = script.replace("create database 'employee.fdb'", "connect '%s'" % db, 1)
        with open(os.path.join(tmp, "build.sql"), "w", encoding="latin-1") as f:
            f.write(built)
        isql(os.path.join(tmp, "build.sql"))
        sql_path = os.path.join(tmp, "employee.sql")
        with open(sql_path, "w", encoding="latin-1") as f:
            f.write(script)

        rc_d, from_db, err_d = dump("-d", db)
        rc_s, from_script, err_s = dump("-s", sql_path)
        if rc_d or rc_s:
            failures.append("schemadump failed: %s %s" % (err_d, err_s))

        # What a script does not state: the owner's own privileges Firebird records, and the
        # column list CREATE VIEW leaves out.
        def stated(line):
            return not line.endswith(" TO SYSDBA WITH GRANT OPTION") and \
                " TO SYSDBA WITH GRANT OPTION ->" not in line and not line.startswith("VIEWCOLUMN ")
        a = [l for l in from_db if stated(l)]
        b = [l for l in from_script if stated(l)]
        for l in sorted(set(a) - set(b)):
            failures.append("only in the database's dump: " + l)
        for l in sorted(set(b) - set(a)):
            failures.append("only in the script's dump: " + l)
        if len(a) < 400:
            failures.append("too few lines: %d" % len(a))

        # Every dependency Firebird records.
        with open(os.path.join(tmp, "deps.sql"), "w") as f:
            f.write("connect '%s';\nset list on;\n" % db)
            f.write("""select trim(d.rdb$dependent_name) as dep, d.rdb$dependent_type as dtyp,
  trim(d.rdb$depended_on_name) as obj, d.rdb$depended_on_type as otyp,
  coalesce(trim(d.rdb$field_name), '-') as fld,
  coalesce((select first 1 trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) from rdb$relation_fields rf
            where rf.rdb$field_source = d.rdb$dependent_name), '-') as computed,
  coalesce((select first 1 trim(cc.rdb$constraint_name) from rdb$check_constraints cc
            where cc.rdb$trigger_name = d.rdb$dependent_name), '-') as chk,
  coalesce((select first 1 trim(t.rdb$relation_name) from rdb$triggers t
            where t.rdb$trigger_name = d.rdb$dependent_name), '-') as chktable,
  (select count(*) from rdb$relations r where r.rdb$relation_name = d.rdb$depended_on_name
            and r.rdb$view_blr is not null) as isview
from rdb$dependencies d
where d.rdb$dependent_type in (1, 2, 3, 5) and d.rdb$depended_on_type in (0, 1, 5, 7, 14, 15)
  and d.rdb$depended_on_name not starting 'RDB$';
""")
        rows, row = [], {}
        for line in isql(os.path.join(tmp, "deps.sql")).splitlines():
            parts = line.split(None, 1)
            if len(parts) == 2:
                row[parts[0].lower()] = parts[1].strip()
                if parts[0].lower() == "isview":
                    rows.append(row)
                    row = {}
        if len(rows) < 50:
            failures.append("RDB$DEPENDENCIES gave only %d rows" % len(rows))
        for dump_name, lines in (("database", from_db), ("script", from_script)):
            deps = [l for l in lines if l.startswith("DEPEND ")]
            for r in rows:
                if r["dep"] == r["obj"]:
                    continue  # a recursive procedure: the model links no object to itself
                otyp = int(r["otyp"])
                isview = int(r["isview"]) > 0
                if otyp in (0, 1):
                    if r["fld"] != "-":
                        target = ("VIEWCOLUMN " if isview else "COLUMN ") + r["obj"] + "." + r["fld"]
                    else:
                        target = ("VIEW " if isview else "TABLE ") + r["obj"]
                else:
                    target = {5: "PROCEDURE ", 7: "EXCEPTION ", 14: "GENERATOR ", 15: "FUNCTION "}[otyp] + r["obj"]
                dtyp = int(r["dtyp"])
                if dtyp == 3:
                    want_prefix = "DEPEND COLUMN " + r["computed"] + " -> "
                elif dtyp == 2 and r["chk"] != "-":
                    want_prefix = "DEPEND CONSTRAINT ON " + r["chktable"] + " "
                else:
                    want_prefix = "DEPEND " + {1: "VIEW ", 2: "TRIGGER ", 5: "PROCEDURE "}[dtyp] + r["dep"] + " -> "
                if not any(l.startswith(want_prefix) and l.endswith("-> " + target) for l in deps):
                    failures.append("%s dump lacks %s... -> %s" % (dump_name, want_prefix, target))

        # One misspelt statement: false, with file, line and column.
        bad = script.replace("CREATE TABLE country", "CREAT TABLE country", 1)
        bad_path = os.path.join(tmp, "bad.sql")
        with open(bad_path, "w", encoding="latin-1") as f:
            f.write(bad)
        line_no = bad[:bad.index("CREAT TABLE country")].count("\n") + 1
        rc, out, err = dump("-s", bad_path)
        if rc == 0 or out:
            failures.append("a misspelt statement still read: rc=%d" % rc)
        if "%s:%d:1:" % (bad_path, line_no) not in err:
            failures.append("the error names no position: " + err[:300])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print(f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
