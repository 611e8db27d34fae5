#!/usr/bin/python3
"""Message boxes, input dialogs and user forms run by tarnwick-run:
- TARNWICK_UI=0 (no windows): uvac_MessageDlg with __mbYes+__mbNo gives 7 and reports
  "Confirmation: Delete? [Yes/No] -> No"; uvac_InputQuery gives false and leaves its variable;
  uvac_ShowMessage reports its text; a dialog type outside 0 to 4 is an error; a modal form gives
  2, a modeless one NULL, attribute reads NULL or Default, the form keeps its page; a handle that is
  no form gives the default results;
- the plugin offscreen (TARNWICK_UI=1) and under Xvfb, answered from a file: MessageDlg gives 6,
  InputQuery the typed text; a modal form gives its typed input back, its about:blank#save link
  closes it with 1 and leaves #save as its link text, a modeless form takes no answers,
  attributes are read by id and by name and written as properties, page script runs and a failing
  one is ignored; a PNG of each window is kept (the form's shows the page); a handler block gets
  each link with its form, on the block's thread, and can end a modal form; a window left
  unanswered is dismissed after 10 s with a report; Qt's application runs on main()'s thread,
  which tarnwick-run lends while its script runs on another;
- the same windows in a host without Qt that lends no thread (the plugin's own GUI thread);
- a script without windows starts no Qt, even with TARNWICK_UI=1 and no display;
- libtarnwick.so itself links no Qt library (ldd)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from acceptance_checks import XVFB_RUN, Checks

RUN_BOUND = 900

QUIET = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
DECLARE V VARIANT;
DECLARE F VARIANT;
BEGIN
  R = uvac_MessageDlg('Delete?', __mtConfirmation, __mbYes + __mbNo);
  uvac_Progress('dlg: ' || R);
  R = uvac_MessageDlg('Stop?', __mtWarning, __mbYes + __mbNo + __mbCancel);
  uvac_Progress('dlg3: ' || R);
  R = uvac_MessageDlg('None', __mtInformation, 0);
  uvac_Progress('none: ' || R);
  V = 'kept';
  R = uvac_InputQuery('Name', 'Your name?', V);
  uvac_Progress('input: ' || uvac_IIF(R, 'true', 'false') || ' ' || V);
  uvac_ShowMessage('Hello');
  TRY
    uvac_MessageDlg('x', 7, 4);
  EXCEPT
    uvac_Progress('badtype: ' || uvac_GetLastError());
  END
  F = uvac_uf_CreateForm('<p id="a">page</p>');
  R = uvac_uf_ShowForm(F, 'Caption=Order;ShowModal', NULL);
  uvac_Progress('modal: ' || R);
  R = uvac_uf_ShowForm(F, 'ShowModal=0', NULL);
  IF (R IS NULL) THEN uvac_Progress('modeless: NULL');
  R = uvac_uf_GetElementAttribute(F, 'a', 'value', 0);
  IF (R IS NULL) THEN uvac_Progress('attr: NULL');
  uvac_Progress('attrdef: ' || uvac_uf_GetElementAttributeDef(F, 'a', 'value', 0, 'dflt'));
  uvac_Progress('data: ' || uvac_uf_GetFormData(F));
  uvac_Progress('close: ' || uvac_uf_CloseForm(F, 3));
  uvac_uf_FreeForm(F);
  R = uvac_uf_GetFormData(F);
  IF (R IS NULL) THEN uvac_Progress('freed: NULL');
  R = uvac_uf_ShowForm(12345, 'ShowModal', NULL);
  IF (R IS NULL) THEN uvac_Progress('noform: NULL');
END;
"""

