"""The real Corvane in a program folder of its own, on an Xvfb screen of 1280 x 800 with openbox as
its window manager, answered by X input (xdotool) as a user answers it; each window's picture is
kept as a PNG. Used by the X-input acceptance tests."""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tarnwick", "block",
                                "functions", "tests"))
from acceptance_checks import XVFB_RUN  # noqa: E402
from windows_user_acceptance import Screen  # noqa: E402

TITLE = "Корвейн.Велмар©"  # the program's message boxes and questions
X_TOOLS = ["Xvfb", "xdotool", "openbox", "xwd", "xwininfo", "xprop", "isql-fb"]


def make_folder(folder, corvane, db_dir):
    """A program folder as a user installs it: the executable and an empty storage database."""
    os.makedirs(os.path.join(folder, "db"), exist_ok=True)
    shutil.copy(corvane, os.path.join(folder, "Corvane"))
    subprocess.run([os.path.join(db_dir, "make-storage-db"), os.path.join(folder, "db", "STORAGE.FDB")],
                   check=True, capture_output=True)


def isql(database, sql):
    """What isql-fb prints for the statements (the program must have let go of the file)."""
    return subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "SYSDBA", database], input=sql + "\n",
                          capture_output=True, text=True).stdout


class Session:
    """The program started in folder under its own Xvfb and openbox; ended by SIGTERM."""

    def __init__(self, folder, shots, args=()):
        self.folder = folder
        self.display_file = os.path.join(folder, "x.display")
        self.pid_file = os.path.join(folder, "x.pid")
        shell = ('echo "$DISPLAY" > "$1"; openbox >/dev/null 2>&1 & wm=$!; i=0; '
                 'while [ $i -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window;'
                 ' do sleep 0.1; i=$((i+1)); done; '
                 'shift; "$@" & echo $! > "%s"; wait $!; rc=$?; kill $wm; exit $rc' % self.pid_file)
        env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY")}
        # The engine's libraries are unloaded at exit with thread-local data the leak checker
        # cannot walk; the unit tests check for leaks.
        env.update(LANG="C.UTF-8", ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0")
        self.output = open(os.path.join(folder, "x-session.log"), "w+")
        self.process = subprocess.Popen(
            [XVFB_RUN, "-s", "-screen 0 1280x800x24", "/bin/sh", "-c", shell, "sh", self.display_file,
             os.path.join(folder, "Corvane")] + list(args),
            cwd=folder, env=env, stdout=self.output, stderr=subprocess.STDOUT)
        while self.alive() and not (os.path.exists(self.display_file) and open(self.display_file).read().strip()):
            time.sleep(0.1)
        display = open(self.display_file).read().strip() if os.path.exists(self.display_file) else ":0"
        shutil.rmtree(shots, ignore_errors=True)
        self.screen = Screen(display, shots, "openbox")

    def alive(self):
        return self.process.poll() is None

    def log(self):
        """The day's log of the program."""
        logs = os.path.join(self.folder, "Logs")
        if not os.path.isdir(logs):
            return ""
        return "".join(open(os.path.join(logs, n), encoding="utf-8", errors="replace").read()
                       for n in sorted(os.listdir(logs)) if n.startswith("msg"))

    def wait(self, ready, bound=600):
        """Whether ready() came true within the bound while the program runs."""
        end = time.monotonic() + bound
        while time.monotonic() < end and self.alive():
            if ready():
                return True
            time.sleep(0.2)
        return ready()

    def windows(self, title):
        """The visible top-level windows of exactly that title."""
        out = self.screen.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).stdout.split()
        return [w.decode() for w in out
                if self.screen.run("xdotool", "getwindowname", w).stdout.decode("utf-8", "replace").strip() == title]

    def new_window(self, title, before=(), bound=600):
        """A window of that title that was not among before, once it shows."""
        found = []
        self.wait(lambda: found.extend(w for w in self.windows(title) if w not in before) or bool(found), bound)
        return found[0] if found else None

    def stop(self):
        """SIGTERM to the program (it saves its settings and ends); its exit code."""
        if os.path.exists(self.pid_file) and self.alive():
            try:
                os.kill(int(open(self.pid_file).read().strip()), signal.SIGTERM)
            except (ValueError, ProcessLookupError):
                pass
        try:
            self.process.wait(timeout=300)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.output.seek(0)
        return self.process.returncode
