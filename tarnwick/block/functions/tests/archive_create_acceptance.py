#!/usr/bin/python3
"""uvac_CompressFile judged by Python's zipfile and tarfile:
- a tree with Cyrillic names as zip (RECURSEDIRS, RELATIVESTORESTART; DEFLATE and STORE) and as
  tar (TARGZIP) reads back with the designed names and identical bytes; uvac_DecompressFile gives
  the same tree (diff -r); an excluded mask leaves its files out; STOREDDIRNAMES=NONE keeps names
  only;
- ArcType 9 writes nothing; option errors carry their designed texts; no temporary file stays, and
  one a dead writer left is removed while a live writer's stays."""
import os
import subprocess
import sys
import tarfile
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from acceptance_checks import guarded_calls, write_tree  # noqa: E402

TREE = {"папка/файл.txt": "Привет\n" * 100, "папка/вложенная/данные.bin": None, "корень.txt": "root\n",
        "пропуск.log": "skip me\n"}


def data_of(text):
    return text.encode("utf-8") if text is not None else bytes(range(256)) * 40


def main():
    runner = os.path.abspath(sys.argv[1])
    failed = 0

    def check(what, ok, detail=""):
        nonlocal failed
        print(("ok   " if ok else "FAIL ") + what + ("" if ok else ": " + str(detail)))
        failed += not ok

    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "src")
        write_tree(src, TREE, data_of)
        want = {n: data_of(t) for n, t in TREE.items() if not n.endswith(".log")}
        rel = "RECURSEDIRS;STOREDDIRNAMES=RELATIVESTORESTART"
        calls = [
            ("zip", "uvac_CompressFile('{s}/*.*', '*.log', 1, '{d}/a.zip', '{r};COMPRESSMETHOD=DEFLATE', NULL)"),
            ("store", "uvac_CompressFile('{s}/*.*', '*.log', 1, '{d}/s.zip', '{r};COMPRESSMETHOD=STORE', NULL)"),
            ("tgz", "uvac_CompressFile('{s}/*', '*.log', 4, '{d}/a.tar.gz', '{r};COMPRESSMETHOD=TARGZIP', NULL)"),
            ("none", "uvac_CompressFile('{s}/*.txt', '', 1, '{d}/n.zip', 'RECURSEDIRS;STOREDDIRNAMES=NONE', NULL)"),
            ("back", "uvac_DecompressFile('{d}/a.zip', '', '', '{d}/back', 'USESTOREDDIRS', NULL)"),
            ("type 9", "uvac_CompressFile('{s}/*.*', '', 9, '{d}/nine.zip', '', NULL)"),
            ("overwrite", "uvac_CompressFile('{s}/*.*', '', 1, '{d}/e.zip', 'OVERWRITEMODE=SKIP', NULL)"),
            ("unknown", "uvac_CompressFile('{s}/*.*', '', 1, '{d}/e.zip', 'COMPRESSMETHOD=ZAP', NULL)"),
            ("unsupported", "uvac_CompressFile('{s}/*.*', '', 4, '{d}/e.tar', 'COMPRESSMETHOD=DEFLATE', NULL)"),
        ]
        # Temporaries left by a writer that died go at the next archive written here; a live one's stay.
        dead = subprocess.Popen(["true"])
        dead.wait()
        leftovers = {"dead": "a.zip.tmp-{}-Ab12Cd".format(dead.pid), "live": "s.zip.tmp-{}-Ab12Cd".format(os.getpid())}
        for name in leftovers.values():
            with open(os.path.join(d, name), "wb") as f:
                f.write(b"partial")
        script = os.path.join(d, "run.sql")
        with open(script, "w", encoding="utf-8") as f:
            f.write(guarded_calls([(label, call.format(s=src, d=d, r=rel)) for label, call in calls]))
        p = subprocess.run([runner, script], capture_output=True, text=True, timeout=120)
        out = p.stdout + p.stderr
        lines = out.splitlines()
        check("tarnwick-run exits 0", p.returncode == 0, out)
        for arc, method in (("a.zip", zipfile.ZIP_DEFLATED), ("s.zip", zipfile.ZIP_STORED)):
            with zipfile.ZipFile(os.path.join(d, arc)) as z:
                got = {i.filename: z.read(i) for i in z.infolist()}
                check(arc + " names and bytes", got == want, sorted(got))
                check(arc + " method", all(i.compress_type == method for i in z.infolist()))
        with tarfile.open(os.path.join(d, "a.tar.gz"), "r:gz") as t:
            got = {m.name: t.extractfile(m).read() for m in t.getmembers() if m.isfile()}
            check("a.tar.gz names and bytes", got == want, sorted(got))
        with zipfile.ZipFile(os.path.join(d, "n.zip")) as z:
            check("NONE keeps names only", sorted(z.namelist()) == sorted(["файл.txt", "корень.txt"]), z.namelist())
        diff = subprocess.run(["diff", "-r", "-x", "*.log", src, os.path.join(d, "back")], capture_output=True, text=True)
        check("extracted tree equals the source (diff -r)", diff.returncode == 0 and "progress: back: 3" in lines,
              diff.stdout + out)
        check("type 9 writes nothing", "progress: type 9: NULL" in lines and not os.path.exists(os.path.join(d, "nine.zip")),
              out)
        for label, text in (("overwrite", "OverwriteMode property is supported only for decompress function"),
                            ("unknown", "Unknown compress method: ZAP"),
                            ("unsupported", "Unsupported compress method: DEFLATE")):
            check(label, "progress: {} failed: {}".format(label, text) in lines, out)
        check("a dead writer's temporary is removed", not os.path.exists(os.path.join(d, leftovers["dead"])))
        check("a live writer's temporary is kept", os.path.exists(os.path.join(d, leftovers["live"])))
        check("no temporary file stays",
              not [n for n in os.listdir(d) if ".tmp" in n and n != leftovers["live"]], os.listdir(d))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