ANSWERED = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
DECLARE V VARIANT;
DECLARE F VARIANT;
DECLARE G VARIANT;
BEGIN
  R = uvac_MessageDlg('Delete?', __mtConfirmation, __mbYes + __mbNo);
  uvac_Progress('dlg: ' || R);
  V = 'old';
  R = uvac_InputQuery('Name', 'Your name?', V);
  uvac_Progress('input: ' || uvac_IIF(R, 'true', 'false') || ' ' || V);
  V = 'old';
  R = uvac_InputQuery('Name', 'Again?', V);
  uvac_Progress('cancel: ' || uvac_IIF(R, 'true', 'false') || ' ' || V);
  uvac_ShowMessage('Done');
  F = uvac_uf_CreateForm('<html><body><h1>Order form</h1><input id="qty" value="1"><input name="note" value="n1">'
    || '<a id="save" href="about:blank#save">Save</a></body></html>');
  uvac_uf_SetElementAttribute(F, 'qty', 'value', 'preset', 0);
  uvac_uf_ExecScript(F, 'document.getElementById("qty").setAttribute("data-x", "y")', NULL);
  uvac_uf_ExecScript(F, 'this is no script', NULL);
  uvac_Progress('script: ' || uvac_uf_GetElementAttribute(F, 'qty', 'data-x', 0));
  uvac_Progress('byname: ' || uvac_uf_GetElementAttribute(F, 'note', 'value', 0));
  uvac_Progress('def: ' || uvac_uf_GetElementAttributeDef(F, 'nothing', 'value', 0, 'dflt'));
  R = uvac_uf_ShowForm(F, 'Caption=Order;ShowModal', NULL);
  uvac_Progress('modal: ' || R);
  uvac_Progress('typed: ' || uvac_uf_GetElementAttribute(F, 'qty', 'value', 0));
  R = uvac_uf_ShowForm(F, 'Caption=Again', NULL);
  uvac_Progress('link: ' || R);
  /* A modeless form takes no answers: they wait for the next window the block waits for. */
  uvac_Sleep(1500);
  uvac_uf_CloseForm(F, NULL);
  G = uvac_uf_CreateForm('<p>Handled</p><a id="go" href="about:blank?id=5">Go</a>');
  R = uvac_uf_ShowForm(G, 'Caption=Handled;ShowModal',
    'EXECUTE UVABLOCK (F VARIANT, L VARIANT) AS BEGIN uvac_SetGlobalVar(''LINK'', L); uvac_uf_CloseForm(F, 5); END');
  uvac_Progress('handled: ' || R || ' ' || uvac_GetGlobalVar('LINK', 'none'));
  {extra}
