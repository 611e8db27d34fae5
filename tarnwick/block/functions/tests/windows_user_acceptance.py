#!/usr/bin/python3
"""Block windows answered as a user answers them: on an Xvfb screen of 1280 x 800 with a window
manager (openbox for tarnwick-run, twm for the Qt host), each window is found on the screen, looked at (its
picture taken from the X server, which must not stay black) and answered by X input from xdotool,
keys and mouse clicks, in tarnwick-run (the library's own GUI thread) and in a Qt Widgets host (the
windows on the host's GUI thread, the script on a worker thread):
- uvac_ShowMessage closed by a click on OK; uvac_MessageDlg by Return (Yes, 6); uvac_InputQuery
  by typing into its field, which has the focus, and Return; uvac_DebugMessage by Escape;
- a modal form with a handler block: a click into its field and typing, then a click on its link
  runs the handler, which reads the typed value and ends the show with 5;
- a modeless form with a handler block: a click on its link runs the handler while the block waits;
- a modeless form closed by Alt+F4 (openbox; under twm, which has no such key, by the block);
- Qt's application on main()'s thread in both hosts: Qt warns of no other;
- a script written in CP1251, over a connection of each set (a table of cases): over WIN1251 the
  windows show its Cyrillic texts (titles read by xdotool, texts from the plugin's record of each
  window), a Cyrillic answer typed by xdotool comes back as the characters typed (counted by
  uvac_Length, stored in a WIN1251 database as isql-fb -ch UTF8 reads them); over NONE and without
  a character set the script is read as UTF-8, and its texts, which are none, open no window but
  give an error naming the first byte that is no UTF-8.
A window that answers only after HANG seconds counts as hung: a user waits about a second, and the
fault this guards against left windows unanswered for a minute. The pictures are kept in the build
folder (windows-<host>/NN-title.png)."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from acceptance_checks import XVFB_RUN, Checks, window_texts

HANG = 30
# The first window waits for the process and Qt to start, a form for Qt WebEngine: under ASan on a
# busy machine that may take minutes.
APPEAR = 600

PAGE_MODAL = ('<html><body><input id="qty" autofocus placeholder="Количество" '
              'style="position:fixed;left:0;top:0;width:100%;height:40%">'
              '<a id="go" href="about:blank#save" style="position:fixed;left:0;top:50%;width:100%;height:50%;'
              'display:block;background:#cde">Сохранить</a></body></html>')
PAGE_MODELESS = ('<html><body><a id="go" href="about:blank?id=7" style="position:fixed;left:0;top:0;width:100%;'
                 'height:100%;display:block;background:#dec">Открыть</a></body></html>')

SCRIPT = """EXECUTE UVABLOCK OPTION DEBUG AS
DECLARE R VARIANT;
DECLARE V VARIANT;
DECLARE F VARIANT;
DECLARE G VARIANT;
DECLARE H VARIANT;
BEGIN
  uvac_ShowMessage('Сообщение');
  uvac_Progress('shown');
  R = uvac_MessageDlg('Удалить запись?', __mtConfirmation, __mbYes + __mbNo);
  uvac_Progress('dlg: ' || R);
  V = 'old';
  R = uvac_InputQuery('Имя', 'Ваше имя?', V);
  uvac_Progress('input: ' || uvac_IIF(R, 'true', 'false') || ' ' || V);
  uvac_DebugMessage('Отладка', 42);
  uvac_Progress('debug');
  F = uvac_uf_CreateForm('{modal}');
  R = uvac_uf_ShowForm(F, 'Caption=Заказ;ShowModal',
    'EXECUTE UVABLOCK (F VARIANT, L VARIANT) AS BEGIN uvac_SetGlobalVar(''LINK'', L);
     uvac_SetGlobalVar(''QTY'', uvac_uf_GetElementAttribute(F, ''qty'', ''value'', 0)); uvac_uf_CloseForm(F, 5); END');
  uvac_Progress('modal: ' || R || ' ' || uvac_GetGlobalVar('LINK', 'none') || ' ' || uvac_GetGlobalVar('QTY', 'none'));
  G = uvac_uf_CreateForm('{modeless}');
  uvac_uf_ShowForm(G, 'Caption=Список',
    'EXECUTE UVABLOCK (F VARIANT, L VARIANT) AS BEGIN uvac_SetGlobalVar(''ML'', L); uvac_uf_CloseForm(F, NULL); END');
  WHILE (uvac_GetGlobalVar('ML', 'none') = 'none') DO uvac_Pause(50);
  uvac_Progress('modeless: ' || uvac_GetGlobalVar('ML', 'none'));
  H = uvac_uf_CreateForm('<p>Справка</p>');
  uvac_uf_ShowForm(H, 'Caption=Справка', NULL);
  WHILE (NOT uvac_FileExists('{done}')) DO uvac_Pause(50);
  uvac_Progress('end');
END;
"""


# A CP1251 script: each window's call in a TRY of its own, what it gave as progress.
SCRIPT_1251 = """{names}CONNECT '{db}' USER 'SYSDBA' PASSWORD 'masterkey';
EXECUTE UVABLOCK AS
DECLARE R VARIANT;
DECLARE V VARIANT;
DECLARE F VARIANT;
BEGIN
  TRY
    uvac_ShowMessage('Привет из 1251');
    uvac_Progress('shown');
  EXCEPT
    uvac_Progress('shown failed: ' || uvac_err_Message());
  END
  TRY
    R = uvac_MessageDlg('Удалить запись?', __mtConfirmation, __mbYes + __mbNo);
    uvac_Progress('dlg: ' || R);
  EXCEPT
    uvac_Progress('dlg failed: ' || uvac_err_Message());
  END
  TRY
    V = 'Начальный текст';
    R = uvac_InputQuery('Имя по-русски', 'Ваше имя?', V);
    uvac_Progress('input: ' || uvac_IIF(R, 'true', 'false') || ' ' || uvac_Length(V));
    INSERT INTO T (S) VALUES (:V);
  EXCEPT
    uvac_Progress('input failed: ' || uvac_err_Message());
  END
  TRY
    F = uvac_uf_CreateForm('<p>Help</p>');
    uvac_uf_ShowForm(F, 'Caption=Заказ по-русски', NULL);
    uvac_Progress('form');
    WHILE (NOT uvac_FileExists('{done}')) DO uvac_Pause(50);
  EXCEPT
    uvac_Progress('form failed: ' || uvac_err_Message());
  END
  uvac_Progress('end');
END;
COMMIT;
"""

# (connection, SET NAMES line, whether the windows show)
CASES_1251 = [
    ("WIN1251", "SET NAMES WIN1251;\n", True),
    ("NONE", "SET NAMES NONE;\n", False),
    ("no character set", "", False),
]

ASAN = "verify_asan_link_order=0:detect_leaks=0:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0"


class Screen:
    """The X display of a run: windows found by title, their pictures, xdotool input."""

    def __init__(self, display, shots, wm):
        self.wm = wm
        self.env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8")
        self.shots = shots
        self.count = 0

    def run(self, *args):
        return subprocess.run(list(args), capture_output=True, env=self.env, timeout=120)

    def find(self, title):
        """The visible top-level window of that title, or None."""
        ids = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).stdout.split()
        for win in ids:
            if self.run("xdotool", "getwindowname", win).stdout.decode("utf-8", "replace").strip() == title:
                return win.decode()
        return None

    def wait_window(self, title, bound, alive):
        end = time.monotonic() + bound
        while time.monotonic() < end and alive():
            win = self.find(title)
            if win:
                return win
            time.sleep(0.2)
        return None

    def viewable(self, win):
        return b"IsViewable" in self.run("xwininfo", "-id", win).stdout

    def wait_gone(self, win, bound):
        end = time.monotonic() + bound
        while time.monotonic() < end:
            if not self.viewable(win):
                return True
            time.sleep(0.1)
        return False

    def size(self, win):
        out = self.run("xwininfo", "-id", win).stdout.decode()
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
        return get("Width"), get("Height")

    def frame(self, win):
        """The window manager's frame around a window (the window itself without one)."""
        while True:
            tree = self.run("xwininfo", "-tree", "-id", win).stdout.decode()
            root = re.search(r"Root window id: (0x[0-9a-f]+)", tree)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
            if not root or not parent or parent.group(1) == root.group(1):
                return win
            win = parent.group(1)

    def capture(self, win):
        """(width, height, RGB rows for a PNG, share of black pixels) of a window as the X server
        shows it; None when it could not be read."""
        data = self.run("xwd", "-silent", "-id", win).stdout
        if len(data) < 100:
            return None
        h = struct.unpack(">25I", data[:100])
        header, byte_order, bpp, bpl, ncolors = h[0], h[7], h[11], h[12], h[19]
        width, height = h[4], h[5]
        pixels = data[header + 12 * ncolors:]
        # Depth 24 comes in 4 bytes a pixel (a frame's header may still say 24 bits).
        step = 4 if bpl >= 4 * width else 3
        if bpp not in (24, 32) or len(pixels) < bpl * height or not width or not height:
            return None
        r, g, b = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
        rows, dark = [], 0
        for y in range(height):
            row = pixels[y * bpl:y * bpl + step * width]
            rgb = bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[r::step], row[g::step], row[b::step]
            dark += sum(1 for i in range(0, len(rgb), 3) if rgb[i] + rgb[i + 1] + rgb[i + 2] < 48)
            rows.append(b"\0" + bytes(rgb))
        return width, height, b"".join(rows), dark / (width * height)

    def picture(self, win, name):
        """The share of the window's pixels that are black (1.0 when it could not be read); its
        picture, with the window manager's frame where the frame can be read with it (a window of
        another depth than its frame reads black there), is saved as a PNG."""
        inside = self.capture(win)
        if not inside:
            return 1.0
        framed = self.capture(self.frame(win))
        width, height, rows, _ = framed if framed and framed[3] <= inside[3] + 0.3 else inside
        self.count += 1
        os.makedirs(self.shots, exist_ok=True)
        with open(os.path.join(self.shots, "%02d-%s.png" % (self.count, name)), "wb") as f:
            f.write(png(width, height, rows))
        return inside[3]

    def wait_painted(self, win, name, bound):
        """Whether the window's content was painted (not black) within the bound; its picture kept."""
        end = time.monotonic() + bound
        while True:
            black = self.picture(win, name)
            if black < 0.5 or time.monotonic() > end:
                return black < 0.5
            self.count -= 1
            time.sleep(0.5)

    def activate(self, win):
        # The window manager gives a new window the focus; made sure of, as a user's click would.
        # (twm knows no activation: there the focus is set alone.)
        if self.wm == "openbox":
            self.run("xdotool", "windowactivate", "--sync", win)
        else:
            self.run("xdotool", "mousemove", "--window", win, "4", "4", "windowfocus", "--sync", win)
        # As a user's eyes take the window in: Qt and the browser take the focus in their own time.
        time.sleep(0.5)

    def key(self, win, *keys):
        self.activate(win)
        self.run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, win, text, delay=50):
        self.activate(win)
        self.run("xdotool", "type", "--delay", str(delay), text)

    def click(self, win, x, y):
        self.activate(win)
        self.run("xdotool", "mousemove", "--window", win, str(x), str(y), "click", "1")


