#!/usr/bin/python3
"""Every writer of whole files, run by tarnwick-run (and model_from_db for model files), on the files
users keep: for each writer a symbolic link, a 0600 file and a FIFO stand at its target.
- a link stays a link and the file it points at gets the new text (archive extraction: the link is
  replaced and the file outside stays as it was, as nothing extracted leaves the target folder);
- a 0600 file gets the new text and stays 0600;
- a FIFO stays a FIFO and a reader draining it gets the text;
- nothing the writer put aside is left in the folders;
- a writable file in a folder where the user cannot create files gets the new text and keeps its
  mode (run with the rights to override permission bits dropped, as root has them).
/dev/full as a writer's target is a reported error naming the file and the system's reason, and
/dev/full stays the device."""
import concurrent.futures
import io
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import zipfile

from acceptance_checks import Checks, run_script

ENV = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
OLD = b"old text\n"
FIXTURES = ("a.fdb", "b.fdb", "src.txt", "src.zip", "model.cwm")

# Each writer: (name, block statements writing {t}, follows links[, reads its file first: no FIFO,
# as a FIFO has nothing to read]). Connections M and S, the dataset D and the files src.txt,
# src.zip and model.cwm exist before.
WRITERS = [
    ("uvac_CopyFile", "R = uvac_CopyFile('{d}/src.txt', '{t}', FALSE);", True),
    ("uvac_ds_Export", "R = uvac_ds_Export(D, 1, '{t}', '');", True),
    ("uvac_ds_Export XLS", "R = uvac_ds_Export(D, 0, '{t}', '');", True),
    ("uvac_ds_Export dBASE", "R = uvac_ds_Export(D, 7, '{t}', '');", True),
    ("uvac_SaveToFile", "R = uvac_SaveToFile('{t}', 'new text', 0);", True),
    ("uvac_fs_WriteString", "R = uvac_fs_OpenFile('{t}', 65535); uvac_fs_WriteString(R, 'new text'); "
                            "uvac_fs_CloseFile(R);", True),
    ("SELECT EXPORT", "SELECT * FROM T ORDER BY ID EXPORT AS DIF INTO '{t}' OPTIONS '';", True),
    ("uvac_CompressFile", "R = uvac_CompressFile('{d}/src.txt', '', 1, '{t}', '', NULL);", True),
    ("uvac_DecompressFile", "R = uvac_DecompressFile('{d}/src.zip', '', '', '{dir}', 'OVERWRITEMODE=OVERWRITE', NULL);",
     False),
    ("uvac_ExtractMetadata", "R = uvac_ExtractMetadata(M, '{t}', '', '');", True),
    ("uvac_CompareMetadata", "R = uvac_CompareMetadata(M, S, '{t}', '', '');", True),
    ("uvac_CompareTables", "R = uvac_CompareTables(M, S, 'T', 'T', '{t}', '', NULL);", True),
    ("uvac_CreateModelScript", "R = uvac_CreateModelScript('{d}/model.cwm', '{t}', 1);", True),
    ("uvac_ini_UpdateFile", "R = uvac_ini_Open('{t}'); uvac_ini_WriteString(R, 'S', 'K', 'v'); "
                            "uvac_ini_UpdateFile(R); uvac_ini_Close(R);", True, True),
    ("uvac_BuildCube", "R = uvac_BuildCube('{t}', 'SELECT NAME, ID FROM T', uvac_Array('FieldName=NAME'), "
                       "uvac_Array('FieldName=ID;CalcType=ctSum'), NULL);", True),
    ("uvac_reg_WriteString", "R = uvac_reg_Open(-2147483647, 983103); uvac_reg_OpenKey(R, '\\\\Aside', TRUE); "
                             "uvac_reg_WriteString(R, 'v', 'x'); uvac_reg_Close(R);", True, True),
    ("model_from_db", None, True),
]


def isql(text, db=None):
    args = ["/usr/bin/isql-fb", "-q"] + ([db] if db else [])
    return subprocess.run(args, input=text, capture_output=True, text=True, env=ENV, timeout=120)


def old_bytes(name):
    """What stands in the file before: for an archive writer an archive (it adds to it)."""
    if name != "uvac_CompressFile":
        return OLD
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr("old.txt", OLD)
    return buf.getvalue()


