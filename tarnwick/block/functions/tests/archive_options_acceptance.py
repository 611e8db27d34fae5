#!/usr/bin/python3
"""uvac_CompressFile and uvac_DecompressFile options and kinds, judged by Python's zipfile,
tarfile, gzip and bz2 and by 7zz:
- a Cyrillic tree as an encrypted zip (RECURSEDIRS, RELATIVESTORESTART, PASSWORD) opens in
  zipfile with the password and in 7zz; one file as bzip2 and gzip, several as TARBZIP, a jar;
- ACTION ADD keeps the other entries, DELETE drops one, MOVE deletes the sources, READ writes
  nothing; the callback block sees the events with their elements;
- reading: a lone gzip file, uuencoded and base64 files, a self-extracting zip, CP866 names of a
  DOS tool, UTF-8 names of Linux zip (no UTF-8 flag; kept by ADD) and of 7-Zip, a plain text and ARJ refused; RESTOREFILEATTRIBUTES keeps modes and times, never set-id bits;
- the option messages of the designed checks."""
import base64
import binascii
import bz2
import gzip
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from acceptance_checks import Checks, guarded_calls, run_script, write_tree  # noqa: E402

TREE = {"папка/файл.txt": "Привет\n" * 100, "папка/вложенная/данные.bin": None, "корень.txt": "root\n"}
EVENTS = ("EXECUTE UVABLOCK (P VARIANT) AS BEGIN uvac_Progress(''event '' || P[''ACTION''] || '' '' || "
          "P[''EVENT''] || '' '' || P[''FILENAME''] || '' '' || uvac_IIF(P[''COUNT''] IS NULL, '''', P[''COUNT'']) || "
          "uvac_IIF(P[''BYARCHIVE''] IS NULL, '''', ''% '' || P[''BYARCHIVE'']) || "
          "uvac_IIF(P[''TEMP_FILE_NAME''] IS NULL, '''', '' tmp'')); END")


def data_of(text):
    return text.encode("utf-8") if text is not None else bytes(range(256)) * 40


