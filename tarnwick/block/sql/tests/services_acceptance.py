#!/usr/bin/python3
"""The database service built-ins run by tarnwick-run on a copy of Firebird's example employee
database (built by isql-fb), judged by gbak, fbstat and isql-fb:
- a callback block that fails on every line does not stop the backup;
- backup into 'a.fbk=64K; b.fbk' with a log file and a callback block that stores each line:
  a.fbk is 65,536 bytes, gbak restores both files to a database whose isql-fb -x equals the
  original's, the log (LF line ends, no password) has as many lines as the callback stored;
- a log file on /dev/full, or in a missing folder, gives an error with its name and the reason;
- a first file over 2 GB is refused before the service starts, a size that is no number too;
- restore with REPLACE_DATABASE and PageSize=16384 (fbstat -h shows it); without it onto an
  existing file the result holds the server's "already exists" and the file stays as it was;
- shutdown 'DenyAttachment; WAIT=5' (fbstat -h shows it), online brings it back; a shutdown while
  the script itself is attached gives the server's refusal; a missing database gives its error;
- users of a security database of its own (SecurityDatabase) on the embedded engine, checked with
  isql-fb reading the user table: create, alter, list (names and full data), recreate, drop; a second drop returns the
  server's message; no result holds a password."""
import gzip
import os
import re
import subprocess
import sys
import tempfile

EMPLOYEE = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"
LOGIN = "USER=SYSDBA;PASSWORD=masterkey"

BLOCK = """CONNECT '{folder}/lines.fdb' USER 'SYSDBA' PASSWORD 'masterkey';
OUTPUT 'results.txt' DELIMITER '|' NULLS;
EXECUTE UVABLOCK RETURNS (WHAT VARCHAR(20), R VARCHAR(4000)) AS
DECLARE N VARIANT;
DECLARE F VARIANT;
BEGIN
{calls}
END;
OUTPUT;
COMMIT;
"""

# A callback whose every run fails: the backup still completes.
FAILING = "EXECUTE UVABLOCK (L VARCHAR(1000)) AS DECLARE X INTEGER; BEGIN X = 1 / 0; END"
COUNTER = "EXECUTE UVABLOCK (L VARCHAR(1000)) AS BEGIN INSERT INTO LINES VALUES (:L); END"


def run(args, env, **kw):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=300, **kw)


def tarnwick_run(runner, folder, calls, env):
    """Runs the calls, each (name, expression), in one block; their results by name."""
    text = "\n".join(f"  WHAT = '{name}';\n  R = {expr};\n  SUSPEND;" for name, expr in calls)
    with open(os.path.join(folder, "block.sql"), "w", encoding="utf-8") as f:
        f.write(BLOCK.format(folder=folder, calls=text))
    p = run([runner, "block.sql"], env, cwd=folder)
    errors = [l for l in p.stderr.splitlines() if not l.startswith(("before:", "after: ok"))]
    if p.returncode != 0 or errors:
        sys.exit("tarnwick-run reported:\n" + "\n".join(errors[:20]))
    results, name = {}, None
    with open(os.path.join(folder, "results.txt"), encoding="utf-8") as f:
        for line in f.read().split("\n"):
            head, sep, rest = line.partition("|")
            if sep and head in dict(calls):
                name = head
                results[name] = rest
            elif name:
                results[name] += "\n" + line
    return {k: v.rstrip() for k, v in results.items()}


def isql(db, env, sql, *args):
    p = run(["isql-fb", "-q", *args, db], env, input=sql)
    return p.stdout + p.stderr


def schema(db, env):
    p = run(["isql-fb", "-x", db], env)
    # The extract names its database file; the rest must match.
    return [l for l in p.stdout.splitlines() if not l.startswith(("/*", "CREATE DATABASE"))]


def header(db, env):
    return run(["fbstat", "-h", db], env).stdout


