#!/usr/bin/python3
"""A form's page printed when the page asks for it (window.print()), answered from a file: the print
dialog (in Russian, as the forms) answered "print FILE" prints into a PDF file, which pdftotext
reads. Every page carries the header (the form's title, "Стр. N из M") and the footer (the page's
address, the short date of the locale). The page breaks once, so it prints on two pages. A
cancelled print dialog prints nothing and the form goes on."""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

from acceptance_checks import Checks, window_texts

PAGE = ('<!DOCTYPE html><html><body><button id="print" onclick="window.print()">Печать</button>'
        '<p>первая</p><div style="break-after: page"></div><p>вторая</p></body></html>')

BLOCK = """EXECUTE UVABLOCK AS
DECLARE F VARIANT;
DECLARE R VARIANT;
BEGIN
  F = uvac_uf_CreateForm('{page}');
  R = uvac_uf_ShowForm(F, 'Caption=Заказ;ShowModal', NULL);
  uvac_Progress('modal: ' || R);
END;
"""


def run(runner, folder, env, print_answer):
    """Runs the form with the print dialog answered so; the output."""
    script = os.path.join(folder, "f.sql")
    with open(script, "w", encoding="utf-8") as f:
        f.write(BLOCK.replace("{page}", PAGE))
    answers = os.path.join(folder, "answers.txt")
    with open(answers, "w", encoding="utf-8") as f:
        f.write("click print\n%s\nclose 2\n" % print_answer)
    p = subprocess.run([runner, script], capture_output=True, text=True, timeout=240, cwd=folder,
                       env=dict(env, TARNWICK_UI_ANSWERS=answers, TARNWICK_UI_SHOTS=os.path.join(folder, "shots")))
    out = p.stdout + p.stderr
    # A sanitizer's report is shown from its start.
    at = out.find("ERROR: ")
    return p.returncode, out if at < 0 else out[at:] + "\n...\n" + out[-1000:]


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    checks.check("pdftotext is there", shutil.which("pdftotext") is not None)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TARNWICK_UI", "LC_ALL")}
    # The date reads DD.MM.YYYY whatever the machine's locale: a foreign one must not change it.
    env = dict(env, TARNWICK_UI="1", QT_QPA_PLATFORM="offscreen", LC_TIME="en_US.UTF-8",
               ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0")
    with tempfile.TemporaryDirectory(prefix="tw_form_print_") as folder:
        pdf = os.path.join(folder, "printed.pdf")
        # Cancelled: nothing is printed, and the form goes on with its answers.
        rc, out = run(runner, folder, env, "close")
        checks.check("cancelled: the run ends well", rc == 0, out[-3000:])
        checks.check("cancelled: the form ends as answered", "progress: modal: 2" in out, out[-3000:])
        checks.check("cancelled: no PDF", not os.path.exists(pdf))
        titles = [t.split("\n")[0] for t in window_texts(os.path.join(folder, "shots")).values()]
        checks.check("the print dialog speaks Russian", titles[1:2] == ["Печать"], titles)

        before = datetime.date.today()
        rc, out = run(runner, folder, env, "print " + pdf)
        dates = {d.strftime("%d.%m.%Y") for d in (before, datetime.date.today())}
        checks.check("the run ends well", rc == 0, out[-3000:])
        checks.check("the form ends as answered", "progress: modal: 2" in out, out[-3000:])
        checks.check("nothing left unanswered", "not answered" not in out and "does not fit" not in out, out[-2000:])
        checks.check("the PDF is written", os.path.isfile(pdf), out[-2000:])
        if os.path.isfile(pdf):
            text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
            pages = [t for t in text.split("\f") if t.strip()]
            checks.check("two pages", len(pages) == 2, text)
            for n, page in enumerate(pages, 1):
                lines = [l.strip() for l in page.splitlines() if l.strip()]
                first, last = (lines[0], lines[-1]) if lines else ("", "")
                checks.check("page %d: the header names the form and the page" % n,
                             first.startswith("Заказ") and first.endswith("Стр. %d из 2" % n), lines)
                checks.check("page %d: the footer gives the address and the date" % n,
                             last.startswith("about:blank") and any(last.endswith(d) for d in dates), (lines, dates))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
