"""Shared pieces of the acceptance scripts run by tarnwick-run: a checker that prints each result
and counts failures, a run of one script file whose progress lines are returned, and the texts of
the windows the plugin's automation kept."""
import os
import subprocess

# Runs a command under an Xvfb of its own whose display number no other run can take at once.
XVFB_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "scripts", "xvfb-run")


class Checks:
    def __init__(self):
        self.failed = 0

    def check(self, name, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)[:3000]))
        self.failed += 0 if ok else 1

    def finish(self):
        print("FAILED: %d" % self.failed if self.failed else "all passed")
        return 1 if self.failed else 0


def run_script(runner, folder, name, text):
    """Writes the script into folder, runs it there; (its progress lines, the whole output)."""
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    # A guard against a hang only: a script reading hundreds of MiB under the sanitizers on a loaded
    # machine takes minutes.
    p = subprocess.run([runner, path], capture_output=True, text=True, timeout=900, cwd=folder)
    out = p.stdout + p.stderr
    return [l[10:] for l in out.splitlines() if l.startswith("progress: ")], out


def write_tree(root, tree, data_of):
    """Writes {relative name: content} below root, data_of turning each content into bytes."""
    for name, content in tree.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data_of(content))


def guarded_calls(calls):
    """A block running each (label, call) in TRY: progress "label: result" ("NULL" for NULL) or
    "label failed: message"."""
    body = "".join(
        "  TRY\n    R = {1};\n    IF (R IS NULL) THEN R = 'NULL';\n    uvac_Progress('{0}: ' || R);\n  EXCEPT\n"
        "    uvac_Progress('{0} failed: ' || uvac_err_Message());\n  END\n".format(label, call) for label, call in calls)
    return "EXECUTE UVABLOCK AS\nDECLARE R VARIANT;\nBEGIN\n" + body + "END;\n"


def window_texts(shots):
    """{file name: text} of the windows TARNWICK_UI_SHOTS kept in shots: each its title, then a
    message box's text; {} when none was kept."""
    texts = {}
    if os.path.isdir(shots):
        for name in sorted(os.listdir(shots)):
            if name.endswith(".txt"):
                with open(os.path.join(shots, name), encoding="utf-8") as f:
                    texts[name] = f.read()
    return texts