def users(runner, folder, env):
    """The user functions against an empty security database of the test's own."""
    sec = os.path.join(folder, "security.fdb")
    isql("", env, f"create database '{sec}';")
    cp = f"SecurityDatabase={sec};USER=SYSDBA;PASSWORD=masterkey"
    r = tarnwick_run(runner, folder, [
        ("create", f"uvac_CreateUser('{cp}', 'UserName=bob;Password=secret1;FirstName=Bob;UserID=7;GroupID=x')"),
        ("alter", f"uvac_AlterUser('{cp}', 'UserName=BOB;LastName=Smith;Password=secret2')"),
        ("list", f"uvac_GetUsers('{cp}', N, F)"),
        ("names", "N[0]"),
        ("full", "F[0]"),
        ("recreate", f"uvac_RecreateUser('{cp}', 'UserName=Bob;Password=secret3;MiddleName=Q')"),
        ("new", f"uvac_RecreateUser('{cp}', 'UserName=carol;Password=secret4')"),
        ("drop", f"uvac_DropUser('{cp}', 'CAROL')"),
        ("again", f"uvac_DropUser('{cp}', 'CAROL')"),
        ("nopass", f"uvac_CreateUser('{cp}', 'UserName=dave')"),
        ("pipe", f"uvac_GetUsers('ServerName=far;Protocol=namedpipe;{cp}', N)"),
        ("emptied", "N[0]"),
    ], env)
    failed = []

    def check(ok, what):
        if not ok:
            failed.append(what)

    for name in ("create", "alter", "list", "recreate", "new", "drop"):
        check(r.get(name) == "<null>", f"{name} gave {r.get(name)}")
    check(r.get("names") == "BOB", f"GetUsers names {r.get('names')}")
    full = r.get("full", "").replace("\r", "")
    check(full == "[UserData]\nUserName=BOB\nFirstName=Bob\nMiddleName=\nLastName=Smith\nUserID=7\nGroupID=0",
          f"GetUsers full data {full!r}")
    check("not found" in r.get("again", ""), f"a second drop gave {r.get('again')}")
    check(r.get("nopass", "<null>") != "<null>", "a user without a password was created")
    check("namedpipe" in r.get("pipe", "").lower(), f"a named pipe gave {r.get('pipe')}")
    check(r.get("emptied") == "<null>", "a failed GetUsers left names in its array")
    check(not any("secret" in v for v in r.values()), "a result holds a password")
    # Judged by isql-fb reading the user table itself: on a busy machine fbsvcmgr's
    # action_display_user dies of SIGSEGV in about one run in five (exit 139, its buffered list lost).
    shown = isql(sec, env, "select PLG$USER_NAME, PLG$MIDDLE from PLG$SRP order by 1;")
    lines = shown.splitlines()
    ruler = next((i for i, l in enumerate(lines) if l.startswith("====")), len(lines))
    rows = [l.split() for l in lines[ruler + 1:] if l.strip()]
    check([row[0] for row in rows] == ["BOB"] and rows[0][1:] == ["Q"], f"the user table holds {shown}")
    return failed