def png(width, height, raw):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def stacks(runner, script):
    """Every thread's stack of the runner still running script, for a report of a hang."""
    found = subprocess.run(["pgrep", "-f", script], capture_output=True, text=True).stdout.split()
    text = ""
    for pid in found:
        try:
            if os.path.basename(os.readlink("/proc/%s/exe" % pid)) != os.path.basename(runner):
                continue
        except OSError:
            continue
        gdb = subprocess.run(["gdb", "-batch", "-nx", "-p", pid, "-ex", "thread apply all bt 40"],
                             capture_output=True, text=True, timeout=300)
        text += "\n".join(l for l in gdb.stdout.splitlines() if l.startswith(("#", "Thread")))
    return text or "no process of %s found" % runner


def start_on_screen(runner, host, wm, folder, script, extra_env=None):
    """The runner started on its own Xvfb with the window manager: (process, log file, alive, display)."""
    display_file = os.path.join(folder, host + ".display")
    # The window manager first, the runner once it manages the screen; the display is told to us.
    shell = ('echo "$DISPLAY" > "$1"; %s >/dev/null 2>&1 & wm=$!; i=0; '
             'while [ $i -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window'
             ' && ! xprop -root WM_ICON_SIZE 2>/dev/null | grep -q minimum; do sleep 0.1; i=$((i+1)); done; '
             'shift; "$@"; rc=$?; kill $wm; exit $rc' % wm)
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY")}
    # Inside libQt6WebEngineCore ASan finds new/delete mismatches of Chromium's own allocators.
    env.update(TARNWICK_UI="1", LANG="C.UTF-8", ASAN_OPTIONS=ASAN)
    env.update(extra_env or {})
    log = open(os.path.join(folder, host + ".log"), "w+")
    p = subprocess.Popen([XVFB_RUN, "-s", "-screen 0 1280x800x24", "/bin/sh", "-c", shell, "sh", display_file,
                          runner, script], cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT)
    alive = lambda: p.poll() is None
    while alive() and not (os.path.exists(display_file) and open(display_file).read().strip()):
        time.sleep(0.1)
    display = open(display_file).read().strip() if os.path.exists(display_file) else ":0"
    return p, log, alive, display