def main():
    runner = os.path.abspath(sys.argv[1])
    c = Checks()
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "src")
        write_tree(src, TREE, data_of)
        want = {n: data_of(t) for n, t in TREE.items()}
        one = os.path.join(src, "корень.txt")
        # Archives to read, made by Python.
        with open(os.path.join(d, "lone.txt.gz"), "wb") as f:
            f.write(gzip.compress(b"lone\n" * 50))
        with open(os.path.join(d, "a.uue"), "wb") as f:
            f.write(b"begin 644 x\n" + binascii.b2a_uu(b"uuencoded\n") + b"`\nend\n")
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w") as z:
            z.writestr("b64.txt", b"base64 zip\n")
        with open(os.path.join(d, "a.b64"), "wb") as f:
            f.write(b"begin-base64 644 a.zip\n" + base64.encodebytes(buf.getvalue()) + b"====\n")
        with open(os.path.join(d, "sfx.exe"), "wb") as f:
            f.write(b"MZ" + bytes(4000))
        with zipfile.ZipFile(os.path.join(d, "sfx.exe"), "a") as z:
            z.writestr("sfx.txt", b"self-extracting\n")
        # A DOS tool's name: CP866 bytes (which here happen to be valid UTF-8 too), made on MS-DOS.
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w") as z:
            info = zipfile.ZipInfo("dos.txt")
            info.create_system = 0
            z.writestr(info, b"dos\n")
        with open(os.path.join(d, "dos.zip"), "wb") as f:
            f.write(buf.getvalue().replace(b"dos.txt", "фай.txt".encode("cp866")[:3] + b".txt"))
        # Info-ZIP and 7-Zip on Linux: UTF-8 names, Info-ZIP without the UTF-8 flag.
        unix = os.path.join(d, "unix")
        os.makedirs(os.path.join(unix, "Папка"))
        with open(os.path.join(unix, "Папка", "файл.txt"), "wb") as f:
            f.write(b"unix\n")
        subprocess.run(["zip", "-qr", os.path.join(d, "linux.zip"), "Папка"], cwd=unix, check=True)
        subprocess.run(["7zz", "a", "-tzip", "-bd", os.path.join(d, "7z.zip"), "Папка"], cwd=unix, check=True,
                       capture_output=True)
        with open(os.path.join(d, "plain.txt"), "w") as f:
            f.write("just text\n" * 10)
        with open(os.path.join(d, "a.arj"), "wb") as f:
            f.write(b"\x60\xea" + bytes(100))
        os.makedirs(os.path.join(d, "attr"))
        with tarfile.open(os.path.join(d, "attr.tar"), "w") as t:
            for name, mode in (("plain.sh", 0o750), ("setuid", 0o4755)):
                info = tarfile.TarInfo(name)
                info.size, info.mode, info.mtime = 3, mode, 1000000000
                t.addfile(info, io.BytesIO(b"abc"))
        for name in ("m1.txt", "m2.txt"):
            with open(os.path.join(d, name), "w") as f:
                f.write(name)

        rel = "RECURSEDIRS;STOREDDIRNAMES=RELATIVESTORESTART"
        calls = [
            ("enc", "uvac_CompressFile('{s}/*.*', '', 1, '{d}/enc.zip', '{r};PASSWORD=Секрет1', NULL)"),
            ("bz2", "uvac_CompressFile('{one}', '', 3, '{d}/one.bz2', '', NULL)"),
            ("gz", "uvac_CompressFile('{one}', '', 2, '{d}/one.gz', 'DEFLATETYPE=BEST', NULL)"),
            ("gz several", "uvac_CompressFile('{s}/*.*', '', 2, '{d}/many.gz', '{r}', NULL)"),
            ("tbz", "uvac_CompressFile('{s}/*.*', '', 4, '{d}/a.tar.bz2', '{r};COMPRESSMETHOD=TARBZIP', NULL)"),
            ("jar", "uvac_CompressFile('{s}/*.*', '', 8, '{d}/a.jar', '{r};DEFLATETYPE=FAST', NULL)"),
            ("stored types", "uvac_CompressFile('{s}/*.*', '', 1, '{d}/types.zip', '{r};STOREFILESOFTYPE=\"bin\"', NULL)"),
            ("add", "uvac_CompressFile('{d}/m1.txt', '', 1, '{d}/enc.zip', 'STOREDDIRNAMES=NONE;PASSWORD=Секрет1;ACTION=ADD', NULL)"),
            ("delete", "uvac_CompressFile('корень.txt', '', 1, '{d}/enc.zip', 'PASSWORD=Секрет1;ACTION=DELETE', NULL)"),
            ("read", "uvac_CompressFile('{d}/m2.txt', '', 1, '{d}/read.zip', 'ACTION=READ', '{ev}')"),
            ("move", "uvac_CompressFile('{d}/m2.txt', '', 4, '{d}/move.tar', 'ACTION=MOVE;STOREDDIRNAMES=NONE', '{ev}')"),
            ("back", "uvac_DecompressFile('{d}/enc.zip', '', '', '{d}/back', 'USESTOREDDIRS;PASSWORD=Секрет1', '{ev}')"),
            ("x nopass", "uvac_DecompressFile('{d}/enc.zip', '', '', '{d}/nopass', 'USESTOREDDIRS', NULL)"),
            ("x wrongpass", "uvac_DecompressFile('{d}/enc.zip', '', '', '{d}/wrongpass', 'PASSWORD=wrong', NULL)"),
            ("x lone", "uvac_DecompressFile('{d}/lone.txt.gz', '', '', '{d}/x', '', NULL)"),
            ("x uue", "uvac_DecompressFile('{d}/a.uue', '', '', '{d}/x', '', NULL)"),
            ("x b64", "uvac_DecompressFile('{d}/a.b64', '', '', '{d}/x', '', NULL)"),
            ("x sfx", "uvac_DecompressFile('{d}/sfx.exe', '', '', '{d}/x', '', NULL)"),
            ("x dos", "uvac_DecompressFile('{d}/dos.zip', '', '', '{d}/x', '', NULL)"),
            ("x linux", "uvac_DecompressFile('{d}/linux.zip', '', '', '{d}/lx', 'USESTOREDDIRS', NULL)"),
            ("x 7z", "uvac_DecompressFile('{d}/7z.zip', '', '', '{d}/7x', 'USESTOREDDIRS', NULL)"),
            ("add linux", "uvac_CompressFile('{d}/m1.txt', '', 1, '{d}/linux.zip', 'STOREDDIRNAMES=NONE;ACTION=ADD', NULL)"),
            ("x tbz", "uvac_DecompressFile('{d}/a.tar.bz2', '', '', '{d}/tbz', 'USESTOREDDIRS', NULL)"),
            ("x read", "uvac_DecompressFile('{d}/a.jar', '', '', '{d}/none', 'ACTION=READ', NULL)"),
            ("x attr", "uvac_DecompressFile('{d}/attr.tar', '', '', '{d}/attr', 'RESTOREFILEATTRIBUTES', NULL)"),
            ("x plain", "uvac_DecompressFile('{d}/plain.txt', '', '', '{d}/x', '', NULL)"),
            ("x arj", "uvac_DecompressFile('{d}/a.arj', '', '', '{d}/x', '', NULL)"),
            ("part 64K", "uvac_CompressFile('{one}', '', 1, '{d}/p.zip', 'PARTSIZE=64K', NULL)"),
            ("part 100X", "uvac_CompressFile('{one}', '', 1, '{d}/p.zip', 'PARTSIZE=100X', NULL)"),
            ("part 65K", "uvac_CompressFile('{one}', '', 1, '{d}/p.zip', 'PARTSIZE=65K', NULL)"),
            ("part gzip", "uvac_CompressFile('{one}', '', 2, '{d}/p.gz', 'PARTSIZE=1M', NULL)"),
            ("password gzip", "uvac_CompressFile('{one}', '', 2, '{d}/p.gz', 'PASSWORD=x', NULL)"),
            ("deflate tar", "uvac_CompressFile('{one}', '', 4, '{d}/p.tar', 'DEFLATETYPE=B', NULL)"),
            ("deflate bad", "uvac_CompressFile('{one}', '', 1, '{d}/p.zip', 'DEFLATETYPE=MAX', NULL)"),
            ("action bad", "uvac_CompressFile('{one}', '', 1, '{d}/p.zip', 'ACTION=COPY', NULL)"),
            ("lha", "uvac_CompressFile('{one}', '', 5, '{d}/p.lzh', '', NULL)"),
            ("cab", "uvac_CompressFile('{one}', '', 6, '{d}/p.cab', '', NULL)"),
            ("blakhole", "uvac_CompressFile('{one}', '', 7, '{d}/p.bh', '', NULL)"),
        ]
        text = guarded_calls([(label, call.format(s=src, d=d, r=rel, one=one, ev=EVENTS)) for label, call in calls])
        lines, out = run_script(runner, d, "run.sql", text)

        def said(line):
            c.check(line, line in lines, "\n".join(lines))

        with zipfile.ZipFile(os.path.join(d, "enc.zip")) as z:
            z.setpassword("Секрет1".encode())
            got = {i.filename: z.read(i) for i in z.infolist()}
            c.check("zip entries are encrypted", all(i.flag_bits & 1 for i in z.infolist()))
        expect = dict(want)
        del expect["корень.txt"]
        expect["m1.txt"] = b"m1.txt"
        c.check("encrypted zip after ADD and DELETE: names and bytes (zipfile)", got == expect, sorted(got))
        p = subprocess.run(["7zz", "t", "-pСекрет1", os.path.join(d, "enc.zip")], capture_output=True, text=True)
        c.check("7zz tests the encrypted zip", p.returncode == 0 and "Everything is Ok" in p.stdout, p.stdout + p.stderr)
        with open(os.path.join(d, "one.bz2"), "rb") as f:
            c.check("bzip2 of one file (bz2)", bz2.decompress(f.read()) == want["корень.txt"])
        with open(os.path.join(d, "one.gz"), "rb") as f:
            c.check("gzip of one file (gzip)", gzip.decompress(f.read()) == want["корень.txt"])
        said("gz several failed: A gzip file holds one file: COMPRESSMETHOD=TARGZIP packs several")
        with tarfile.open(os.path.join(d, "a.tar.bz2"), "r:bz2") as t:
            got = {m.name: t.extractfile(m).read() for m in t.getmembers() if m.isfile()}
            c.check("TARBZIP (tarfile)", got == want, sorted(got))
        with zipfile.ZipFile(os.path.join(d, "a.jar")) as z:
            c.check("jar (zipfile)", {i.filename: z.read(i) for i in z.infolist()} == want)
        with zipfile.ZipFile(os.path.join(d, "types.zip")) as z:
            kinds = {i.filename: i.compress_type for i in z.infolist()}
            c.check("STOREFILESOFTYPE stores .bin", kinds["папка/вложенная/данные.bin"] == zipfile.ZIP_STORED
                    and kinds["корень.txt"] == zipfile.ZIP_DEFLATED, kinds)
        c.check("READ writes nothing", not os.path.exists(os.path.join(d, "read.zip")))
        said("event COMPRESS FILEBEGIN %s/m2.txt 1" % d)
        said("event COMPRESS READ %s/m2.txt " % d)
        c.check("MOVE deletes the source", not os.path.exists(os.path.join(d, "m2.txt"))
                and tarfile.open(os.path.join(d, "move.tar")).getnames() == ["m2.txt"])
        said("event COMPRESS PROGRESS %s/m2.txt %% 100" % d)
        said("event COMPRESS TMP_FILE_MOVE_BEGIN %s/m2.txt  tmp" % d)
        said("event COMPRESS TMP_FILE_MOVE_END %s/m2.txt " % d)
        said("event DECOMPRESS FILEBEGIN m1.txt 3")
        said("back: 3")
        back = {}
        for root, _, files in os.walk(os.path.join(d, "back")):
            for name in files:
                with open(os.path.join(root, name), "rb") as f:
                    back[os.path.relpath(os.path.join(root, name), os.path.join(d, "back"))] = f.read()
        c.check("encrypted zip extracts with the password", back == expect, sorted(back))
        c.check("an encrypted zip without PASSWORD is refused",
                any(l.startswith("x nopass failed: The entry is encrypted: the PASSWORD option is needed") for l in lines),
                "\n".join(lines))
        c.check("a wrong password fails", any(l.startswith("x wrongpass failed: ") for l in lines), "\n".join(lines))
        left = [f for sub in ("nopass", "wrongpass") for _, _, files in os.walk(os.path.join(d, sub)) for f in files]
        c.check("no file is left half written", not left, left)
        x = os.path.join(d, "x")
        for name, data in (("lone.txt", b"lone\n" * 50), ("a", b"uuencoded\n"), ("b64.txt", b"base64 zip\n"),
                           ("sfx.txt", b"self-extracting\n"), ("фай.txt", b"dos\n")):
            path = os.path.join(x, name)
            c.check("read " + name, os.path.exists(path) and open(path, "rb").read() == data, os.listdir(x))
        for folder in ("lx", "7x"):
            path = os.path.join(d, folder, "Папка", "файл.txt")
            c.check("UTF-8 names of a Linux zip: " + folder, os.path.exists(path) and open(path, "rb").read() == b"unix\n",
                    [os.path.join(r, n) for r, ds, fs in os.walk(os.path.join(d, folder)) for n in ds + fs])
        with zipfile.ZipFile(os.path.join(d, "linux.zip")) as z:
            names = {(i.filename.encode("utf-8") if i.flag_bits & 0x800 else i.filename.encode("cp437")).decode("utf-8")
                     for i in z.infolist()}
        c.check("ADD to a Linux zip keeps its names", {"Папка/файл.txt", "m1.txt"} <= names, names)
        for label in ("x lone", "x uue", "x b64", "x sfx", "x dos"):
            said(label + ": 1")
        said("x tbz: 3")
        said("x read: 3")
        c.check("READ extracts nothing", not os.path.exists(os.path.join(d, "none")))
        said("x attr: 2")
        st = os.stat(os.path.join(d, "attr", "plain.sh"))
        c.check("mode and time restored", st.st_mode & 0o7777 == 0o750 and int(st.st_mtime) == 1000000000, oct(st.st_mode))
        c.check("set-id bit never restored", os.stat(os.path.join(d, "attr", "setuid")).st_mode & 0o7777 == 0o755)
        said("x plain failed: Unsupported archive type")
        said("x arj failed: ARJ archives are not supported on this platform")
        said("part 64K failed: PartSize value must be at least 65 KB")
        said("part 100X failed: Incorrect value for PartSize property: 100X")
        said("part 65K failed: Split zip archives are not supported on this platform")
        said("part gzip failed: PartSize property can be used only for zip-archives")
        said("password gzip failed: It is impossible to encrypt archive of this type")
        said("deflate tar failed: Cannot change deflate method for this archive type")
        said("deflate bad failed: Unknown value for DeflateType property: MAX")
        said("action bad failed: Unknown value for Action property: COPY")
        said("lha failed: LHA archives are not supported on this platform")
        said("cab failed: CAB archives are not supported on this platform")
        said("blakhole failed: BlakHole archives are not supported on this platform")
        c.check("no temporary file stays", not [n for n in os.listdir(d) if re.search(r"\.[A-Za-z0-9]{6}$", n)],
                os.listdir(d))
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