def target_of(name, case, d):
    """The name the writer is given, and the folder an extraction writes into."""
    if name == "uvac_DecompressFile":
        folder = os.path.join(d, "out_" + case)
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, "src.txt"), folder
    if name == "uvac_reg_WriteString":
        folder = os.path.join(d, "xdg_" + case, "tarnwick", "registry")
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, "HKEY_CURRENT_USER.ini"), None
    ext = {"uvac_CompressFile": ".zip", "uvac_BuildCube": ".xml", "model_from_db": ".cwm",
           "uvac_ds_Export XLS": ".xls", "uvac_ds_Export dBASE": ".dbf"}.get(name, ".txt")
    return os.path.join(d, case + "_" + name.replace(" ", "_") + ext), None


def unprivileged():
    """The command prefix under which permission bits hold (root's rights to override them dropped),
    or None with the reason when there is none."""
    if os.geteuid() != 0:
        return [], None
    if not shutil.which("setpriv"):
        return None, "no setpriv to drop root's rights"
    probe = subprocess.run(["setpriv", "--inh-caps=-all", "--bounding-set=-all", "true"], capture_output=True)
    if probe.returncode != 0:
        return None, "setpriv cannot drop root's rights here: " + probe.stderr.decode()[-200:]
    return ["setpriv", "--inh-caps=-all", "--bounding-set=-all"], None


def run_writer(runner, name, block, target, folder, d, prefix=(), extra_env=None):
    if block is None:
        tool = os.path.join(os.path.dirname(runner), "model_from_db")
        p = subprocess.run([*prefix, tool, os.path.join(d, "a.fdb"), target], capture_output=True, text=True,
                           env=dict(ENV, **(extra_env or {})), timeout=120)
        return p.returncode == 0, p.stdout + p.stderr
    env = dict(ENV, **(extra_env or {}))
    if name == "uvac_reg_WriteString":
        env["XDG_CONFIG_HOME"] = os.path.dirname(os.path.dirname(os.path.dirname(target)))
    text = "\n".join([
        "EXECUTE UVABLOCK AS",
        "DECLARE R VARIANT; DECLARE M VARIANT; DECLARE S VARIANT; DECLARE D VARIANT;",
        "BEGIN",
        "  M = uvac_CreateConnection(2, 'DBName=%s/a.fdb;user=SYSDBA;password=masterkey');" % d,
        "  S = uvac_CreateConnection(2, 'DBName=%s/b.fdb;user=SYSDBA;password=masterkey');" % d,
        "  SELECT ID, NAME FROM T ORDER BY ID AS DATASET D;" if "D," in block else "",
        "  " + block.format(d=d, t=target, dir=folder),
        "  uvac_Progress('done');",
        "END;", ""])
    path = os.path.join(d, "run_%s.sql" % os.path.basename(target))
    with open(path, "w") as f:
        f.write("CONNECT '%s/a.fdb' USER 'SYSDBA' PASSWORD 'masterkey';\n" % d + text)
    p = subprocess.run([*prefix, runner, path], capture_output=True, text=True, timeout=180, cwd=d, env=env)
    out = p.stdout + p.stderr
    return "progress: done" in out and "error" not in out.lower(), out


def leftovers(*folders):
    return [n for f in folders if f and os.path.isdir(f) for n in os.listdir(f) if ".tmp-" in n]


