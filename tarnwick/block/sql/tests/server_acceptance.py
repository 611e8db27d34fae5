#!/usr/bin/python3
"""User functions and uvac_WaitForEvent run by tarnwick-run against a Firebird server of the
test's own over TCP (firebird_server.py), judged by isql-fb:
- CreateUser lets isql-fb -user log in over TCP; after AlterUser only the new password works;
  GetUsers' FullData names the user; a second DropUser returns the server's message; a wrong SYSDBA
  password returns the log-in error and empties both arrays;
- a block connected over TCP waits for 'ORDER_READY' with Timeout 0 while isql-fb in another
  process posts 'order_ready' (not seen) and then 'ORDER_READY': the block ends with the name soon after
  the commit; with Timeout 500 and no post it gives NULL after its 0.5 s (bounds that hold on a busy
  machine: ten times the usual time);
- an attachment lost during an idle wait (deleted through MON$ATTACHMENTS, then the server killed)
  ends the wait with the server's error well before its 60 s limit."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "functions", "tests"))
from acceptance_checks import Checks  # noqa: E402
from firebird_server import FirebirdServer  # noqa: E402

def users_block(calls):
    """A block that reports each (name, expression) as "name: value", NULL as the text NULL."""
    body = "".join(f"  R = {expr};\n  IF (R IS NULL) THEN R = 'NULL';\n  uvac_Progress('{name}: ' || R);\n"
                   for name, expr in calls)
    return "EXECUTE UVABLOCK AS\nDECLARE R VARIANT;\nDECLARE N VARIANT;\nDECLARE F VARIANT;\nBEGIN\n" + body + "END;\n"


def users_calls(cp, bad):
    return [
        ("create", f"uvac_CreateUser('{cp}', 'UserName=alice;Password=first1;FirstName=Alice')"),
        ("alter", f"uvac_AlterUser('{cp}', 'UserName=alice;Password=second2;LastName=Liddell')"),
        ("list", f"uvac_GetUsers('{cp}', N, F)"),
        ("names", "N[0] || ',' || N[1]"),
        ("full", "uvac_StringReplace(F[0] || '#' || F[1], uvac_CRLF(), '|', 1)"),
        ("drop", f"uvac_DropUser('{cp}', 'alice')"),
        ("again", f"uvac_DropUser('{cp}', 'alice')"),
        ("wrong", f"uvac_GetUsers('{bad}', N, F)"),
        ("emptied", "uvac_IIF(N[0] IS NULL AND F[0] IS NULL, 'yes', 'no')"),
    ]


WAIT = """CONNECT '{db}' USER 'SYSDBA' PASSWORD 'masterkey';
EXECUTE UVABLOCK AS
DECLARE R VARIANT;
DECLARE T VARIANT;
BEGIN
  uvac_SaveToFile('{folder}/ready1', 'x', 0);
  R = uvac_WaitForEvent(uvac_GetDefaultConnection(), 'ORDER_READY', 0);
  uvac_SaveToFile('{folder}/got1', R, 0);
  T = uvac_Now();
  R = uvac_WaitForEvent(uvac_GetDefaultConnection(), 'ORDER_READY', 500);
  T = (uvac_Now() - T) * 86400000;
  IF (R IS NULL) THEN R = 'NULL';
  uvac_SaveToFile('{folder}/got2', R || ' ' || T, 0);
END;
"""

LOST = """CONNECT '{db}' USER 'SYSDBA' PASSWORD 'masterkey';
EXECUTE UVABLOCK AS
DECLARE R VARIANT;
BEGIN
  uvac_SaveToFile('{folder}/waiting{n}', 'x', 0);
  TRY
    R = uvac_WaitForEvent(uvac_GetDefaultConnection(), 'NEVER', 60000);
    IF (R IS NULL) THEN R = 'NULL';
    uvac_SaveToFile('{folder}/lost{n}', 'ended without error: ' || R, 0);
  EXCEPT
    uvac_SaveToFile('{folder}/lost{n}', 'error: ' || uvac_GetLastError(), 0);
  END
END;
"""


def wait_for(path, limit=30):
    """Polls for a file; (its text, the moment it appeared) or (None, None)."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if os.path.exists(path):
            seen = time.monotonic()
            time.sleep(0.02)
            return open(path, encoding="utf-8").read(), seen
        time.sleep(0.005)
    return None, None


def login_works(server, db, user, password):
    out = server.isql("select current_user from rdb$database;", "-user", user, "-password", password,
                      database=server.name(db))
    return user.upper() in out and "Statement failed" not in out and "password" not in out.lower()