def answering(screen, host, runner, script, alive, check):
    """answer(title, name, act): waits for the window, checks it is painted, acts and sees it go."""
    def answer(title, name, act, painted_bound=60):
        win = screen.wait_window(title, APPEAR, alive)
        check("%s: the window \"%s\" shows" % (host, title), win is not None)
        if not win:
            if alive():
                print("     the runner's threads, the window not shown:\n" + stacks(runner, script)[-20000:])
            return False
        check("%s: \"%s\" is painted, not black" % (host, title), screen.wait_painted(win, name, painted_bound))
        act(win)
        start = time.monotonic()
        gone = screen.wait_gone(win, HANG)
        check("%s: \"%s\" answers the user's input at once" % (host, title), gone,
              "still open %d s after the input" % HANG)
        print("     (%s: %s answered in %.1f s)" % (host, name, time.monotonic() - start))
        return gone
    return answer


def ended(p, runner, script):
    """Waits for the run's end (its threads printed when it hangs)."""
    try:
        p.wait(timeout=300)
    except subprocess.TimeoutExpired:
        print("     the runner's threads, the run not ended:\n" + stacks(runner, script)[-20000:])
        p.kill()
        p.wait()


def click_ok(screen, win):
    # The box's only button sits at its bottom right.
    w, h = screen.size(win)
    screen.click(win, w - 50, h - 24)


