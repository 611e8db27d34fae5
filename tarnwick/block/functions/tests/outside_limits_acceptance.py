#!/usr/bin/python3
"""Blocks reading outside files that never end, or end far away, run by tarnwick-run: each call
returns with its error (or reads an empty FIFO nobody writes) instead of waiting or filling memory.
- uvac_ini_Open of /dev/zero, /dev/full, a FIFO written without end, a sparse file over 16 MiB,
  a line over 1 MiB, more than 65,536 sections or 1,048,576 lines; the limits themselves read;
  a value written past the line limit is refused and the file stays as it was;
- the registry's file a link to /dev/zero;
- uvac_LoadFromFile, uvac_fs_Readln, uvac_fs_ReadString past 256 MiB, while uvac_LoadFromFile reads
  a regular file past 256 MiB whole (its size is its bound); a mail attachment and an
  archive to extract that are FIFOs nobody writes; an archive that is a FIFO fed tar entries
  without end, past 1,048,576 entries."""
import io
import os
import sys
import tarfile
import tempfile
import threading

from acceptance_checks import Checks, guarded_calls, run_script

BIG_FILE = (256 << 20) + 4096   # a regular file just past the bound of sizeless sources
INI_LIMIT = 'The file is larger than 16777216 bytes'

WRITE = """EXECUTE UVABLOCK AS
DECLARE H VARIANT;
BEGIN
  H = uvac_ini_Open('{kept}');
  uvac_ini_WriteString(H, 'S', 'K', uvac_LoadFromFile('{value}'));
  TRY
    uvac_ini_UpdateFile(H);
    uvac_Progress('written');
  EXCEPT
    uvac_Progress('write failed: ' || uvac_err_Message());
  END
END;
"""


