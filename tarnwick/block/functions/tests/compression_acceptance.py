#!/usr/bin/python3
"""uvac_CompressVar and uvac_DecompressVar against Python's zlib (raw deflate, level 9):
- a Cyrillic text compressed and saved with uvac_SaveToFile equals
  zlib.compressobj(9, zlib.DEFLATED, -15) output byte for byte, an empty text too;
- Python's output, loaded with uvac_LoadFromFile, decompresses to the text;
- NULL gives NULL both ways; bad data raises zlib's own message."""
import os
import subprocess
import sys
import tempfile
import zlib

TEXT = "Привет, мир! Съешь же ещё этих мягких французских булок. " * 20

SCRIPT = """EXECUTE UVABLOCK AS
DECLARE V VARIANT;
BEGIN
  uvac_SaveToFile('{folder}/ours.bin', uvac_CompressVar('{text}', ''), 0);
  uvac_SaveToFile('{folder}/empty.bin', uvac_CompressVar('', ''), 0);
  V = uvac_DecompressVar(uvac_LoadFromFile('{folder}/python.bin'), '');
  IF (V = '{text}') THEN uvac_Progress('python output decompressed'); ELSE uvac_Progress('wrong text: ' || V);
  IF (uvac_CompressVar(NULL, '') IS NULL) THEN uvac_Progress('compress NULL: NULL');
  IF (uvac_DecompressVar(NULL, '') IS NULL) THEN uvac_Progress('decompress NULL: NULL');
  TRY
    uvac_DecompressVar(uvac_LoadFromFile('{folder}/bad.bin'), '');
  EXCEPT
    uvac_Progress('bad data: ' || uvac_err_Message());
  END
  TRY
    uvac_DecompressVar(uvac_LoadFromFile('{folder}/cut.bin'), '');
  EXCEPT
    uvac_Progress('cut data: ' || uvac_err_Message());
  END
END;
"""


def compress(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def main():
    runner = os.path.abspath(sys.argv[1])
    failed = 0

    def check(what, ok, detail=""):
        nonlocal failed
        print(("ok   " if ok else "FAIL ") + what + ("" if ok else ": " + detail))
        failed += not ok

    with tempfile.TemporaryDirectory() as folder:
        data = TEXT.encode("utf-8")
        with open(os.path.join(folder, "python.bin"), "wb") as f:
            f.write(compress(data))
        with open(os.path.join(folder, "bad.bin"), "wb") as f:
            f.write(b"\xff\xfe not deflate")
        with open(os.path.join(folder, "cut.bin"), "wb") as f:
            f.write(compress(data)[:40])
        script = os.path.join(folder, "run.sql")
        with open(script, "w", encoding="utf-8") as f:
            f.write(SCRIPT.format(folder=folder, text=TEXT))
        p = subprocess.run([runner, script], capture_output=True, text=True, timeout=120)
        out = p.stdout + p.stderr
        check("tarnwick-run exits 0", p.returncode == 0, out)
        ours = open(os.path.join(folder, "ours.bin"), "rb").read()
        check("Cyrillic text equals Python's raw deflate", ours == compress(data), ours[:32].hex())
        empty = open(os.path.join(folder, "empty.bin"), "rb").read()
        check("empty text gives the empty stream", empty == compress(b"") and empty != b"", empty.hex())
        for line in ("progress: python output decompressed", "progress: compress NULL: NULL",
                     "progress: decompress NULL: NULL", "progress: bad data: invalid block type",
                     "progress: cut data: buffer error"):
            check(line, line in out.splitlines(), out)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
