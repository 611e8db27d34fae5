#!/usr/bin/python3
"""uvac_DecompressFile on archives made by Python's zipfile and tarfile:
- a tree with Cyrillic names as zip (stored and deflated) and tar.gz extracts with its folders
  (USESTOREDDIRS) to the same bytes; without it the files land in TargetDir by name;
- three files with one excluded give 2; an existing file is kept and not counted (SKIP);
- crafted archives (an entry "../x", an absolute name, a link to "/" then a file through it, a
  hard link) fail naming the entry, and nothing is written inside or outside TargetDir;
- a text file gives "Unsupported archive type"."""
import io
import os
import subprocess
import sys
import tarfile
import tempfile
import zipfile

TREE = {"папка/файл.txt": "Привет\n" * 100, "папка/вложенная/данные.bin": None, "корень.txt": "root\n"}


def tree_bytes():
    out = {}
    for name, text in TREE.items():
        out[name] = text.encode("utf-8") if text is not None else bytes(range(256)) * 40
    return out


def make_zip(path, method):
    with zipfile.ZipFile(path, "w", method) as z:
        for name, data in tree_bytes().items():
            z.writestr(name, data)


def make_tgz(path):
    with tarfile.open(path, "w:gz") as t:
        for name, data in tree_bytes().items():
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))


def make_bad_tar(path, kind, outside):
    with tarfile.open(path, "w") as t:
        def add_file(name, data=b"evil"):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
        add_file("good.txt", b"good")
        if kind == "dotdot":
            add_file("../x")
        elif kind == "absolute":
            add_file(outside + "/abs.txt")
        elif kind == "symlink":
            link = tarfile.TarInfo("root")
            link.type = tarfile.SYMTYPE
            link.linkname = "/"
            t.addfile(link)
            add_file("root" + outside + "/through.txt")
        elif kind == "hardlink":
            link = tarfile.TarInfo("hard")
            link.type = tarfile.LNKTYPE
            link.linkname = "/etc/passwd"
            t.addfile(link)


def block(lines):
    return "EXECUTE UVABLOCK AS\nBEGIN\n" + "".join(
        "  TRY\n    uvac_Progress('{0}: ' || {1});\n  EXCEPT\n    uvac_Progress('{0} failed: ' || uvac_err_Message());\n  END\n"
        .format(label, call) for label, call in lines) + "END;\n"


def main():
    runner = os.path.abspath(sys.argv[1])
    failed = 0

    def check(what, ok, detail=""):
        nonlocal failed
        print(("ok   " if ok else "FAIL ") + what + ("" if ok else ": " + str(detail)))
        failed += not ok

    with tempfile.TemporaryDirectory() as d:
        outside = os.path.join(d, "outside")
        os.mkdir(outside)
        make_zip(os.path.join(d, "stored.zip"), zipfile.ZIP_STORED)
        make_zip(os.path.join(d, "deflated.zip"), zipfile.ZIP_DEFLATED)
        make_tgz(os.path.join(d, "tree.tar.gz"))
        for kind in ("dotdot", "absolute", "symlink", "hardlink"):
            make_bad_tar(os.path.join(d, kind + ".tar"), kind, outside)
        with open(os.path.join(d, "plain.txt"), "w") as f:
            f.write("just text\n" * 50)
        os.makedirs(os.path.join(d, "kept"))
        with open(os.path.join(d, "kept", "корень.txt"), "w") as f:
            f.write("mine")
        calls = [(n, "uvac_DecompressFile('{0}/{1}', '', '', '{0}/out_{2}', 'USESTOREDDIRS', NULL)".format(d, a, n))
                 for n, a in (("stored", "stored.zip"), ("deflated", "deflated.zip"), ("tgz", "tree.tar.gz"))]
        calls.append(("flat", "uvac_DecompressFile('{0}/deflated.zip', '*.*', '', '{0}/flat', '', NULL)".format(d)))
        calls.append(("excluded", "uvac_DecompressFile('{0}/deflated.zip', '', '*.bin', '{0}/excl', '', NULL)".format(d)))
        calls.append(("kept", "uvac_DecompressFile('{0}/deflated.zip', 'корень.txt', '', '{0}/kept', '', NULL)".format(d)))
        for kind in ("dotdot", "absolute", "symlink", "hardlink"):
            calls.append((kind, "uvac_DecompressFile('{0}/{1}.tar', '', '', '{0}/bad_{1}', '', NULL)".format(d, kind)))
        calls.append(("plain", "uvac_DecompressFile('{0}/plain.txt', '', '', '{0}/plain', '', NULL)".format(d)))
        calls.append(("option", "uvac_DecompressFile('{0}/stored.zip', '', '', '{0}/opt', 'OverwriteMode=ASK', NULL)".format(d)))
        script = os.path.join(d, "run.sql")
        with open(script, "w", encoding="utf-8") as f:
            f.write(block(calls))
        p = subprocess.run([runner, script], capture_output=True, text=True, timeout=120)
        out = p.stdout + p.stderr
        lines = out.splitlines()

        def has(prefix):
            return any(l.startswith("progress: " + prefix) for l in lines)

        for n in ("stored", "deflated", "tgz"):
            check(n + " gives 3", "progress: {}: 3".format(n) in lines, out)
            got = {}
            for root, _, files in os.walk(os.path.join(d, "out_" + n)):
                for f in files:
                    full = os.path.join(root, f)
                    got[os.path.relpath(full, os.path.join(d, "out_" + n))] = open(full, "rb").read()
            check(n + " tree equals the source", got == tree_bytes(), sorted(got))
        check("flat extraction by name", "progress: flat: 3" in lines
              and sorted(os.listdir(os.path.join(d, "flat"))) == sorted(["файл.txt", "данные.bin", "корень.txt"]), out)
        check("one excluded gives 2", "progress: excluded: 2" in lines, out)
        check("an existing file is kept and not counted", "progress: kept: 0" in lines
              and open(os.path.join(d, "kept", "корень.txt")).read() == "mine", out)
        for kind in ("dotdot", "absolute", "symlink", "hardlink"):
            check(kind + " refused", has(kind + " failed: Unsafe archive entry refused"), out)
            check(kind + " wrote nothing", not os.path.exists(os.path.join(d, "bad_" + kind)), kind)
        check("nothing outside the target", os.listdir(outside) == [] and not os.path.exists(os.path.join(d, "x")),
              os.listdir(outside))
        check("a text file is no archive", "progress: plain failed: Unsupported archive type" in lines, out)
        check("a wrong option value", "progress: option failed: Unknown value for OverwriteMode property: ASK" in lines,
              out)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
