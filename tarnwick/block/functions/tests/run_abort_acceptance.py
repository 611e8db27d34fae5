#!/usr/bin/python3
"""An aborted run ends whatever its block waits for: a window open (a message box, an input dialog,
a modal form, one with a handler block), an hour's uvac_Sleep, an HTTP GET from a local server that
takes the connection and never answers (the network limit set to an hour). Each is stopped three
ways: SIGINT and SIGTERM to tarnwick-run, and a host's single AbortScript call from another thread
(tarnwick-plain-host -a, the windows on the plugin's own thread; for the windows also
tarnwick-qt-host -a, the windows on the host's GUI thread). After a row was inserted the script touches a file and the block starts
its wait; the stop goes out once the wait is seen (the window on the X screen, the server's
connection). Then tarnwick-run has ended with 128 + the signal, the host's Exec call has returned
and no window of the run is left on the screen; the row is not in the database isql-fb reads
(rolled back) and nothing after the stopped statement ran. The host also stops a long SELECT.
Bounds on time are guards against a hang only: an hour's wait that is not ended never ends in them.
Run under an X server of its own (scripts/xvfb-run)."""
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

from acceptance_checks import Checks

APPEAR = 600   # a form's window under the sanitizers on a busy machine waits for Qt WebEngine
GUARD = 120    # an abort that works ends the run at once; an hour's wait never ends in this

HANDLER = "EXECUTE UVABLOCK (F VARIANT, L VARIANT) AS BEGIN uvac_Progress(''link''); END"

# (name, the block's wait, the title of the window it shows or None, whether the server sees it)
CASES = [
    ("message", "uvac_ShowMessage('Окно прервано');", "UVABlock Message", False),
    ("input", "V = 'было'; R = uvac_InputQuery('Ввод прерван', 'Имя?', V);", "Ввод прерван", False),
    ("modal form", "F = uvac_uf_CreateForm('<p>Форма</p>'); "
                   "R = uvac_uf_ShowForm(F, 'Caption=Модальная;ShowModal', NULL);", "Модальная", False),
    ("handled form", "F = uvac_uf_CreateForm('<p>Форма</p>'); "
                     "R = uvac_uf_ShowForm(F, 'Caption=Обработчик;ShowModal', '%s');" % HANDLER, "Обработчик",
     False),
    ("sleep", "uvac_Sleep(3600000);", None, False),
    ("http", "S = uvac_http_OpenSession('URL=http://127.0.0.1:{port}/never'); uvac_http_Get(S);", None, True),
]

SCRIPT = """CONNECT '{db}' USER 'SYSDBA' PASSWORD 'masterkey';
INSERT INTO T VALUES (1);
SHELL touch started;
{long}
SHELL touch after;
INSERT INTO T VALUES (2);
"""

BLOCK = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
DECLARE V VARIANT;
DECLARE F VARIANT;
DECLARE S VARIANT;
BEGIN
  {wait}
  uvac_Progress('the wait ended');
END;"""

# Counted at the first fetch: about 200^4 joined rows, hours of work.
SELECT = "SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D;"


class SilentServer:
    """Takes connections on loopback and never answers; counts them."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.held = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(conn)


def isql(db, text):
    p = subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", db], input=text, text=True,
                       capture_output=True, timeout=300)
    return p.stdout if p.returncode == 0 and not p.stderr.strip() else "isql-fb failed: " + p.stderr


def visible(title):
    """Whether a visible window of that title is on the screen."""
    p = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                       capture_output=True, timeout=60)
    return bool(p.stdout.split())


def stacks(p):
    """Where each thread of a process that hangs waits, for the report."""
    if p.poll() is not None:
        return "the process has ended with %s" % p.returncode
    try:
        out = subprocess.run(["gdb", "-p", str(p.pid), "-batch", "-ex", "thread apply all bt 25"],
                             capture_output=True, text=True, timeout=300).stdout
    except (OSError, subprocess.TimeoutExpired) as e:
        return "no stacks: %s" % e
    # Whole on standard error (a check's report is cut short); the threads of our code in the report.
    sys.stderr.write("Stacks of %s:\n%s\n" % (p.args, out))
    threads = re.split(r"\n(?=Thread )", out)
    ours = [t for t in threads if "tarnwick" in t or "QEventLoop" in t]
    return "stacks on standard error; %d of %d threads in our code or a Qt event loop" % (len(ours), len(threads))


def x_server():
    """Whether the test's X server answers, for the report of a window not seen."""
    try:
        p = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        return "the X server %s does not answer in 60 s" % os.environ.get("DISPLAY")
    return "the X server %s answers: %s" % (os.environ.get("DISPLAY"), (p.stdout + p.stderr).strip())