class Drain(threading.Thread):
    """Reads a FIFO to its end (opening it waits for the writer)."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path, self.data = path, None
        self.start()

    def run(self):
        with open(self.path, "rb") as f:
            self.data = f.read()

    def finish(self, ok):
        if not ok and self.data is None:  # the writer never opened it: let the reader go
            fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)
            os.close(fd)
        self.join(60)
        return self.data or b""


def locked_folder_case(runner, name, block, d, old):
    """A writable 0640 file in a folder that takes no new files: written in place of the temporary
    the writer would put beside it; nothing left in the temporary folder."""
    prefix, reason = unprivileged()
    if prefix is None:
        print("skip %s in a locked folder: %s" % (name, reason))
        return []
    target, folder = target_of(name, "locked", d)
    if folder is None and name != "uvac_reg_WriteString":
        os.makedirs(os.path.join(d, "locked"), exist_ok=True)
        target = os.path.join(d, "locked", os.path.basename(target))
    with open(target, "wb") as f:
        f.write(old)
    os.chmod(target, 0o640)
    locked = os.path.dirname(target)
    if name == "uvac_reg_WriteString":
        with open(target, "wb") as f:
            f.write(b"[Aside]\nv=sz:old\n")
    tmp, lock = os.path.join(d, "tmp_locked"), os.path.join(d, "fb_lock")
    os.makedirs(tmp, exist_ok=True)
    os.makedirs(lock, exist_ok=True)
    mode_before = os.stat(locked).st_mode
    os.chmod(locked, 0o555)
    try:
        # The embedded engine's lock files in a folder of the test's own: the system's may be closed.
        ok, out = run_writer(runner, name, block, target, folder, d, prefix, {"TMPDIR": tmp, "FIREBIRD_LOCK": lock})
    finally:
        os.chmod(locked, stat.S_IMODE(mode_before))
    new = open(target, "rb").read()
    mode = stat.S_IMODE(os.lstat(target).st_mode)
    return [(name + ": a writable file in a locked folder is written", ok and new not in (old, b"") and mode == 0o640,
             (ok, oct(mode), new[:80], out[-1500:])),
            (name + ": nothing left in the temporary folder", not os.listdir(tmp), os.listdir(tmp))]


def writer_cases(runner, base, index, name, block, follows, reads_first=False):
    """The writer over a link, a 0600 file and (unless it reads its file first) a FIFO: the checks.
    Each writer works in a folder of its own with its own copies of the databases (an embedded
    database opens in one process at a time)."""
    d = os.path.join(base, "w%d" % index)
    os.makedirs(d)
    for name_ in FIXTURES:
        shutil.copy(os.path.join(base, name_), d)
    results = []
    old = old_bytes(name)
    # A link (relative) to a file in another folder.
    target, folder = target_of(name, "link", d)
    real_dir = os.path.join(d, "real")
    os.makedirs(real_dir, exist_ok=True)
    real = os.path.join(real_dir, os.path.basename(target) + "." + name.replace(" ", "_"))
    with open(real, "wb") as f:
        f.write(old)
    os.symlink(os.path.relpath(real, os.path.dirname(target)), target)
    ok, out = run_writer(runner, name, block, target, folder, d)
    new = open(real, "rb").read()
    if follows:
        results.append((name + ": through a link", ok and os.path.islink(target) and new not in (old, b""),
                        (ok, os.path.islink(target), new[:80], out[-1500:])))
    else:
        results.append((name + ": a link replaced, its file untouched",
                        ok and not os.path.islink(target) and new == old and os.path.getsize(target) > 0,
                        (ok, os.path.islink(target), new[:80], out[-1500:])))
    results.append((name + ": nothing left beside a link's file", not leftovers(real_dir, os.path.dirname(target)),
                    leftovers(real_dir, os.path.dirname(target))))

    # A private file.
    target, folder = target_of(name, "private", d)
    with open(target, "wb") as f:
        f.write(old)
    os.chmod(target, 0o600)
    ok, out = run_writer(runner, name, block, target, folder, d)
    mode = stat.S_IMODE(os.lstat(target).st_mode)
    new = open(target, "rb").read()
    results.append((name + ": a 0600 file stays 0600", ok and mode == 0o600 and new not in (old, b""),
                    (ok, oct(mode), new[:80], out[-1500:])))
    results += locked_folder_case(runner, name, block, d, old)
    if reads_first:
        return results

    # A FIFO drained by a reader.
    target, folder = target_of(name, "fifo", d)
    os.mkfifo(target)
    reader = Drain(target)
    ok, out = run_writer(runner, name, block, target, folder, d)
    data = reader.finish(ok)
    results.append((name + ": a FIFO written in place", ok and stat.S_ISFIFO(os.lstat(target).st_mode) and len(data) > 0,
                    (ok, len(data), out[-1500:])))
    results.append((name + ": nothing left beside a FIFO", not leftovers(os.path.dirname(target)),
                    leftovers(os.path.dirname(target))))
    return results


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    check = checks.check
    with tempfile.TemporaryDirectory(prefix="tw_written_") as d:
        a, b = os.path.join(d, "a.fdb"), os.path.join(d, "b.fdb")
        for db, rows in ((a, [(1, "one"), (2, "two"), (3, "three")]), (b, [(1, "one"), (2, "changed")])):
            r = isql("CREATE DATABASE '%s';\nCREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));\n"
                     "COMMIT;\n%s\nCOMMIT;\n" % (db, "\n".join("INSERT INTO T VALUES (%d, '%s');" % x for x in rows)))
            check("fixture " + os.path.basename(db), not r.stderr.strip(), r.stderr)
        if os.path.exists(b):
            isql("ALTER TABLE T ADD EXTRA INTEGER;\nCOMMIT;\n", b)
        with open(os.path.join(d, "src.txt"), "w") as f:
            f.write("source text\n")
        with zipfile.ZipFile(os.path.join(d, "src.zip"), "w") as z:
            z.writestr("src.txt", "extracted text\n")
        tool = os.path.join(os.path.dirname(runner), "model_from_db")
        subprocess.run([tool, a, os.path.join(d, "model.cwm")], env=ENV, capture_output=True, timeout=120)

        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            for results in pool.map(lambda i: writer_cases(runner, d, i, *WRITERS[i]), range(len(WRITERS))):
                for result in results:
                    check(*result)

        # A device that refuses every byte: an error, and the device stays.
        before = os.stat("/dev/full")
        for name, block in (("uvac_CopyFile", "R = uvac_CopyFile('{d}/src.txt', '/dev/full', FALSE); "
                                              "IF (NOT R) THEN uvac_Progress('error: not copied');"),
                            ("uvac_ds_Export", "R = uvac_ds_Export(D, 0, '/dev/full', '');"),
                            ("uvac_CreateModelScript", "R = uvac_CreateModelScript('{d}/model.cwm', '/dev/full', 1);"),
                            ("uvac_ExtractMetadata", "R = uvac_ExtractMetadata(M, '/dev/full', '', '');"),
                            ("uvac_CompressFile", "R = uvac_CompressFile('{d}/src.txt', '', 1, '/dev/full', '', NULL);"),
                            ("uvac_BuildCube", "R = uvac_BuildCube('/dev/full', 'SELECT NAME, ID FROM T', "
                                               "uvac_Array('FieldName=NAME'), uvac_Array('FieldName=ID;CalcType=ctSum'), NULL);")):
            ok, out = run_writer(runner, name, block, "/dev/full", None, d)
            after = os.stat("/dev/full")
            check(name + ": /dev/full reports an error", not ok and "error" in out.lower(), out[-1500:])
            if name in ("uvac_ExtractMetadata", "uvac_CompressFile"):
                check(name + ": the error names /dev/full and the reason",
                      "/dev/full" in out and "No space left on device" in out, out[-1500:])
            check(name + ": /dev/full stays the device",
                  stat.S_ISCHR(after.st_mode) and after.st_rdev == before.st_rdev, oct(after.st_mode))
        model_script_in_locked_folder(runner, d, check)
    return checks.finish()


def model_script_in_locked_folder(runner, d, check):
    """A script that cannot be created names itself and the system's reason."""
    prefix, reason = unprivileged()
    if prefix is None:
        print("skip uvac_CreateModelScript in a locked folder: " + reason)
        return
    locked = os.path.join(d, "locked_script")
    os.makedirs(locked)
    os.chmod(locked, 0o555)
    target = os.path.join(locked, "model.sql")
    lock = os.path.join(d, "fb_lock")
    os.makedirs(lock, exist_ok=True)
    ok, out = run_writer(runner, "uvac_CreateModelScript", "R = uvac_CreateModelScript('{d}/model.cwm', '{t}', 1);",
                         target, None, d, prefix, {"FIREBIRD_LOCK": lock})
    check("uvac_CreateModelScript in a locked folder: the error names the file and the reason",
          not ok and "Cannot create the script file %s: Permission denied" % target in out, out[-1500:])


if __name__ == "__main__":
    sys.exit(main())
