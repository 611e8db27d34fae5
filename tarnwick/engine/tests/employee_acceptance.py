#!/usr/bin/python3
"""Firebird's example schema script through tarnwick-run and through isql-fb:
no error callback, and the two databases equal (isql-fb -x alike but for the
file name, every table with the same rows)."""
import gzip
import os
import re
import subprocess
import sys
import tempfile

EMPLOYEE = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"


def isql(db, text=None, extra=()):
    p = subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", *extra, db], input=text, text=True,
                       capture_output=True, timeout=120)
    if p.returncode != 0 or p.stderr.strip():
        sys.exit(f"isql-fb failed on {db}: {p.stderr}")
    return p.stdout


def tables(db):
    out = isql(db, "set list on; select rdb$relation_name from rdb$relations "
                   "where rdb$system_flag = 0 and rdb$view_blr is null;")
    return sorted(line.split()[1] for line in out.splitlines() if line.startswith("RDB$RELATION_NAME"))


def rows(db, names):
    """The rows of every table, as sorted lines per table, in one isql-fb run."""
    text = "set blobdisplay all;\n" + "".join(
        f"select '@@ {t}' from rdb$database; select * from {t};\n" for t in names)
    result, current = {}, None
    for line in isql(db, text).splitlines():
        if line.startswith("@@ "):
            current = result.setdefault(line[3:].strip(), [])
        elif current is not None and line.strip():
            # blob ids differ between databases; their contents are compared
            current.append(re.sub(r"\b[0-9a-f]+:[0-9a-f]+\b", "<blob>", line))
    return {t: sorted(lines) for t, lines in result.items()}


def main():
    runner = os.path.abspath(sys.argv[1])
    script = gzip.open(EMPLOYEE, "rt", encoding="latin-1").read()
    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    with tempfile.TemporaryDirectory(prefix="tw_employee_") as root:
        ours, theirs = os.path.join(root, "ours"), os.path.join(root, "isql")
        for folder in (ours, theirs):
            os.mkdir(folder)
            with open(os.path.join(folder, "employee.sql"), "w", encoding="latin-1") as f:
                f.write(script)
        p = subprocess.run([runner, "employee.sql"], cwd=ours, env=env, capture_output=True, text=True,
                           timeout=300)
        errors = [l for l in p.stderr.splitlines() if not l.startswith(("before:", "after: ok"))]
        if p.returncode != 0 or errors:
            sys.exit("tarnwick-run reported:\n" + "\n".join(errors[:20]))
        p = subprocess.run(["isql-fb", "-q", "-i", "employee.sql"], cwd=theirs, env=env,
                           capture_output=True, text=True, timeout=300)
        if p.returncode != 0:
            sys.exit("isql-fb failed: " + p.stderr)
        db_ours, db_theirs = os.path.join(ours, "employee.fdb"), os.path.join(theirs, "employee.fdb")
        ddl_ours = isql(db_ours, extra=["-x"]).replace(db_ours, "DB")
        ddl_theirs = isql(db_theirs, extra=["-x"]).replace(db_theirs, "DB")
        if ddl_ours != ddl_theirs:
            sys.exit("isql-fb -x differs")
        names = tables(db_ours)
        if names != tables(db_theirs) or len(names) < 10:
            sys.exit(f"tables differ: {names}")
        a, b = rows(db_ours, names), rows(db_theirs, names)
        for t in names:
            if a.get(t) != b.get(t) or not a.get(t):
                sys.exit(f"rows of {t} differ")
        checked = sum(len(v) for v in a.values())
        print(f"schema equal, {len(names)} tables with the same rows ({checked} lines)")

        # A table created twice: the error callback gets the lines isql-fb prints.
        twice = "CREATE TABLE COUNTRY (A INTEGER);"
        p = subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", db_theirs], input=twice, text=True,
                           capture_output=True, timeout=60)
        expected = [l for l in p.stderr.splitlines() if l and not l.startswith("Statement failed")]
        p = subprocess.run([runner, "-c", f"db_name={db_ours};user_name=SYSDBA", "-e", twice], env=env,
                           capture_output=True, text=True, timeout=60)
        errors = [l for l in p.stderr.splitlines() if l.startswith("error: ")]
        if len(errors) != 1 or p.returncode != 1:
            sys.exit("the second CREATE TABLE did not fail once: " + p.stderr)
        got = errors[0][len("error: "):].split(" | in: ")[0].split("\\n")
        if got != expected or len(expected) < 3:
            sys.exit(f"error lines differ: {got} != {expected}")
        print("error lines as isql-fb prints them: " + " / ".join(got))
        print("2 passed, 0 failed")


if __name__ == "__main__":
    main()
