#!/usr/bin/python3
"""Tables and columns named with Firebird 3 reserved words, through every writer of row statements
that tarnwick-run has: OUTPUT ... AS INSERT, INSERTEX and uvac_CompareTables. Each written script is
run by isql-fb (INSERTEX by tarnwick-run itself) on a fresh database, which then holds the source's
rows."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import extract_acceptance as ea  # noqa: E402

check = ea.check
q = ea.quoted

# (table, column): names isql-fb refuses bare.
CASES = [("ROW", "OFFSET"), ("OVER", "SCROLL"), ("RECURSIVE", "SQLSTATE")]


def make_db(path, table, column, rows):
    ea.create_db(path, "UTF8")
    sql = f"CREATE TABLE {q(table)} (ID INTEGER NOT NULL PRIMARY KEY, {q(column)} INTEGER, NOTE VARCHAR(20));\nCOMMIT;\n"
    for r in rows:
        sql += f"INSERT INTO {q(table)} VALUES ({r});\n"
    ea.isql(path, sql + "COMMIT;\n", "UTF8")


def run_block(runner, folder, body):
    path = os.path.join(folder, "block.sql")
    with open(path, "w") as f:
        f.write(body)
    return ea.run(runner, [path])


def replay(db, script):
    p = ea.isql(db, "", "UTF8", extra=["-i", script], allow_errors=True)
    return [p.stderr.strip()] if p.returncode != 0 or p.stderr.strip() else []


def one_case(runner, folder, table, column):
    rows = ["1, 10, 'one'", "2, NULL, 'it''s'", "3, -3, NULL"]
    src = os.path.join(folder, "src.fdb")
    make_db(src, table, column, rows)
    expected = ea.rows(src, "UTF8", True)
    name = f"{table}.{column}"

    # OUTPUT AS INSERT: the rows a SELECT gives, as statements.
    out = os.path.join(folder, "rows.sql")
    code, text, errors = run_block(runner, folder, f"CONNECT '{src}' USER 'SYSDBA' PASSWORD 'x';\n"
                                                   f"OUTPUT '{out}' AS INSERT;\nSELECT * FROM {q(table)};\nOUTPUT;\n")
    copy = os.path.join(folder, "output.fdb")
    make_db(copy, table, column, [])
    problems = replay(copy, out) if code == 0 and not errors else errors or [text[-800:]]
    check(f"{name}: OUTPUT AS INSERT writes statements isql-fb runs into the same rows",
          not problems and ea.rows(copy, "UTF8", True) == expected,
          f"{problems} {open(out).read() if os.path.exists(out) else ''}")

    # INSERTEX: a CSV file loaded into the table, against the same rows written by isql-fb.
    csv = os.path.join(folder, "rows.csv")
    with open(csv, "w") as f:
        f.write("1;10;one\n2;20;it's\n3;-3;x\n")
    reference = os.path.join(folder, "reference.fdb")
    make_db(reference, table, column, ["1, 10, 'one'", "2, 20, 'it''s'", "3, -3, 'x'"])
    copy = os.path.join(folder, "insertex.fdb")
    make_db(copy, table, column, [])
    code, text, errors = run_block(runner, folder, f"CONNECT '{copy}' USER 'SYSDBA' PASSWORD 'x';\n"
                                                   f"INSERTEX INTO {q(table)} FROM CSV '{csv}' DELIMITER ';';\n")
    got = ea.rows(copy, "UTF8", True)
    check(f"{name}: INSERTEX loads the rows", code == 0 and not errors and got == ea.rows(reference, "UTF8", True),
          f"{text[-800:]} {got}")

    # uvac_CompareTables: the script that makes a changed copy equal to the source.
    copy = os.path.join(folder, "compare.fdb")
    make_db(copy, table, column, ["1, 11, 'changed'", "3, -3, NULL", "4, 4, 'extra'"])
    script = os.path.join(folder, "compare.sql")
    code, text, errors = run_block(
        runner, folder,
        "EXECUTE UVABLOCK AS\nDECLARE M VARIANT;\nDECLARE S VARIANT;\nDECLARE R VARIANT;\nBEGIN\n"
        f"  M = uvac_CreateConnection(2, 'DBName={src};user=SYSDBA;password=masterkey;NAMES=UTF8');\n"
        f"  S = uvac_CreateConnection(2, 'DBName={copy};user=SYSDBA;password=masterkey;NAMES=UTF8');\n"
        f"  R = uvac_CompareTables(M, S, '{table}', '{table}', '{script}', '', NULL);\nEND;\n")
    # The script connects to the copy itself.
    if code == 0 and not errors:
        p = subprocess.run(["isql-fb", "-q", "-b", "-user", "SYSDBA", "-ch", "UTF8", "-i", script], capture_output=True,
                           text=True, timeout=300, env=ea.ENV, errors="replace")
        problems = [p.stderr.strip()] if p.returncode != 0 or p.stderr.strip() else []
    else:
        problems = errors or [text[-800:]]
    check(f"{name}: uvac_CompareTables writes a script isql-fb runs into the source's rows",
          not problems and ea.rows(copy, "UTF8", True) == expected,
          f"{problems} {open(script).read() if os.path.exists(script) else ''}")
    for f in ("src.fdb", "output.fdb", "reference.fdb", "insertex.fdb", "compare.fdb", "rows.sql", "compare.sql"):
        if os.path.exists(os.path.join(folder, f)):
            os.remove(os.path.join(folder, f))


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="tw_reserved_names_") as folder:
        for table, column in CASES:
            one_case(runner, folder, table, column)
    print("FAILED" if ea.failed else "all passed")
    return 1 if ea.failed else 0


if __name__ == "__main__":
    sys.exit(main())