def until(condition, bound, alive):
    end = time.monotonic() + bound
    while time.monotonic() < end and alive():
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def run_case(runner, root, server, name, long_text, title, served, stop):
    """stop: a signal's name (to tarnwick-run) or a host of AbortScript."""
    host = stop if os.path.sep in stop else None
    folder = os.path.join(root, "%s_%s" % (name.replace(" ", "_"), os.path.basename(stop)))
    os.mkdir(folder)
    db = os.path.join(folder, "t.fdb")
    subprocess.run(["isql-fb", "-q"], input="CREATE DATABASE '%s' USER 'SYSDBA';\nCREATE TABLE T (ID INTEGER);\n"
                   "COMMIT;\n" % db, text=True, check=True, capture_output=True, timeout=300)
    with open(os.path.join(folder, "s.sql"), "w") as f:
        f.write(SCRIPT.format(db=db, long=long_text.replace("{port}", str(server.port))))
    env = dict(os.environ, TARNWICK_UI="1", LANG="C.UTF-8", TARNWICK_NET_TIMEOUT="3600",
               XDG_RUNTIME_DIR=folder,
               ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0:new_delete_type_mismatch=0:"
                            "alloc_dealloc_mismatch=0")
    env.pop("QT_QPA_PLATFORM", None)
    abort_file = os.path.join(folder, "abort")
    command = [host, "-a", abort_file, "s.sql"] if host else [runner, "s.sql"]
    log = open(os.path.join(folder, "log"), "w+")
    p = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT)
    alive = lambda: p.poll() is None
    what = "%s, %s" % (name, "AbortScript in " + os.path.basename(host) if host else stop)
    problems = []
    try:
        connections = len(server.held)
        reached = until(lambda: os.path.exists(os.path.join(folder, "started")), APPEAR, alive)
        if reached and title:
            reached = until(lambda: visible(title), APPEAR, alive)
        elif reached and served:
            reached = until(lambda: len(server.held) > connections, APPEAR, alive)
        elif reached:
            time.sleep(0.5)  # most often inside the wait by now; before it the outcome is the same
        if not reached:
            problems.append("the block's wait was not seen (%s)" % (
                "the window" if os.path.exists(os.path.join(folder, "started")) else "the file 'started'"))
            problems.append(stacks(p))
            problems.append(x_server())
        if host:
            open(abort_file, "w").close()
            returned = until(lambda: "host: the run returned" in open(log.name).read(), GUARD, alive)
            if not returned:
                problems.append("AbortScript did not end the run")
                if reached:
                    problems.append(stacks(p))
            elif title and visible(title):
                problems.append("the window is left open after the run returned")
            p.stdin.close()
        else:
            sig = getattr(signal, stop)
            p.send_signal(sig)
            try:
                p.wait(timeout=GUARD)
            except subprocess.TimeoutExpired:
                problems.append("still running after the signal")
            if p.returncode is not None and p.returncode != 128 + sig.value:
                problems.append("exit status %s, not %d" % (p.returncode, 128 + sig.value))
        p.wait(timeout=GUARD)
    except subprocess.TimeoutExpired:
        problems.append("the host did not end")
    finally:
        if alive():
            p.kill()
            p.wait()
    left = isql(db, "SET LIST ON; SELECT COUNT(*) AS N FROM T;").split()
    if left != ["N", "0"]:
        problems.append("the table holds %s after the aborted run, not 0 rows" % left)
    if os.path.exists(os.path.join(folder, "after")):
        problems.append("the statement after the stopped one ran")
    log.seek(0)
    return what, problems, log.read()


def main():
    runner, plain_host, qt_host = (os.path.abspath(a) for a in sys.argv[1:4])
    checks = Checks()
    if not os.environ.get("DISPLAY"):
        checks.check("an X server is there (run under scripts/xvfb-run)", False)
        return checks.finish()
    server = SilentServer()
    cases = [(name, BLOCK.format(wait=wait), title, served) for name, wait, title, served in CASES]
    with tempfile.TemporaryDirectory(prefix="tw_abort_") as root:
        for name, long_text, title, served in cases:
            for stop in ("SIGINT", "SIGTERM", plain_host) + ((qt_host,) if title else ()):
                what, problems, out = run_case(runner, root, server, name, long_text, title, served, stop)
                checks.check("%s: the run ends rolled back, nothing after it runs" % what, not problems,
                             "; ".join(problems) + "\n" + out[-2500:])
        what, problems, out = run_case(runner, root, server, "long SELECT", SELECT, None, False, plain_host)
        checks.check("%s: the run ends rolled back, nothing after it runs" % what, not problems,
                     "; ".join(problems) + "\n" + out[-2500:])
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