def answer_all(answer, steps, p, log, done, runner, script):
    """Answers the windows in turn (until one fails), then ends the run: (its output, its progress lines)."""
    try:
        for title, name, act in steps:
            if not answer(title, name, act, 240 if "form" in name else 60):
                break
    finally:
        open(done, "w").close()
        ended(p, runner, script)
    log.seek(0)
    out = log.read()
    return out, [l[10:] for l in out.splitlines() if l.startswith("progress: ")]


def session(runner, host, wm, folder, shots, check):
    """One run of the script on its own Xvfb with the window manager; every window answered."""
    done = os.path.join(folder, host + ".done")
    script = os.path.join(folder, host + ".sql")
    with open(script, "w") as f:
        f.write(SCRIPT.replace("{modal}", PAGE_MODAL).replace("{modeless}", PAGE_MODELESS).replace("{done}", done))
    p, log, alive, display = start_on_screen(runner, host, wm, folder, script)
    screen = Screen(display, shots, wm)
    shutil.rmtree(shots, ignore_errors=True)
    answer = answering(screen, host, runner, script, alive, check)

    def type_and_confirm(win):
        screen.type(win, "Mary Ann")
        screen.key(win, "Return")

    def type_and_click(win):
        # Into the field as a user types: a click there first.
        w, h = screen.size(win)
        screen.click(win, w // 2, h // 5)
        screen.type(win, "42")
        screen.click(win, w // 2, h * 3 // 4)

    def click_middle(win):
        w, h = screen.size(win)
        screen.click(win, w // 2, h // 2)

    steps = [
        ("UVABlock Message", "message", lambda win: click_ok(screen, win)),
        ("Confirmation", "confirmation", lambda win: screen.key(win, "Return")),
        ("Имя", "input", type_and_confirm),
        (os.path.basename(runner), "debug", lambda win: screen.key(win, "Escape")),
        ("Заказ", "modal-form", type_and_click),
        ("Список", "modeless-form", click_middle),
    ]
    if wm == "openbox":
        steps.append(("Справка", "closed-form", lambda win: screen.key(win, "alt+F4")))
    else:
        steps.append(("Справка", "closed-form", lambda win: open(done, "w").close()))
    out, progress = answer_all(answer, steps, p, log, done, runner, script)
    check(host + ": the run ends well", p.returncode == 0, out[-3000:])
    check(host + ": each window gave the block what the user answered",
          progress == ["shown", "dlg: 6", "input: true Mary Ann", "debug", "modal: 5 #save 42", "modeless: ?id=7",
                       "end"], (progress, out[-3000:]))
    check(host + ": no window was left to the automation", "not answered" not in out, out[-2000:])
    check(host + ": Qt's application runs on main()'s thread", "not created in the main() thread" not in out,
          out[-2000:])


def isql_utf8(db, sql):
    p = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "SYSDBA", db], input=sql.encode(), capture_output=True,
                       timeout=300)
    return p.stdout.decode("utf-8", "replace") + p.stderr.decode("utf-8", "replace")


def session_1251(runner, folder, shots, check, case):
    """The CP1251 script over one connection: over WIN1251 every window answered on the screen (openbox);
    else no window opens and each call's error names the byte."""
    names, names_line, shown = case
    host = "cp1251-" + re.sub(r"\W", "", names)
    tag = "CP1251 script over %s" % names
    done = os.path.join(folder, host + ".done")
    db = os.path.join(folder, host + ".fdb")
    subprocess.run(["isql-fb", "-q"], input="CREATE DATABASE '%s' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251;\n"
                   "CREATE TABLE T (S VARCHAR(40));\nCOMMIT;\n" % db, text=True, check=True, capture_output=True,
                   timeout=300)
    script = os.path.join(folder, host + ".sql")
    with open(script, "wb") as f:
        f.write(SCRIPT_1251.format(names=names_line, db=db, done=done).encode("cp1251"))
    texts_folder = os.path.join(folder, host + "-texts")
    if not shown:
        # A window that opened all the same is dismissed by the automation, and its record kept.
        answers = os.path.join(folder, host + ".answers")
        with open(answers, "w") as f:
            f.write("close\n" * 4)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(TARNWICK_UI="1", QT_QPA_PLATFORM="offscreen", TARNWICK_UI_ANSWERS=answers,
                   TARNWICK_UI_SHOTS=texts_folder, ASAN_OPTIONS=ASAN)
        open(done, "w").close()
        p = subprocess.run([runner, script], cwd=folder, env=env, capture_output=True, timeout=600)
        out = (p.stdout + p.stderr).decode("utf-8", "replace")
        progress = [l[10:] for l in out.splitlines() if l.startswith("progress: ")]
        note = "(a script without a character set is read as UTF-8)"
        expected = ["shown failed: The window's text is no UTF-8 text: byte 0xCF at character 1 " + note,
                    "dlg failed: The window's text is no UTF-8 text: byte 0xD3 at character 1 " + note,
                    "input failed: The window's caption is no UTF-8 text: byte 0xC8 at character 1 " + note,
                    "form failed: The window's caption is no UTF-8 text: byte 0xC7 at character 1 " + note, "end"]
        check(tag + ": each window's call is an error naming the byte that is no UTF-8", progress == expected,
              (progress, out[-2000:]))
        check(tag + ": no window opened, none garbled", window_texts(texts_folder) == {}, window_texts(texts_folder))
        return
    p, log, alive, display = start_on_screen(runner, host, "openbox", folder, script,
                                             {"TARNWICK_UI_SHOTS": texts_folder})
    screen = Screen(display, shots, "openbox")
    shutil.rmtree(shots, ignore_errors=True)
    answer = answering(screen, tag, runner, script, alive, check)

    def retype_and_confirm(win):
        screen.key(win, "ctrl+a")
        # A letter the keymap lacks is typed through a key xdotool maps for it and then takes back:
        # slowly, so that a busy program reads each before the map changes again.
        screen.type(win, "Ёжик", 300)
        screen.key(win, "Return")

    steps = [
        ("UVABlock Message", "message-1251", lambda win: click_ok(screen, win)),
        ("Confirmation", "confirmation-1251", lambda win: screen.key(win, "Return")),
        ("Имя по-русски", "input-1251", retype_and_confirm),
        ("Заказ по-русски", "form-1251", lambda win: screen.key(win, "alt+F4")),
    ]
    out, progress = answer_all(answer, steps, p, log, done, runner, script)
    check(tag + ": the run ends well", p.returncode == 0, out[-3000:])
    check(tag + ": the typed Cyrillic answer reaches the block as its 4 characters",
          progress == ["shown", "dlg: 6", "input: true 4", "form", "end"], (progress, out[-3000:]))
    texts = list(window_texts(texts_folder).values())
    for want in ("UVABlock Message\nПривет из 1251\n", "Confirmation\nУдалить запись?\n",
                 "Имя по-русски\nВаше имя?\nНачальный текст\n"):
        check(tag + ": a window shows %r" % want, want in texts, texts)
    stored = isql_utf8(db, "SET LIST ON; SELECT S FROM T;")
    check(tag + ": the typed answer is stored as its letters (isql-fb -ch UTF8)", stored.split() == ["S", "Ёжик"],
          stored)


def main():
    runner, qt_host = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    build = os.path.dirname(runner)
    checks = Checks()
    tools = ["Xvfb", "xdotool", "openbox", "twm", "xwd", "xwininfo", "xprop"]
    missing = [t for t in tools if not shutil.which(t)]
    checks.check("the X tools are installed (scripts/install-deps)", not missing, missing)
    if missing:
        return checks.finish()
    with tempfile.TemporaryDirectory(prefix="tw_windows_") as folder:
        session(runner, "tarnwick-run", "openbox", folder, os.path.join(build, "windows-tarnwick-run"), checks.check)
        session(qt_host, "qt-host", "twm", folder, os.path.join(build, "windows-qt-host"), checks.check)
        for case in CASES_1251:
            session_1251(runner, folder, os.path.join(build, "windows-cp1251"), checks.check, case)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
