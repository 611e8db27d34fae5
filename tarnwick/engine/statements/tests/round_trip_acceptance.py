#!/usr/bin/python3
"""Files OUTPUT writes, read back as a user reads them: by INPUT, by INSERTEX and by isql-fb, for
scripts in UTF-8 and CP1251 over UTF8, WIN1251, NONE and no-NAMES connections; every table judged
by isql-fb -ch UTF8. The blob side file over connections of other sets than the blob's. Then INSERTEX's lengths: a text is counted in the characters of the set it
reaches its column in."""
import os
import re
import subprocess
import sys
import tempfile

ISQL = ["isql-fb", "-q", "-u", "SYSDBA", "-p", "masterkey"]
RUNNER = os.path.abspath(sys.argv[1])
ENV = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
failures = []

COLUMNS = "(ID INTEGER, S VARCHAR(20), B BLOB SUB_TYPE TEXT)"
TABLES = ["SRC", "COPY2", '"Копия"', "ISQLCOPY", "LOADED"]

# script set, connection NAMES ("" none), database set; a Cyrillic table name needs a connection
# whose script text can name it (NONE sends a CP1251 name as bytes the server cannot read as a name)
CASES = [
    ("utf-8", "UTF8", "UTF8", True),
    ("cp1251", "WIN1251", "WIN1251", True),
    ("cp1251", "WIN1251", "UTF8", True),
    ("cp1251", "NONE", "WIN1251", False),
    ("cp1251", "", "WIN1251", False),
    ("utf-8", "NONE", "UTF8", True),
    ("utf-8", "", "UTF8", True),
]

SCRIPT = """INSERT INTO SRC VALUES (1, 'Клей', 'Клейстер и мел ёж');
COMMIT;
OUTPUT 'k.sql' AS INSERT INTO COPY2;
SELECT ID, S, B FROM SRC;
{cyrillic}OUTPUT 'i.sql' AS INSERT INTO ISQLCOPY;
SELECT ID, S FROM SRC;
OUTPUT 'k.csv' DELIMITER ';';
SELECT ID, S FROM SRC;
OUTPUT;
INPUT 'k.sql';
{input_cyrillic}INSERTEX INTO LOADED (ID, S) FROM CSV 'k.csv' DELIMITER ';';
"""


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)[:2000]))
    if not ok:
        failures.append(name)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=600, env=ENV, **kw)


def isql(db, sql, names="UTF8"):
    r = run(ISQL + ["-ch", names, db], input=sql.encode("utf-8"))
    return r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def rows(db, table):
    text, err = isql(db, "SET HEADING OFF;\nSELECT '<' || ID || '|' || COALESCE(S, '') || '|' || "
                         f"COALESCE(CAST(B AS VARCHAR(60)), '') || '>' FROM {table} ORDER BY ID;\n")
    return re.findall(r"<(.*)>", text), err


def tarnwick(folder, name, text, encoding, db, names):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(text.encode(encoding))
    params = f"db_name={db};user_name=SYSDBA;password=masterkey" + (f";lc_ctype={names}" if names else "")
    r = run([RUNNER, "-c", params, path], cwd=folder)
    log = r.stderr.decode("utf-8", "replace")
    return [l for l in log.splitlines() if l.startswith("error:")]


