#!/usr/bin/python3
"""HTML user forms in the form's own look, offscreen and under Xvfb, answered from a file:
- the page's default style is made from the form's colours and font (body in the button-face
  colour with the window-text colour, Verdana 8pt, margin 4px; h1 centred and bold; pre on
  #E0E0E0), while the page's own style sheet still wins;
- a new form covers half the screen in each direction and is centred: 400 x 400 on the offscreen
  800 x 800 screen, and 512 x 384 at 256, 192 on an Xvfb screen of 1024 x 768 under a window
  manager (twm), read back by xwininfo;
- a frame whose address cannot be loaded shows that address in a message box;
- the pictures (PNG) and the texts of the windows are kept in the build folder."""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import zlib

from acceptance_checks import XVFB_RUN, Checks, window_texts

PAGE = ('<!DOCTYPE html><html><head><style>.own { color: #123456; }</style></head>'
        '<body id="b"><h1 id="h">Заказ</h1><p class="own" id="own">своё</p><pre id="pre">код</pre>'
        '<p class="ruled" id="ruled">итог</p><iframe id="f" src="{url}"></iframe></body></html>')

# Each element's computed look lands in an attribute the block reads back.
LOOK = ("function twLook(id, props) { var e = document.getElementById(id), s = getComputedStyle(e); "
        "e.setAttribute('data-look', props.map(function (p) { return s[p]; }).join('|')); } "
        "twLook('b', ['backgroundColor', 'color', 'fontFamily', 'fontSize', 'marginTop']); "
        "twLook('h', ['fontSize', 'fontWeight', 'textAlign']); "
        "twLook('pre', ['backgroundColor', 'fontSize']); "
        "twLook('own', ['color']); "
        "twLook('ruled', ['borderBottomWidth', 'borderBottomStyle', 'paddingBottom']);")

BLOCK = """EXECUTE UVABLOCK AS
DECLARE F VARIANT;
DECLARE R VARIANT;
BEGIN
  F = uvac_uf_CreateForm('{page}');
  uvac_uf_ExecScript(F, '{look}', NULL);
  uvac_Progress('body: ' || uvac_uf_GetElementAttribute(F, 'b', 'data-look', 0));
  uvac_Progress('h1: ' || uvac_uf_GetElementAttribute(F, 'h', 'data-look', 0));
  uvac_Progress('pre: ' || uvac_uf_GetElementAttribute(F, 'pre', 'data-look', 0));
  uvac_Progress('own: ' || uvac_uf_GetElementAttribute(F, 'own', 'data-look', 0));
  uvac_Progress('ruled: ' || uvac_uf_GetElementAttribute(F, 'ruled', 'data-look', 0));
  uvac_Progress('data: ' || uvac_uf_GetFormData(F));
  R = uvac_uf_ShowForm(F, 'Caption=Заказ;ShowModal', NULL);
  uvac_Progress('modal: ' || R);
END;
"""


def first_pixel(path):
    """The colour of a PNG's top left pixel: whatever the first row's filter, its first pixel is raw."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, color_type = 8, b"", None
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            color_type = body[9]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    row = zlib.decompress(idat)
    return tuple(row[1:4]) if color_type in (2, 6) else None


def png_size(path):
    """Width and height from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


# A port bound and never listened on refuses every connection, and no other program (a second
# test run on the machine) can take it while the socket is held.
CLOSED = socket.socket()
CLOSED.bind(("127.0.0.1", 0))


def run(runner, folder, env, check, where, shots):
    url = "http://127.0.0.1:%d/gone" % CLOSED.getsockname()[1]
    page = PAGE.replace("{url}", url)
    with open(os.path.join(folder, "f.sql"), "w") as f:
        f.write(BLOCK.replace("{page}", page).replace("{look}", LOOK.replace("'", "''")))
    answers = os.path.join(folder, "answers.txt")
    with open(answers, "w") as f:
        f.write("button OK\nclose 2\n")
    shutil.rmtree(shots, ignore_errors=True)
    env = dict(env, TARNWICK_UI_ANSWERS=answers, TARNWICK_UI_SHOTS=shots,
               ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0")
    p = subprocess.run(runner + [os.path.join(folder, "f.sql")], capture_output=True, text=True, timeout=120,
                       cwd=folder, env=env)
    out = p.stdout + p.stderr
    progress = [l[10:] for l in out.splitlines() if l.startswith("progress: ")]

    def line(prefix):
        return next((l[len(prefix):] for l in progress if l.startswith(prefix)), None)

    check(where + ": the body in the form's colours and font",
          line("body: ") == "rgb(239, 239, 239)|rgb(0, 0, 0)|Verdana|10.6667px|4px", (progress, out[-2000:]))
    check(where + ": h1 in the form's size, bold and centred", line("h1: ") == "10.6667px|700|center", progress)
    check(where + ": pre on grey in 10pt", line("pre: ") == "rgb(224, 224, 224)|13.3333px", progress)
    check(where + ": the ruled class", line("ruled: ") == "2px|solid|6px", progress)
    check(where + ": the page's own style wins", line("own: ") == "rgb(18, 52, 86)", progress)
    check(where + ": the form keeps the page as written", line("data: ") == page, progress)
    check(where + ": the form ends as answered", line("modal: ") == "2", progress)
    texts = window_texts(shots)
    check(where + ": the failing address in a message box", any(url in t for t in texts.values()), (texts, out[-2000:]))
    check(where + ": nothing left unanswered", "not answered" not in out and "does not fit" not in out, out[-2000:])
    pictures = sorted(n for n in os.listdir(shots) if n.endswith(".png")) if os.path.isdir(shots) else []
    check(where + ": a picture of each window", len(pictures) >= 2, pictures)
    return pictures


PLACE_BLOCK = """EXECUTE UVABLOCK AS
DECLARE F VARIANT;
BEGIN
  F = uvac_uf_CreateForm('<p>half</p>');
  uvac_uf_ShowForm(F, 'Caption=Half screen', NULL);
  uvac_Progress('shown');
  WHILE (NOT uvac_FileExists('{done}')) DO uvac_Sleep(50);
END;
"""


def window_geometry(display, title):
    """(x, y, width, height) of the top-level window of that title, from xwininfo; None while none is mapped."""
    env = dict(os.environ, DISPLAY=display)
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, env=env).stdout
    for line in tree.splitlines():
        m = re.match(r'\s*(0x[0-9a-f]+) "%s"' % re.escape(title), line)
        if not m:
            continue
        info = subprocess.run(["xwininfo", "-id", m.group(1)], capture_output=True, text=True, env=env).stdout
        if "IsViewable" not in info:
            return None
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")
    return None