def main():
    runner = os.path.abspath(sys.argv[1])
    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="tw_services_") as folder:
        with open(os.path.join(folder, "employee.sql"), "w", encoding="latin-1") as f:
            f.write(gzip.open(EMPLOYEE, "rt", encoding="latin-1").read())
        p = run(["isql-fb", "-q", "-i", "employee.sql"], env, cwd=folder)
        emp = os.path.join(folder, "employee.fdb")
        if not os.path.exists(emp):
            sys.exit("isql-fb could not build the employee database: " + p.stderr)
        isql("", env, f"create database '{folder}/lines.fdb'; create table LINES (L varchar(1000)); commit;")
        a, b, log = (os.path.join(folder, n) for n in ("a.fbk", "b.fbk", "backup.log"))
        copy, existing = os.path.join(folder, "copy.fdb"), os.path.join(folder, "existing.fdb")
        run(["gbak", "-b", emp, os.path.join(folder, "plain.fbk")], env)
        isql("", env, f"create database '{existing}'; create table KEEP (K integer); commit;")
        run(["gbak", "-c", os.path.join(folder, "plain.fbk"), copy], env)
        r = tarnwick_run(runner, folder, [
            ("backup", f"uvac_BackupDatabase('{emp}', '{a}=64K; {b}', '{LOGIN};LogFile={log}', '{COUNTER}')"),
            ("failingcb", f"uvac_BackupDatabase('{emp}', '{folder}/e.fbk', '{LOGIN}', '{FAILING}')"),
            ("fulllog", f"uvac_BackupDatabase('{emp}', '{folder}/f.fbk', '{LOGIN};LogFile=/dev/full', '')"),
            ("nolog", f"uvac_BackupDatabase('{emp}', '{folder}/g.fbk', '{LOGIN};LogFile={folder}/none/b.log', '')"),
            ("huge", f"uvac_BackupDatabase('{emp}', '{folder}/c.fbk=3G; {folder}/d.fbk', '{LOGIN}', '')"),
            ("badsize", f"uvac_BackupDatabase('{emp}', '{folder}/c.fbk=12X; {folder}/d.fbk', '{LOGIN}', '')"),
            ("replace", f"uvac_RestoreDatabase('{a}; {b}', '{copy}', '{LOGIN};REPLACE_DATABASE;PageSize=16384', '')"),
            ("exists", f"uvac_RestoreDatabase('{a};{b}', '{existing}', 'USER=SYSDBA;PAS=masterkey', '')"),
            ("shutdown", f"uvac_ShutdownDatabase('{copy}', '{LOGIN};DenyAttachment; WAIT=5')"),
        ], env)
        check(r.get("backup") == "<null>", f"backup gave {r.get('backup')}")
        check(os.path.getsize(a) == 65536, f"a.fbk is {os.path.getsize(a)} bytes")
        restored = os.path.join(folder, "new.fdb")
        run(["gbak", "-c", a, b, restored], env)
        check(schema(restored, env) == schema(emp, env) and len(schema(emp, env)) > 100,
              "the restored database's isql-fb -x differs from the original's")
        raw = open(log, "rb").read()
        counted = isql(f"{folder}/lines.fdb", env, "set list on; select count(*) N from LINES;").split()
        check(b"\r" not in raw and b"masterkey" not in raw, "the log has CR or the password")
        lines = raw.count(b"\n")
        check(counted[-1] == str(lines) and lines > 50, f"log lines {lines}, callback lines {counted}")
        check(r.get("failingcb") == "<null>" and os.path.getsize(f"{folder}/e.fbk") > 65536,
              f"a backup with a failing callback gave {r.get('failingcb')}")
        check('Cannot write the log file "/dev/full": No space left on device' in r.get("fulllog", ""),
              f"a log on /dev/full gave {r.get('fulllog')}")
        check(f'Cannot create the log file "{folder}/none/b.log": No such file or directory' in r.get("nolog", ""),
              f"a log in a missing folder gave {r.get('nolog')}")
        check("2147483647" in r.get("huge", "") and "c.fbk" in r["huge"], f"3G gave {r.get('huge')}")
        check("12X" in r.get("badsize", ""), f"12X gave {r.get('badsize')}")
        check(not os.path.exists(f"{folder}/c.fbk"), "a refused backup wrote a file")
        check(r.get("replace") == "<null>", f"restore with replace gave {r.get('replace')}")
        check("already exists" in r.get("exists", ""), f"restore onto an existing file gave {r.get('exists')}")
        tables = isql(existing, env, "show tables;").split()
        check(tables == ["KEEP"], f"the existing database now has the tables {tables}")
        check(r.get("shutdown") == "<null>", f"shutdown gave {r.get('shutdown')}")
        h = header(copy, env)
        check(re.search(r"Page size\s+16384\n", h), "fbstat -h shows no 16384 page size")
        check(re.search(r"Attributes.*(shutdown|maintenance)", h), "fbstat -h shows no shutdown:\n" + h)
        r = tarnwick_run(runner, folder, [
            ("online", f"uvac_OnlineDatabase('{copy}', '{LOGIN}')"),
            ("own", f"uvac_ShutdownDatabase('{folder}/lines.fdb', '{LOGIN};DenyAttachment;WAIT=1')"),
            ("missing", f"uvac_OnlineDatabase('{folder}/none.fdb', '{LOGIN}')"),
        ], env)
        check(r.get("online") == "<null>", f"online gave {r.get('online')}")
        check(not re.search(r"Attributes.*(shutdown|maintenance)", header(copy, env)), "fbstat -h still shows a shutdown")
        check(r.get("own", "<null>") != "<null>", "a shutdown with the script attached succeeded")
        check("none.fdb" in r.get("missing", ""), f"a missing database gave {r.get('missing')}")
        failures += users(runner, folder, env)
    for f in failures:
        print("FAILED:", f)
    print(f"{len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