def round_trips(top):
    for n, (script_set, names, db_set, cyrillic) in enumerate(CASES):
        k = f"{script_set} script over {names or 'no NAMES'} to a {db_set} database"
        folder = os.path.join(top, str(n))
        os.mkdir(folder)
        db = os.path.join(folder, "r.fdb")
        ddl = f"CREATE DATABASE '{db}' DEFAULT CHARACTER SET {db_set};\n"
        ddl += "".join(f"CREATE TABLE {t} {COLUMNS};\n" for t in TABLES) + "COMMIT;\n"
        r = run(ISQL + ["-ch", "UTF8"], input=ddl.encode("utf-8"))
        check(k + ": database", r.returncode == 0 and not r.stderr, r.stderr)
        script = SCRIPT.format(
            cyrillic="OUTPUT 'c.sql' AS INSERT INTO \"Копия\";\nSELECT ID, S, B FROM SRC;\n" if cyrillic else "",
            input_cyrillic="INPUT 'c.sql';\n" if cyrillic else "")
        errors = tarnwick(folder, "s.sql", script, script_set, db, names)
        check(k + ": the script runs", not errors, errors)
        source, _ = rows(db, "SRC")
        want = ["1|Клей|Клейстер и мел ёж"]
        check(k + ": the source holds the letters the script shows", source == want, source)
        with open(os.path.join(folder, "k.sql"), "rb") as f:
            head = f.read(40)
        file_set = names or "NONE"
        check(k + ": the statements say their set at their head",
              head.startswith(f"SET NAMES {file_set};\r\n".encode()), head)
        got, err = rows(db, "COPY2")
        check(k + ": OUTPUT then INPUT, the blob through the side file", got == want, (got, err))
        if cyrillic:
            got, err = rows(db, '"Копия"')
            check(k + ": OUTPUT into a Cyrillic table then INPUT", got == want, (got, err))
        got, err = rows(db, "LOADED")
        check(k + ": OUTPUT as delimited text then INSERTEX", got == ["1|Клей|"], (got, err))
        r = run(ISQL + ["-ch", file_set, "-i", os.path.join(folder, "i.sql"), db])
        got, err = rows(db, "ISQLCOPY")
        check(k + f": OUTPUT then isql-fb -ch {file_set} -i", r.returncode == 0 and got == ["1|Клей|"],
              (r.stderr, got, err))


def other_set(top):
    """A file OUTPUT wrote over UTF8, run by INPUT over WIN1251: converted; a character WIN1251
    lacks is an error naming it."""
    folder = os.path.join(top, "other")
    os.mkdir(folder)
    db = os.path.join(folder, "o.fdb")
    run(ISQL + ["-ch", "UTF8"], input=(f"CREATE DATABASE '{db}' DEFAULT CHARACTER SET UTF8;\n"
                                       f"CREATE TABLE SRC {COLUMNS};\nCREATE TABLE COPY2 {COLUMNS};\n"
                                       "INSERT INTO SRC VALUES (1, 'Клей', NULL);\n"
                                       "INSERT INTO SRC VALUES (2, 'Ωмега', NULL);\nCOMMIT;\n").encode())
    errors = tarnwick(folder, "w.sql", "OUTPUT 'u.sql' AS INSERT INTO COPY2;\nSELECT ID, S FROM SRC ORDER BY ID;\n",
                      "utf-8", db, "UTF8")
    errors += tarnwick(folder, "r.sql", "INPUT 'u.sql';\n", "cp1251", db, "WIN1251")
    got, _ = rows(db, "COPY2")
    check("a UTF8 file run by INPUT over WIN1251 stores its letters up to the line WIN1251 cannot hold",
          got == ["1|Клей|"], got)
    check("the character WIN1251 lacks is named with its line", len(errors) == 1 and 'U+03A9' in errors[0]
          and "WIN1251" in errors[0] and "line 4" in errors[0], errors)


# The blob side file: OUTPUT over one connection, INPUT over another (same when equal), the
# database's set, the blob column's own set, the SET NAMES head of a file OUTPUT appends to (None: a
# new file). The .lob holds the set of the statements' head (over NONE each column's own), and INPUT
# stores the blob's letters.
BLOBS = [
    ("NONE", "NONE", "UTF8", "WIN1251", None),
    ("", "", "UTF8", "WIN1251", None),
    ("UTF8", "UTF8", "WIN1251", "WIN1251", None),
    ("UTF8", "WIN1251", "UTF8", "UTF8", None),
    ("WIN1251", "UTF8", "UTF8", "WIN1251", None),
    ("WIN1251", "WIN1251", "WIN1251", "WIN1251", "UTF8"),
    ("UTF8", "UTF8", "UTF8", "WIN1251", "WIN1251"),
]
BLOB_TEXT = "Клейстер и мел ёж"
PYTHON_SETS = {"UTF8": "utf-8", "WIN1251": "cp1251"}