def placed(runner, folder, base, check):
    """The form's place on a real X screen of 1024 x 768 under a window manager, read by xwininfo
    while the block waits with the form open."""
    if not shutil.which("twm") or not shutil.which("xwininfo"):
        check("Xvfb: twm and xwininfo are installed (scripts/install-deps)", False)
        return
    done = os.path.join(folder, "placed.done")
    with open(os.path.join(folder, "place.sql"), "w") as f:
        f.write(PLACE_BLOCK.replace("{done}", done))
    # One shell under the Xvfb: the window manager, then the runner; the display is told to us.
    shell = ('twm >/dev/null 2>&1 & wm=$!; echo "$DISPLAY" > display.txt; "$0" place.sql; rc=$?; kill $wm; exit $rc')
    env = {k: v for k, v in base.items() if k != "QT_QPA_PLATFORM"}
    env.update(TARNWICK_UI="1", ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0")
    p = subprocess.Popen([XVFB_RUN, "-s", "-screen 0 1024x768x24", "/bin/sh", "-c", shell, runner], cwd=folder,
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    geometry = None
    try:
        # Until the form is mapped (or the run ends without it): what is judged is the window itself.
        for _ in range(1200):
            if p.poll() is not None:
                break
            display_file = os.path.join(folder, "display.txt")
            if os.path.exists(display_file):
                display = open(display_file).read().strip()
                geometry = display and window_geometry(display, "Half screen")
                if geometry:
                    break
            time.sleep(0.1)
    finally:
        open(done, "w").close()
        try:
            out, _ = p.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            p.kill()
            out, _ = p.communicate()
    check("Xvfb 1024 x 768 with twm: the form is 512 x 384 at 256, 192", geometry == (256, 192, 512, 384),
          (geometry, out[-2000:]))
    check("Xvfb: the block ends once the test lets it", p.returncode == 0, out[-2000:])


def main():
    runner = os.path.abspath(sys.argv[1])
    build = os.path.dirname(runner)
    checks = Checks()
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TARNWICK_UI")}
    with tempfile.TemporaryDirectory(prefix="tw_forms_") as folder:
        shots = os.path.join(build, "form-shots-offscreen")
        pictures = run([runner], folder, dict(base, TARNWICK_UI="1", QT_QPA_PLATFORM="offscreen"), checks.check,
                       "offscreen", shots)
        # The form's picture (the last window) is painted in the button-face colour.
        checks.check("offscreen: the form's picture in the form's colour",
                     bool(pictures) and first_pixel(os.path.join(shots, pictures[-1])) == (239, 239, 239),
                     pictures and first_pixel(os.path.join(shots, pictures[-1])))
        # Shown without Left, Top, Width and Height, the form covers half the offscreen 800 x 800 screen.
        checks.check("offscreen: the form is 400 x 400",
                     bool(pictures) and png_size(os.path.join(shots, pictures[-1])) == (400, 400),
                     pictures and png_size(os.path.join(shots, pictures[-1])))
        placed(runner, folder, base, checks.check)
        # Under Xvfb the browser draws with software OpenGL: on an overloaded machine the page's
        # scripts outlast their limits one after another. Kept for a run by hand: TARNWICK_FORMS_XVFB=1.
        if os.environ.get("TARNWICK_FORMS_XVFB") == "1":
            env = {k: v for k, v in base.items() if k != "QT_QPA_PLATFORM"}
            run([XVFB_RUN, "-s", "-screen 0 1280x800x24", runner], folder, env, checks.check, "Xvfb",
                os.path.join(build, "form-shots-xvfb"))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
