#!/usr/bin/python3
"""Blocks run by tarnwick-run on real files, judged by coreutils and grep: a 3 GB sparse file,
a folder listing beside find's, a binary round trip beside cmp, a 100,000-byte line, Cyrillic
and 20 MB regular expressions beside grep -oP."""
import os
import random
import subprocess
import sys
import tempfile

SCRIPT = r"""
EXECUTE UVABLOCK AS
DECLARE F VARIANT;
DECLARE S VARCHAR(200000);
DECLARE L VARCHAR(200000);
DECLARE M VARIANT;
DECLARE V VARIANT;
DECLARE N INTEGER;
BEGIN
  -- 3 GB sparse file
  F = uvac_fs_OpenFile('big.bin', __fmCreate);
  uvac_fs_SetSize(F, 3000000000);
  uvac_fs_Seek(F, 3000000000, __soFromBeginning);
  uvac_fs_WriteString(F, 'end');
  uvac_Progress('fs_Size ' || uvac_fs_Size(F));
  uvac_fs_CloseFile(F);
  uvac_Progress('FileSize ' || uvac_FileSize('big.bin'));

  -- folder listing
  N = uvac_GetFiles(M, 'tree/', '*.txt', __gfRecursiveSearch + __gfFullName);
  F = uvac_fs_OpenFile('listed.txt', __fmCreate);
  FOREACH (M AS V) DO uvac_fs_Writeln(F, V);
  uvac_fs_CloseFile(F);
  N = uvac_GetFiles(M, 'tree/', '*.dat', __gfAppend);
  uvac_Progress('appended ' || N || ' of ' || (uvac_High(M) + 1));

  -- binary round trip
  uvac_Progress('saved ' || uvac_SaveToFile('random.copy', uvac_LoadFromFile('random.bin'), __stfOverwrite));

  -- a 100,000-byte line between two short ones
  S = 'x';
  WHILE (uvac_Length(S) < 100000) DO S = S || S;
  S = uvac_Copy(S, 1, 100000);
  F = uvac_fs_OpenFile('lines.txt', __fmCreate);
  uvac_fs_Writeln(F, 'first');
  uvac_fs_Writeln(F, S);
  uvac_fs_Writeln(F, 'last');
  uvac_fs_Seek(F, 0, __soFromBeginning);
  L = uvac_fs_Readln(F);
  L = uvac_fs_Readln(F);
  uvac_Progress('long line ' || uvac_Length(L) || ' ' || (L = S) || ' then ' || uvac_fs_Readln(F));
  uvac_fs_CloseFile(F);

  -- Cyrillic without regard to case
  uvac_Progress('cyrillic ' || uvac_preg_Match('(?i)ёж\w*', 'ЁЖИК и ёжики', M) || ' ' || M[0] || ' ' || M[1]);

  -- every number of a 20 MB text
  uvac_preg_Match('\d+', uvac_LoadFromFile('text.txt'), M);
  F = uvac_fs_OpenFile('numbers.txt', __fmCreate);
  FOREACH (M AS V) DO uvac_fs_Writeln(F, V);
  uvac_fs_CloseFile(F);
END;
"""

WORDS = ["ёжик", "Ёлка", "дом", "river", "stone", "Ω", "東京", "x_1", "тест"]


def make_tree(folder):
    tree = os.path.join(folder, "tree")
    for d in ["a", "a/deep", "b", ".hidden", "b/.inner", "c"]:
        os.makedirs(os.path.join(tree, d))
    for f in ["z.txt", "y.txt", "n.dat", ".dot.txt", "a/1.txt", "a/deep/2.txt", "b/3.txt", "b/4.dat",
              ".hidden/no.txt", "b/.inner/no.txt", "c/5.txt"]:
        subprocess.run(["touch", os.path.join(tree, f)], check=True)
    os.symlink("..", os.path.join(tree, "a", "loop"))  # a link loop: never followed


def find_list(folder):
    # find's names, a folder's own names first, then its sub-folders' (each folder sorted).
    out = subprocess.run(["find", "tree", "-name", "*.txt", "-not", "-path", "*/.*/*"], cwd=folder,
                         capture_output=True, text=True, check=True).stdout.split()
    return sorted(out, key=lambda p: (os.path.dirname(p).encode().split(b"/"), os.path.basename(p).encode()))


def make_text(path):
    rnd = random.Random(18)
    parts, size = [], 0
    while size < 20 * 1024 * 1024:
        piece = rnd.choice(WORDS) if rnd.random() < 0.6 else str(rnd.randrange(0, 10 ** rnd.randrange(1, 12)))
        sep = rnd.choice([" ", " ", "\n", ", ", "-"])
        parts.append(piece + sep)
        size += len((piece + sep).encode())
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(parts))


def main():
    runner = os.path.abspath(sys.argv[1])
    failed, checks = 0, 0

    def check(name, ok, detail=""):
        nonlocal failed, checks
        checks += 1
        if not ok:
            failed += 1
            print("FAIL", name, detail)

    with tempfile.TemporaryDirectory(prefix="tw_block_files_") as folder:
        make_tree(folder)
        with open(os.path.join(folder, "random.bin"), "wb") as f:
            f.write(open("/dev/urandom", "rb").read(1024 * 1024))
        make_text(os.path.join(folder, "text.txt"))
        with open(os.path.join(folder, "t.sql"), "w", encoding="utf-8") as f:
            f.write(SCRIPT)
        p = subprocess.run([runner, "t.sql"], cwd=folder, capture_output=True, text=True, timeout=600)
        log = p.stdout + p.stderr
        check("exit status", p.returncode == 0, log[-3000:])
        progress = [l[len("progress: "):] for l in log.splitlines() if l.startswith("progress: ")]

        size = subprocess.run(["stat", "-c", "%s", "big.bin"], cwd=folder, capture_output=True, text=True).stdout
        tail = subprocess.run(["tail", "-c", "3", "big.bin"], cwd=folder, capture_output=True, text=True).stdout
        check("3 GB file", size.strip() == "3000000003" and tail == "end", f"{size!r} {tail!r}")
        check("3 GB sizes", "fs_Size 3000000003" in progress and "FileSize 3000000003" in progress, progress)

        listed = open(os.path.join(folder, "listed.txt"), encoding="utf-8").read().split()
        check("listing", listed == find_list(folder), f"{listed} != {find_list(folder)}")
        check("append", "appended 1 of 8" in progress, progress)

        cmp = subprocess.run(["cmp", "random.bin", "random.copy"], cwd=folder)
        check("binary round trip", cmp.returncode == 0 and "saved 1048576" in progress, progress)

        wc = subprocess.run(["wc", "-l", "lines.txt"], cwd=folder, capture_output=True, text=True).stdout
        check("long line", "long line 100000 True then last" in progress and wc.split()[0] == "3", f"{progress} {wc}")

        check("cyrillic", "cyrillic True ЁЖИК ёжики" in progress, progress)

        grep = subprocess.run(["grep", "-oP", r"\d+", "text.txt"], cwd=folder, capture_output=True,
                              env=dict(os.environ, LC_ALL="C.UTF-8")).stdout
        ours = open(os.path.join(folder, "numbers.txt"), "rb").read()
        check("numbers beside grep -oP", ours == grep and len(grep) > 1000000,
              f"{len(ours)} bytes beside {len(grep)}")
        os.remove(os.path.join(folder, "big.bin"))
    print(f"{checks - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