def blob_side_files(top):
    folder = os.path.join(top, "blobs")
    os.mkdir(folder)
    for n, (writer, reader, db_set, blob_set, head) in enumerate(BLOBS):
        k = (f"a {blob_set} blob in a {db_set} database, OUTPUT over {writer or 'no NAMES'}"
             + (f" appending to a file of SET NAMES {head}" if head else "") + f", INPUT over {reader or 'no NAMES'}")
        db = os.path.join(folder, f"b{n}.fdb")
        r = run(ISQL + ["-ch", "UTF8"], input=(
            f"CREATE DATABASE '{db}' DEFAULT CHARACTER SET {db_set};\n"
            f"CREATE TABLE SRC (ID INTEGER, S VARCHAR(20), B BLOB SUB_TYPE TEXT CHARACTER SET {blob_set});\n"
            f"CREATE TABLE COPY2 (ID INTEGER, S VARCHAR(20), B BLOB SUB_TYPE TEXT CHARACTER SET {blob_set});\n"
            f"INSERT INTO SRC VALUES (1, 'Клей', '{BLOB_TEXT}');\nCOMMIT;\n").encode())
        check(k + ": database", r.returncode == 0 and not r.stderr, r.stderr)
        out = os.path.join(folder, f"b{n}.sql")
        if head:
            with open(out, "wb") as f:
                f.write(f"SET NAMES {head};\r\n\r\n".encode())
        errors = tarnwick(folder, f"w{n}.sql", f"OUTPUT 'b{n}.sql' AS INSERT INTO COPY2;\nSELECT ID, S, B FROM SRC;\n",
                          "utf-8", db, writer)
        errors += tarnwick(folder, f"r{n}.sql", f"INPUT 'b{n}.sql';\n", "utf-8", db, reader)
        check(k + ": the scripts run", not errors, errors)
        with open(out, "rb") as f:
            names = re.match(rb"SET NAMES (\w+);", f.read(40))
        with open(os.path.join(folder, f"b{n}.lob"), "rb") as f:
            lob = f.read()
        file_set = names.group(1).decode() if names else "?"
        lob_set = PYTHON_SETS.get(blob_set if file_set == "NONE" else file_set)
        check(k + ": the .lob is in the set of the statements' head",
              lob_set and lob.decode(lob_set, "replace") == BLOB_TEXT, (file_set, lob))
        got, err = rows(db, "COPY2")
        check(k + ": INPUT stores the blob's letters", got == [f"1|Клей|{BLOB_TEXT}"], (got, err))


# INSERTEX lengths: connection, column, value, what the column holds
LENGTHS = [
    ("", "VARCHAR(8)", "Клейстер", "Клейстер"),
    ("NONE", "VARCHAR(8)", "Клейстер", "Клейстер"),
    ("NONE", "VARCHAR(5)", "Мел", "Мел"),
    ("NONE", "VARCHAR(4)", "Клейстер", "Клей"),
    ("NONE", "VARCHAR(4) CHARACTER SET WIN1251", "Клейстер", "Клей"),
    ("UTF8", "VARCHAR(4)", "Клейстер", "Клей"),
    ("WIN1251", "VARCHAR(4)", "Клейстер", "Клей"),
    ("WIN1251", "VARCHAR(8)", "Клейстер", "Клейстер"),
]


def lengths(top):
    folder = os.path.join(top, "lengths")
    os.mkdir(folder)
    for n, (names, column, value, want) in enumerate(LENGTHS):
        db = os.path.join(folder, f"l{n}.fdb")
        run(ISQL + ["-ch", "UTF8"], input=(f"CREATE DATABASE '{db}' DEFAULT CHARACTER SET UTF8;\n"
                                           f"CREATE TABLE T (ID INTEGER, S {column}, B BLOB SUB_TYPE TEXT);\n"
                                           "COMMIT;\n").encode())
        with open(os.path.join(folder, f"l{n}.csv"), "w", encoding="utf-8") as f:
            f.write(f"1;{value}\n")
        errors = tarnwick(folder, f"l{n}.sql", f"INSERTEX INTO T (ID, S) FROM CSV 'l{n}.csv' DELIMITER ';';\n",
                          "utf-8", db, names)
        got, _ = rows(db, "T")
        check(f"INSERTEX over {names or 'no NAMES'}: '{value}' into {column} holds '{want}'",
              got == [f"1|{want}|"] and not errors, (got, errors))


def main():
    with tempfile.TemporaryDirectory(prefix="tw_round_trip_") as top:
        for case in (round_trips, other_set, blob_side_files, lengths):
            try:
                case(top)
            except Exception as e:   # a broken case is a failed case
                check(case.__name__, False, repr(e))
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
