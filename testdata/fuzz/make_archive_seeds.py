#!/usr/bin/python3
"""Writes the seeds of archive_reader_fuzz into testdata/fuzz/archive_reader_fuzz/: small zip
(stored, deflated, a CP866 name, a folder entry), tar (plain, gzip, bzip2, with a link), lone
gzip and bzip2 files, uuencoded and base64 files. Run from the repository root:
    /usr/bin/python3 testdata/fuzz/make_archive_seeds.py
"""
import binascii
import base64
import bz2
import gzip
import io
import os
import tarfile
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "archive_reader_fuzz")
FILES = {"a.txt": b"hello\n" * 20, "dir/b.bin": bytes(range(64)), "папка/в.txt": "Привет\n".encode()}


def zip_bytes(method):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        z.writestr("dir/", b"")
        for name, data in FILES.items():
            z.writestr(name, data)
    return buf.getvalue()


def cp866_zip():
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        info = zipfile.ZipInfo("x.txt")
        z.writestr(info, b"dos")
    data = bytearray(buf.getvalue())
    return bytes(data).replace(b"x.txt", "\u0444.txt".encode("cp866"))


def tar_bytes(mode, link=False):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode=mode) as t:
        for name, data in FILES.items():
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mode = 0o640
            t.addfile(info, io.BytesIO(data))
        if link:
            info = tarfile.TarInfo("link")
            info.type = tarfile.SYMTYPE
            info.linkname = "/"
            t.addfile(info)
    return buf.getvalue()


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "stored.zip": zip_bytes(zipfile.ZIP_STORED),
        "deflated.zip": zip_bytes(zipfile.ZIP_DEFLATED),
        "bzip2.zip": zip_bytes(zipfile.ZIP_BZIP2),
        "plain.tar": tar_bytes("w"),
        "link.tar": tar_bytes("w", link=True),
        "a.tar.gz": tar_bytes("w:gz"),
        "a.tar.bz2": tar_bytes("w:bz2"),
        "lone.gz": gzip.compress(b"lone file\n" * 10),
        "lone.bz2": bz2.compress(b"lone file\n" * 10),
        "a.uue": b"begin 644 a.txt\n" + binascii.b2a_uu(b"uuencoded text\n") + b"`\nend\n",
        "a.b64": b"begin-base64 644 a.zip\n" + base64.encodebytes(zip_bytes(zipfile.ZIP_STORED)) + b"====\n",
    }
    seeds["cp866.zip"] = cp866_zip()
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
