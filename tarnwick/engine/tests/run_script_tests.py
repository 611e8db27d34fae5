#!/usr/bin/python3
"""Runs the script test files: each case is a script run by tarnwick-run
and the callback lines it must print, in order.

File format (cases run in order and share one temporary folder):
    == case name
    options: -E 2          (optional: tarnwick-run options)
    script:
    ...script text; $DB is the folder's database file, $DIR the folder...
    expect:
    ...the exact stderr lines of tarnwick-run...
    exit: 1                (optional, default 0)
    file: rows.txt         (optional, any number: the file the run left in the
    ...its lines...         folder, CR LF read as line ends)
With --update the expectations are rewritten from the actual output.
"""
import os
import shlex
import subprocess
import sys
import tempfile


def parse(path):
    cases, case, section = [], None, None
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith("== "):
            case = {"name": line[3:], "options": "", "script": [], "expect": [], "exit": 0, "files": {}}
            cases.append(case)
            section = None
        elif case is None:
            continue
        elif section is None and line.startswith("options:"):
            case["options"] = line[8:].strip()
        elif line in ("script:", "expect:"):
            section = line[:-1]
        elif line.startswith("exit: "):
            case["exit"] = int(line[6:])
            section = None
        elif line.startswith("file: "):
            section = line[6:].strip()
            case["files"][section] = []
        elif section in ("script", "expect"):
            case[section].append(line)
        elif section:
            case["files"][section].append(line)
    for c in cases:
        for lines in [c["expect"]] + list(c["files"].values()):
            while lines and lines[-1] == "":
                lines.pop()
    return cases


def file_lines(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return ["<missing>"]
    return open(path, encoding="utf-8", newline="").read().replace("\r\n", "\n").rstrip("\n").split("\n")


def run_file(runner, path, update):
    failures = 0
    out_lines = []
    with tempfile.TemporaryDirectory(prefix="tw_scripts_") as folder:
        db = os.path.join(folder, "test.fdb")
        for case in parse(path):
            script = "\n".join(case["script"]).replace("$DB", db).replace("$DIR", folder)
            script_file = os.path.join(folder, "case.sql")
            with open(script_file, "w", encoding="utf-8") as f:
                f.write(script)
            args = [runner] + shlex.split(case["options"].replace("$DB", db)) + [script_file]
            p = subprocess.run(args, cwd=folder, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               text=True, timeout=120)
            actual = [l.replace(folder, "$DIR") for l in p.stderr.rstrip("\n").split("\n") if l]
            files = {name: file_lines(folder, name) for name in case["files"]}
            ok = actual == case["expect"] and p.returncode == case["exit"] and files == case["files"]
            if not ok:
                failures += 1
                print(f"FAIL {os.path.basename(path)}: {case['name']} (exit {p.returncode})")
                if not update:
                    for l in case["expect"]:
                        if l not in actual:
                            print("  missing:    " + l)
                    for l in actual:
                        if l not in case["expect"]:
                            print("  unexpected: " + l)
                    for name, lines in files.items():
                        if lines != case["files"][name]:
                            print(f"  {name}: " + " / ".join(lines))
            out_lines.append(case | {"expect": actual, "exit": p.returncode, "files": files})
    if update:
        rewrite(path, out_lines)
    return failures


def rewrite(path, cases):
    head = []
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith("== "):
            break
        head.append(line)
    out = "\n".join(head).rstrip("\n") + "\n"
    for c in cases:
        out += f"\n== {c['name']}\n"
        if c["options"]:
            out += f"options: {c['options']}\n"
        out += "script:\n" + "\n".join(c["script"]).rstrip("\n") + "\nexpect:\n"
        out += "\n".join(c["expect"]) + "\n"
        if c["exit"]:
            out += f"exit: {c['exit']}\n"
        for name, lines in c["files"].items():
            out += f"file: {name}\n" + "\n".join(lines) + "\n"
    open(path, "w", encoding="utf-8").write(out)


def main():
    update = "--update" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--update"]
    runner, folder = os.path.abspath(args[0]), args[1]
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".test"))
    total = sum(len(parse(f)) for f in files)
    failed = sum(run_file(runner, f, update) for f in files)
    print(f"{total - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