END;
"""

UNANSWERED = "R = uvac_MessageDlg('Nobody answers', __mtWarning, __mbOK + __mbCancel); uvac_Progress('late: ' || R);"


def run(runner, folder, text, env):
    path = os.path.join(folder, "d.sql")
    with open(path, "w") as f:
        f.write(text)
    # A run ends by itself; the bound only stops one that hangs (a busy machine's ASan Qt WebEngine
    # start can take minutes).
    p = subprocess.run(runner + [path], capture_output=True, text=True, timeout=RUN_BOUND, cwd=folder, env=env)
    out = p.stdout + p.stderr
    return [l[10:] for l in out.splitlines() if l.startswith("progress: ")], out


def is_png(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return head[:8] == b"\x89PNG\r\n\x1a\n" and int.from_bytes(head[16:20], "big") > 50


def answered(runner, folder, env, check, where, extra=""):
    answers = os.path.join(folder, "answers.txt")
    with open(answers, "w") as f:
        f.write("button Yes\ninput Mary Ann\nbutton Cancel\nbutton OK\ntype qty 42 pcs\nclick save\nclick go\n")
    shots = os.path.join(folder, "shots-" + where)
    # Inside libQt6WebEngineCore (forms) ASan finds new/delete size and kind mismatches of
    # Chromium's own allocators; they are not ours to mend.
    env = dict(env, TARNWICK_UI_ANSWERS=answers, TARNWICK_UI_SHOTS=shots,
               ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0")
    start = time.monotonic()
    progress, out = run(runner, folder, ANSWERED.replace("{extra}", extra), env)
    took = time.monotonic() - start
    check(where + ": MessageDlg answered Yes gives 6", "dlg: 6" in progress, out[-3000:])
    check(where + ": InputQuery gives the typed text", "input: true Mary Ann" in progress, progress)
    check(where + ": InputQuery cancelled leaves the variable", "cancel: false old" in progress, progress)
    check(where + ": nothing reported as unshown", not any(" -> " in p for p in progress), progress)
    check(where + ": a form's script, attributes by id and by name, Default",
          ["script: y", "byname: n1", "def: dflt"] == [p for p in progress if p.startswith(("script:", "byname:", "def:"))],
          progress)
    check(where + ": the form's about:blank#save link closes it with 1", "modal: 1" in progress, progress)
    check(where + ": the typed input comes back", "typed: 42 pcs" in progress, progress)
    check(where + ": the link text is #save", "link: #save" in progress, progress)
    check(where + ": a handler block gets the form and the link, and its CloseForm ends the modal show",
          "handled: 5 ?id=5" in progress, (progress, [l for l in out.splitlines() if "tarnwick-ui" in l]))
    pictures = sorted(n for n in os.listdir(shots) if n.endswith(".png")) if os.path.isdir(shots) else []
    check(where + ": a PNG of each window", len(pictures) >= 5 and all(is_png(os.path.join(shots, p)) for p in pictures),
          pictures)
    # The form's picture holds the page: a blank one compresses to a few hundred bytes.
    check(where + ": the form's PNG shows the page", len(pictures) >= 5 and
          os.path.getsize(os.path.join(shots, pictures[4])) > 2000, pictures)
    return progress, out, took


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    check = checks.check
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TARNWICK_UI")}
    with tempfile.TemporaryDirectory(prefix="tw_dialogs_") as folder:
        progress, out = run([runner], folder, QUIET, dict(base, TARNWICK_UI="0", DISPLAY=":99"))
        check("MessageDlg Yes+No without windows gives 7", "dlg: 7" in progress, out[-3000:])
        check("its documented line", "Confirmation: Delete? [Yes/No] -> No" in progress, progress)
        check("Cancel wins over No", "dlg3: 2" in progress and "Warning: Stop? [Yes/No/Cancel] -> Cancel" in progress,
              progress)
        check("no buttons: mrCancel", "none: 2" in progress, progress)
        check("InputQuery false, variable kept", "input: false kept" in progress
              and "Name: Your name? [OK/Cancel] -> Cancel" in progress, progress)
        check("ShowMessage reports its text", "UVABlock Message: Hello [OK] -> OK" in progress, progress)
        check("a dialog type outside 0 to 4 is an error", any(p.startswith("badtype: ") and "7" in p for p in progress),
              progress)
        check("a modal form gives 2 and is reported", "modal: 2" in progress and "Form: Order [modal] -> 2" in progress,
              progress)
        check("a modeless form gives NULL", "modeless: NULL" in progress, progress)
        check("attribute reads give NULL or Default", "attr: NULL" in progress and "attrdef: dflt" in progress,
              progress)
        check("the form keeps its page", 'data: <p id="a">page</p>' in progress, progress)
        check("CloseForm gives its argument", "close: 3" in progress, progress)
        check("a freed form and a handle of none give the defaults",
              "freed: NULL" in progress and "noform: NULL" in progress, progress)

        # Offscreen, the last window left unanswered.
        progress, out, took = answered([runner], folder, dict(base, TARNWICK_UI="1", QT_QPA_PLATFORM="offscreen"),
                                       check, "offscreen", UNANSWERED)
        check("an unanswered window is dismissed after 10 s with Escape's answer",
              "late: 2" in progress and 10 <= took < RUN_BOUND, (took, progress))
        check("and reported", "was not answered in 10 s" in out, out[-2000:])
        check("offscreen: Qt's application runs on main()'s thread", "not created in the main() thread" not in out,
              out[-2000:])

        # A host that lends no thread: the plugin's own GUI thread serves the windows.
        plain = os.path.join(os.path.dirname(runner), "tarnwick-plain-host")
        answered([plain], folder, dict(base, TARNWICK_UI="1", QT_QPA_PLATFORM="offscreen"), check, "own thread")

        # The loader names every library it loads: a script without windows loads neither the
        # plugin nor Qt.
        p = subprocess.run([runner, "-e", "EXECUTE UVABLOCK AS BEGIN uvac_Progress('no window'); END;"],
                           capture_output=True, text=True, timeout=RUN_BOUND, cwd=folder,
                           env=dict(base, TARNWICK_UI="1", LD_DEBUG="files"))
        loaded = [l for l in p.stderr.splitlines() if "calling init:" in l]
        check("a script without windows starts no Qt",
              p.returncode == 0 and "progress: no window" in p.stderr
              and any("libtarnwick.so" in l for l in loaded)
              and not any("libtarnwick-ui" in l or "libQt6" in l for l in loaded), (p.returncode, loaded[-20:]))

        check("Xvfb is there", shutil.which("Xvfb") is not None)
        if shutil.which("Xvfb"):
            env = {k: v for k, v in base.items() if k != "QT_QPA_PLATFORM"}
            answered([XVFB_RUN, runner], folder, env, check, "Xvfb")

    lib = os.path.join(os.path.dirname(runner), "libtarnwick.so")
    ldd = subprocess.run(["ldd", lib], capture_output=True, text=True).stdout
    check("libtarnwick.so links no Qt library", "Qt" not in ldd and ldd.strip() != "",
          ldd)
    check("the plugin lies beside it", os.path.exists(os.path.join(os.path.dirname(runner), "libtarnwick-ui.so")))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
