#!/usr/bin/python3
"""Texts of a WIN1251 database over NONE, no-NAMES and WIN1251 connections, through tarnwick-run:
- block variables: a column's value shown, compared with a literal, measured, upper-cased and
  written to a file is text, and a variable bound as a parameter (SET, WHERE, INSERT) stores and
  finds the same text;
- the OUTPUT file's text lines are UTF-8, its INSERT statements name their set and run back in it;
- the host's callbacks (statement texts, errors, progress) are UTF-8.
The script is in UTF-8 over NONE and no NAMES, in CP1251 over WIN1251."""
import os
import re
import subprocess
import sys
import tempfile

ISQL = ["isql-fb", "-q", "-u", "SYSDBA", "-p", "masterkey"]

SOURCE = """CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET WIN1251;
CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20), NOTE BLOB SUB_TYPE 1, U VARCHAR(10) CHARACTER SET UTF8);
INSERT INTO T VALUES (1, 'один', 'заметка', 'ёж');
COMMIT;
"""

SCRIPT = """EXECUTE UVABLOCK AS
DECLARE V VARIANT;
DECLARE B VARIANT;
DECLARE W VARIANT;
DECLARE N VARIANT;
DECLARE C VARIANT;
BEGIN
  SELECT NAME, NOTE, U FROM T WHERE ID = 1 INTO :V, :B, :W;
  uvac_Progress('shown <' || V || '|' || B || '|' || W || '>');
  IF (V = 'один') THEN uvac_Progress('equal');
  uvac_Progress('length ' || uvac_Length(V) || ' ' || uvac_Length(B));
  uvac_Progress('upper <' || uvac_AnsiUpperCase(V) || '>');
  uvac_SaveToFile('{out}/{k}.v.txt', V, 0);
  SELECT COUNT(*) FROM T WHERE NAME = :V INTO :C;
  uvac_Progress('found ' || C);
  N = 'два';
  INSERT INTO T (ID, NAME, NOTE, U) VALUES (2, :N, :N, :N);
  B = 'найдено';
  UPDATE T SET NOTE = :B WHERE NAME = :N;
END;
OUTPUT '{out}/{k}.out.txt' DELIMITER ';' FIELDNAMES;
SELECT ID, NAME AS "Имя", U FROM T ORDER BY ID;
OUTPUT '{out}/{k}.out.sql' ASINSERT INTO T2;
SELECT ID, NAME, U FROM T ORDER BY ID;
OUTPUT;
INSERT INTO "Нет" VALUES ('ошибка');
"""

CONNECTIONS = [("NONE", "NONE"), ("nonames", ""), ("WIN1251", "WIN1251")]


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=600, **kw)


def isql(db, sql):
    out = run(ISQL + ["-ch", "UTF8", db], input=("SET HEADING OFF;\n" + sql).encode())
    return out.stdout.decode("utf-8", "replace"), out.stderr.decode("utf-8", "replace")


def utf8(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


def main():
    runner = os.path.abspath(sys.argv[1])
    failed = 0

    def check(name, ok, detail=""):
        nonlocal failed
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)[:2000]))
        failed += 0 if ok else 1

    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    with tempfile.TemporaryDirectory(prefix="tw_texts_") as out:
        for k, names in CONNECTIONS:
            db = "{}/{}.fdb".format(out, k)
            r = run(ISQL + ["-ch", "UTF8"], input=SOURCE.format(db=db).encode())
            check(k + ": database", r.returncode == 0 and not r.stderr, r.stderr)
            run(ISQL + ["-ch", "UTF8", db], input=b"CREATE TABLE T2 (ID INTEGER, NAME VARCHAR(20), U VARCHAR(10) CHARACTER SET UTF8);\nCOMMIT;\n")
            path = "{}/{}.sql".format(out, k)
            with open(path, "w", encoding="cp1251" if names == "WIN1251" else "utf-8") as f:
                f.write(SCRIPT.format(out=out, k=k))
            params = "db_name={};user_name=SYSDBA;password=masterkey".format(db) + (";lc_ctype=" + names if names else "")
            r = run([runner, "-c", params, path], env=env)
            lines = r.stderr.split(b"\n")
            bad = [l for l in lines if utf8(l) is None]
            check(k + ": every callback line is UTF-8", not bad, bad)
            log = r.stderr.decode("utf-8", "replace")
            errors = [l for l in log.splitlines() if l.startswith("error:")]

            # Block variables
            check(k + ": a variable shows its text", "progress: shown <один|заметка|ёж>" in log, log)
            check(k + ": a variable equals the literal", "progress: equal" in log, log)
            # A block's texts are UTF-8 inside whatever set its script is written in.
            check(k + ": functions take the text", "progress: length 4 7" in log and
                  "progress: upper <ОДИН>" in log, log)
            check(k + ": a bound variable finds its row", "progress: found 1" in log, log)
            with open("{}/{}.v.txt".format(out, k), "rb") as f:
                data = f.read()
            check(k + ": a variable written to a file in UTF-8", data == "один".encode("utf-8"), data)
            text, err = isql(db, "SELECT '<' || ID || '|' || NAME || '|' || CAST(NOTE AS VARCHAR(20)) || '|' || U || '>' "
                                 "FROM T ORDER BY ID;")
            check(k + ": bound variables store their text", re.findall(r"<(.*)>", text) == ["1|один|заметка|ёж", "2|два|найдено|два"],
                  (text, err))

            # The OUTPUT file
            with open("{}/{}.out.txt".format(out, k), "rb") as f:
                data = f.read()
            check(k + ": OUTPUT text lines in UTF-8", utf8(data) == "ID;Имя;U\r\n1;один;ёж\r\n2;два;два\r\n", data)
            with open("{}/{}.out.sql".format(out, k), "rb") as f:
                data = f.read()
            # The statements keep the connection's texts and name its set (NONE: each column's own).
            file_set = names or "NONE"
            check(k + ": OUTPUT statements say their set", data.startswith("SET NAMES {};".format(file_set).encode()) and
                  "'один'".encode("cp1251") in data and "'ёж'".encode("cp1251" if names == "WIN1251" else "utf-8") in data, data)
            replay = "{}/{}.replay.sql".format(out, k)
            with open(replay, "wb") as f:
                f.write(data)
            r = run(ISQL + ["-ch", file_set, "-i", replay, db])
            text, err = isql(db, "SELECT '<' || ID || '|' || NAME || '|' || U || '>' FROM T2 ORDER BY ID;")
            check(k + ": OUTPUT statements run back by isql-fb -ch of that set", r.returncode == 0 and
                  re.findall(r"<(.*)>", text) == ["1|один|ёж", "2|два|два"], (r.stderr, text, err))

            # Callbacks
            check(k + ": statement texts reach the host in UTF-8",
                  "after: ok | SELECT ID, NAME AS \"Имя\", U FROM T ORDER BY ID" in log, log)
            check(k + ": the error reaches the host in UTF-8",
                  len(errors) == 1 and "Нет" in errors[0] and "ошибка" in errors[0], errors)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