def users(runner, server, folder, checks):
    check = checks.check
    cp = f"ServerName=127.0.0.1/{server.port};Protocol=TCP;USER=SYSDBA;PASSWORD=masterkey"
    bad = f"ServerName=127.0.0.1/{server.port};Protocol=TCP;USER=SYSDBA;PASSWORD=wrong"
    db = os.path.join(folder, "users.fdb")
    server.isql(f"create database '{server.name(db)}' user 'SYSDBA' password 'masterkey';")
    calls = users_calls(cp, bad)
    # The create alone first, so that isql-fb can try the new log-in before anything changes it.
    with open(os.path.join(folder, "create.sql"), "w") as f:
        f.write(users_block(calls[:1]))
    with open(os.path.join(folder, "users.sql"), "w") as f:
        f.write(users_block(calls))
    p = subprocess.run([runner, "create.sql"], capture_output=True, text=True, cwd=folder, timeout=120, env=server.env())
    check("CreateUser over TCP gives NULL", "progress: create: NULL" in p.stderr, p.stderr)
    check("the new user logs in over TCP", login_works(server, db, "alice", "first1"))
    p = subprocess.run([runner, "users.sql"], capture_output=True, text=True, cwd=folder, timeout=120, env=server.env())
    out = p.stderr
    progress = {l[10:].split(": ", 1)[0]: l[10:].split(": ", 1)[1] for l in out.splitlines()
                if l.startswith("progress: ") and ": " in l[10:]}
    check("create of an existing user gives the server's message", progress.get("create", "NULL") != "NULL", out)
    check("alter, list and drop give NULL",
          [progress.get(k) for k in ("alter", "list", "drop")] == ["NULL"] * 3, out)
    check("GetUsers names the user", "ALICE" in progress.get("names", ""), out)
    full = progress.get("full", "")
    check("FullData names the user with the altered last name",
          "UserName=ALICE|FirstName=Alice|MiddleName=|LastName=Liddell" in full, full)
    again = progress.get("again", "")
    check("a second DropUser returns the server's message", again != "NULL" and "not found" in again, again)
    wrong = progress.get("wrong", "")
    check("a wrong SYSDBA password returns the log-in error",
          wrong != "NULL" and ("password" in wrong.lower() or "login" in wrong.lower()), wrong)
    check("the failed log-in empties both arrays", progress.get("emptied") == "yes", out)
    check("no result holds a password", "first1" not in out and "second2" not in out and "masterkey" not in out)

    # After AlterUser only the new password works (the user is dropped by now: make it again).
    with open(os.path.join(folder, "again.sql"), "w") as f:
        f.write(users_block([("c", f"uvac_CreateUser('{cp}', 'UserName=alice;Password=first1')"),
                             ("a", f"uvac_AlterUser('{cp}', 'UserName=alice;Password=second2')")]))
    subprocess.run([runner, "again.sql"], capture_output=True, text=True, cwd=folder, timeout=120, env=server.env())
    check("after AlterUser the new password logs in", login_works(server, db, "alice", "second2"))
    check("after AlterUser the old password does not", not login_works(server, db, "alice", "first1"))


def start_block(runner, folder, name, text, server):
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)
    return subprocess.Popen([runner, name], cwd=folder, env=server.env(), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def events(runner, server, folder, checks):
    check = checks.check
    db = os.path.join(folder, "events.fdb")
    server.isql(f"create database '{server.name(db)}' user 'SYSDBA' password 'masterkey';")
    post = "set term ^; execute block as begin post_event '{}'; end^ set term ;^ commit;"
    login = ("-user", "SYSDBA", "-password", "masterkey")
    block = start_block(runner, folder, "wait.sql", WAIT.format(db=server.name(db), folder=folder), server)
    ready, _ = wait_for(os.path.join(folder, "ready1"))
    check("the block began to wait", ready is not None)
    time.sleep(1.0)
    server.isql(post.format("order_ready"), *login, database=server.name(db))
    time.sleep(0.5)
    check("a post of 'order_ready' is not seen", not os.path.exists(os.path.join(folder, "got1")))
    server.isql(post.format("ORDER_READY"), *login, database=server.name(db))
    committed = time.monotonic()
    got, seen = wait_for(os.path.join(folder, "got1"))
    check("the wait gives the name", got == "ORDER_READY", got)
    check("within 2 s of the commit", seen is not None and seen - committed <= 2,
          None if seen is None else seen - committed)
    got, _ = wait_for(os.path.join(folder, "got2"))
    got, _, took = (got or "").partition(" ")
    check("Timeout 500 without a post gives NULL", got == "NULL", got)
    check("after 0.5 s, not much later (the block's own clock)", took and 500 <= float(took) <= 5000, took)
    out, err = block.communicate(timeout=60)
    check("tarnwick-run ended cleanly", block.returncode == 0, err[-2000:])

    # The attachment deleted by another one while the block waits.
    block = start_block(runner, folder, "lost1.sql", LOST.format(db=server.name(db), folder=folder, n=1), server)
    wait_for(os.path.join(folder, "waiting1"))
    time.sleep(1.0)
    server.isql("delete from mon$attachments where mon$attachment_id <> current_connection; commit;", *login,
                database=server.name(db))
    gone = time.monotonic()
    lost, seen = wait_for(os.path.join(folder, "lost1"), limit=60)
    check("a deleted attachment ends the wait with an error", lost is not None and lost.startswith("error: "), lost)
    check("soon after the attachment went", seen is not None and seen - gone < 30,
          None if seen is None else seen - gone)
    block.communicate(timeout=60)

    # The server itself gone.
    block = start_block(runner, folder, "lost2.sql", LOST.format(db=server.name(db), folder=folder, n=2), server)
    wait_for(os.path.join(folder, "waiting2"))
    time.sleep(1.0)
    server.kill()
    gone = time.monotonic()
    lost, seen = wait_for(os.path.join(folder, "lost2"), limit=60)
    check("a killed server ends the wait with an error", lost is not None and lost.startswith("error: "), lost)
    check("soon after the server went", seen is not None and seen - gone < 30, None if seen is None else seen - gone)
    block.communicate(timeout=60)


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    with FirebirdServer() as server:
        folder = os.path.join(server.root, "work")
        os.mkdir(folder)
        users(runner, server, folder, checks)
        events(runner, server, folder, checks)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
