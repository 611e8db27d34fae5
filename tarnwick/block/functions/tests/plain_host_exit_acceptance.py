#!/usr/bin/python3
"""A host that lends no thread (tarnwick-plain-host: the windows on the plugin's own GUI thread,
main() returning while that thread still runs) exits without a word from Qt: after the script's
last progress line its stderr holds no Qt warning (no "QObject::killTimer: Timers cannot be stopped
from another thread" from a global of Qt's that the window thread left a timer in). The windows,
with icons, an input dialog and a form, are answered by the plugin's automation on an X screen."""
import os
import re
import subprocess
import sys
import tempfile

from acceptance_checks import XVFB_RUN, Checks

SCRIPT = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
DECLARE V VARIANT;
DECLARE F VARIANT;
BEGIN
  uvac_ShowMessage('Сообщение');
  R = uvac_MessageDlg('Удалить запись?', __mtConfirmation, __mbYes + __mbNo);
  R = uvac_MessageDlg('Внимание', __mtWarning, __mbOK);
  V = 'было';
  R = uvac_InputQuery('Имя', 'Ваше имя?', V);
  F = uvac_uf_CreateForm('<p>Справка</p>');
  uvac_uf_ShowForm(F, 'Caption=Справка', NULL);
  uvac_uf_FreeForm(F);
  uvac_Progress('end: ' || R || ' ' || V);
END;
"""

ANSWERS = "button OK\nbutton Yes\nbutton OK\ninput стало\n"

# A line Qt writes: "QObject::killTimer: ...", "QBasicTimer::stop: ...", "QWidget: ...".
QT_WARNING = re.compile(r"^Q[A-Za-z]+(::~?[A-Za-z]+)?: ")


def main():
    host = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "tarnwick-plain-host")
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="tw_plain_exit_") as folder:
        with open(os.path.join(folder, "s.sql"), "w") as f:
            f.write(SCRIPT)
        with open(os.path.join(folder, "answers"), "w") as f:
            f.write(ANSWERS)
        env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY")}
        # Inside libQt6WebEngineCore ASan finds new/delete mismatches of Chromium's own allocators.
        env.update(TARNWICK_UI="1", LANG="C.UTF-8", XDG_RUNTIME_DIR=folder,
                   TARNWICK_UI_ANSWERS=os.path.join(folder, "answers"),
                   ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0:new_delete_type_mismatch=0:"
                                "alloc_dealloc_mismatch=0")
        p = subprocess.run([XVFB_RUN, "-s", "-screen 0 1280x800x24", host, "s.sql"], cwd=folder, env=env,
                           capture_output=True, timeout=1200)
        out = (p.stdout + p.stderr).decode("utf-8", "replace")
        lines = out.splitlines()
        checks.check("the run ends well", p.returncode == 0 and "progress: end: True стало" in lines, out[-3000:])
        end = lines.index("progress: end: True стало") if "progress: end: True стало" in lines else 0
        warnings = [l for l in lines[end:] if QT_WARNING.match(l) or "Timers cannot" in l]
        checks.check("Qt warns of nothing at exit", not warnings, warnings)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