def empty_tar_entry():
    """The 512-byte tar header of an empty file."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        tar.addfile(tarfile.TarInfo("a.txt"), io.BytesIO())
    return out.getvalue()[:512]


def feed_without_end(fifo, block=b"[S]\nK=v\n" * 8192):
    """Writes to the FIFO until its reader goes away."""
    def feed():
        try:
            with open(fifo, "wb") as f:
                while True:
                    f.write(block)
        except OSError:
            pass
    thread = threading.Thread(target=feed, daemon=True)
    thread.start()
    return thread


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    check = checks.check
    with tempfile.TemporaryDirectory(prefix="tw_limits_") as folder:
        def path(name):
            return os.path.join(folder, name)

        def write(name, text):
            with open(path(name), "w") as f:
                f.write(text)

        for name in ("quiet.fifo", "endless.fifo", "mail.fifo", "entries.fifo"):
            os.mkfifo(path(name))
        with open(path("sparse.ini"), "wb") as f:
            f.truncate((16 << 20) + 1)
        write("line.ini", "[S]\nK=" + "x" * (1 << 20) + "\n")
        write("sections.ini", "[S]\nK=v\n" + "".join("[s%d]\n" % i for i in range(65536)))
        write("lines.ini", "[S]\nK=v\n" + "a=1\n" * (1 << 20))
        # 65,536 sections, 1,048,576 lines, the last of them 1 MiB long.
        write("at_limits.ini", "[S]\nK=v\n" + "".join("[s%d]\n" % i for i in range(65534)) + "a=1\n" * ((1 << 20) - 2)
              + "[T]\nL=" + "y" * ((1 << 20) - 2) + "\n")
        write("kept.ini", "[S]\nK=v\n")
        write("big_value.txt", "z" * (1 << 20))

        def ini(label, name):
            return (label, f"uvac_ini_ReadString(uvac_ini_Open('{name}'), 'S', 'K', 'none')")

        feeder = feed_without_end(path("endless.fifo"))
        progress, out = run_script(runner, folder, "ini.sql", guarded_calls([
            ini("zero", "/dev/zero"), ini("full", "/dev/full"), ini("endless", path("endless.fifo")),
            ini("quiet", path("quiet.fifo")), ini("sparse", path("sparse.ini")), ini("line", path("line.ini")),
            ini("sections", path("sections.ini")), ini("lines", path("lines.ini")),
            ini("at limits", path("at_limits.ini"))]))
        want = {
            "zero failed": f'Cannot read file "/dev/zero". {INI_LIMIT}',
            "full failed": f'Cannot read file "/dev/full". {INI_LIMIT}',
            "endless failed": f'Cannot read file "{path("endless.fifo")}". {INI_LIMIT}',
            "quiet": "none",
            "sparse failed": f'Cannot read file "{path("sparse.ini")}". {INI_LIMIT}',
            "line failed": f'Cannot read file "{path("line.ini")}". A line is longer than 1048576 bytes',
            "sections failed": f'Cannot read file "{path("sections.ini")}". More than 65536 sections',
            "lines failed": f'Cannot read file "{path("lines.ini")}". More than 1048576 lines',
            "at limits": "v",
        }
        for label, text in want.items():
            check(f"uvac_ini_Open: {label}", f"{label}: {text}" in progress, progress)
        feeder.join(timeout=60)
        check("the FIFO's writer saw its reader go", not feeder.is_alive())

        progress, out = run_script(runner, folder, "write.sql", WRITE.format(kept=path("kept.ini"),
                                                                             value=path("big_value.txt")))
        check("a value past the line limit is not written",
              f'write failed: Cannot create file "{path("kept.ini")}". A line is longer than 1048576 bytes' in progress,
              progress)
        check("and the file stays as it was", open(path("kept.ini")).read() == "[S]\nK=v\n")

        with open(path("big.bin"), "wb") as f:
            f.truncate(BIG_FILE)
        registry = path("config/tarnwick/registry")
        os.makedirs(registry)
        os.symlink("/dev/zero", os.path.join(registry, "HKEY_CURRENT_USER.ini"))
        os.environ["XDG_CONFIG_HOME"] = path("config")
        progress, out = run_script(runner, folder, "files.sql", guarded_calls([
            ("registry", "uvac_reg_OpenKey(uvac_reg_Open(-2147483647, 983103), '\\Software', 0)"),
            ("load zero", "uvac_LoadFromFile('/dev/zero')"),
            ("load big", f"uvac_Length(uvac_LoadFromFile('{path('big.bin')}'))"),
            ("load quiet", f"'[' || uvac_LoadFromFile('{path('quiet.fifo')}') || ']'"),
            ("readln", "uvac_fs_Readln(uvac_fs_OpenFile('/dev/zero', 0))"),
            ("readstring", "uvac_fs_ReadString(uvac_fs_OpenFile('/dev/zero', 0), 300000000)"),
            ("archive", f"uvac_DecompressFile('{path('quiet.fifo')}', '', '', '{path('out')}', 'USESTOREDDIRS', NULL)"),
            ("mail", f"uvac_smtp_SendMail('127.0.0.1', '1', 'u', 'p', 'a@b.c', 'c@d.e', '', '', 's', 'm', "
                     f"'{path('mail.fifo')}', '', '', NULL)")]))
        registry_file = os.path.join(registry, "HKEY_CURRENT_USER.ini")
        want = {
            "registry failed": f'Cannot read file "{registry_file}". {INI_LIMIT}',
            "load zero failed": 'Cannot read file "/dev/zero". The file is larger than 268435456 bytes',
            "load quiet": "[]",
            "load big": str(BIG_FILE),
            "readln failed": "uvac_fs_Readln: a line longer than 268435456 bytes",
            "readstring failed": "uvac_fs_ReadString: a count above 268435456 bytes",
            "archive failed": "Unsupported archive type",
            "mail": f'UVA: Cannot read the attached file "{path("mail.fifo")}": Invalid argument',
        }
        for label, text in want.items():
            check(label, f"{label}: {text}" in progress, progress)

        feeder = feed_without_end(path("entries.fifo"), empty_tar_entry() * 128)
        progress, out = run_script(runner, folder, "entries.sql", guarded_calls([
            ("entries", f"uvac_DecompressFile('{path('entries.fifo')}', '', '', '{path('out')}', 'ACTION=READ', NULL)")]))
        check("an archive of entries without end stops at the limit",
              "entries failed: The archive has more than 1048576 entries\\r\\nFile name: " + path("entries.fifo")
              in progress, progress)
        feeder.join(timeout=60)
        check("the archive FIFO's writer saw its reader go", not feeder.is_alive())
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
