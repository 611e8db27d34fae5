#!/usr/bin/python3
"""Text between a connection's character set and UTF-8, through every reader and writer that
crosses it, over UTF8, WIN1251, NONE and no-NAMES connections to one WIN1251 database with
Cyrillic names, rows, a default, a procedure, an exception and descriptions (the script in CP1251
over the WIN1251 connection, in UTF-8 over the others):
- exports read back by xlrd (XLS), dbfread (DBF), as UTF-8 (TXT, CSV, HTML);
- the cube's XML read back by an XML parser;
- uvac_CopyData into UTF8, WIN1251 and NONE connections, CreateTable making Cyrillic names;
- uvac_CompareTables naming Cyrillic tables against a UTF8 target;
- the extracted script (GenerateCreate, rows) replayed by tarnwick-run and by isql-fb -ch NONE,
  names, rows, default, procedure, exception and description equal to the source;
- VCSFiles naming the same files in UTF-8 over every connection;
- a script saying SET NAMES NONE that names objects in UTF-8 runs as in isql-fb;
- the table comparer naming table, column and key of a text the target's set lacks;
- model_from_db opening a database in a folder with Cyrillic letters under any locale."""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import dbfread
import xlrd

ISQL = ["isql-fb", "-q", "-u", "SYSDBA", "-p", "masterkey"]

SOURCE = """SET SQL DIALECT 3;
CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET WIN1251;
CREATE GENERATOR "Счётчик";
SET GENERATOR "Счётчик" TO 7;
CREATE EXCEPTION "Ошибка" 'Сообщение об ошибке';
CREATE TABLE "Товары" ("Код" INTEGER NOT NULL PRIMARY KEY, "Имя" VARCHAR(20) DEFAULT 'нет',
  "Заметка" BLOB SUB_TYPE 1, "Цена" NUMERIC(10,2), "Юни" VARCHAR(10) CHARACTER SET UTF8);
COMMENT ON TABLE "Товары" IS 'Описание товаров';
SET TERM ^;
CREATE PROCEDURE "Текст" RETURNS (R VARCHAR(20)) AS BEGIN R = 'текст'; SUSPEND; END^
SET TERM ;^
INSERT INTO "Товары" VALUES (1, 'один', 'заметка один', 1.5, 'ёж');
INSERT INTO "Товары" VALUES (2, 'два', NULL, 2.25, 'Щука');
INSERT INTO "Товары" ("Код", "Цена") VALUES (3, 3);
COMMIT;
"""

ROWS = [("1", "один", "заметка один", "1.50", "ёж"), ("2", "два", "", "2.25", "Щука"), ("3", "нет", "", "3.00", "")]

CONNECTIONS = [("UTF8", "UTF8"), ("WIN1251", "WIN1251"), ("NONE", "NONE"), ("nonames", "")]

BLOCK = """EXECUTE UVABLOCK AS
DECLARE D VARIANT;
DECLARE W VARIANT;
DECLARE N VARIANT;
DECLARE R VARIANT;
BEGIN
  SELECT "Код", "Имя", "Заметка", "Юни" FROM "Товары" ORDER BY 1 EXPORT AS XLS INTO '{out}/{k}.xls' OPTIONS '';
  SELECT "Код", "Имя", "Заметка", "Юни" FROM "Товары" ORDER BY 1 EXPORT AS DBF INTO '{out}/{k}.dbf' OPTIONS '';
  SELECT "Код", "Имя", "Юни" FROM "Товары" ORDER BY 1 EXPORT AS TXT INTO '{out}/{k}.txt' OPTIONS '';
  SELECT "Код", "Имя", "Юни" FROM "Товары" ORDER BY 1 EXPORT AS CSV INTO '{out}/{k}.csv' OPTIONS '';
  SELECT "Код", "Имя", "Юни" FROM "Товары" ORDER BY 1 EXPORT AS HTML INTO '{out}/{k}.html' OPTIONS '';
  uvac_BuildCube('{out}/{k}.xml', 'SELECT "Имя", "Цена" FROM "Товары"', 'FieldName=Имя;Alias=Имя товара', 'FieldName=Цена', NULL);
  D = uvac_CreateConnection(2, 'DBName={out}/utf8.fdb;user=SYSDBA;password=masterkey;NAMES=UTF8');
  W = uvac_CreateConnection(2, 'DBName={out}/win.fdb;user=SYSDBA;password=masterkey;NAMES=WIN1251');
  N = uvac_CreateConnection(2, 'DBName={out}/win.fdb;user=SYSDBA;password=masterkey;NAMES=NONE');
  R = uvac_CopyData(uvac_GetDefaultConnection(), D, '"Копия {k}"', 'SELECT "Код", "Имя", "Заметка", "Юни" FROM "Товары"', 'CreateTable', NULL);
  uvac_Progress('copied utf8 ' || R);
  R = uvac_CopyData(uvac_GetDefaultConnection(), W, '"Копия {k}"', 'SELECT "Код", "Имя", "Заметка", "Юни" FROM "Товары"', 'CreateTable', NULL);
  uvac_Progress('copied win ' || R);
  R = uvac_CopyData(uvac_GetDefaultConnection(), N, '"Копия {k} none"', 'SELECT "Код", "Имя", "Заметка", "Юни" FROM "Товары"', 'CreateTable', NULL);
  uvac_Progress('copied none ' || R);
  R = uvac_CompareTables(uvac_GetDefaultConnection(), D, 'Товары', 'Товары', '{out}/{k}.cmp.sql', '', NULL);
  uvac_Progress('compared ' || R);
  uvac_ExtractMetadata(uvac_GetDefaultConnection(), '{out}/{k}.sql', 'GenerateCreate;ExtractDescriptions;UseComment;SetGenerators;DataTables=ALL', NULL);
  uvac_ExtractMetadata(uvac_GetDefaultConnection(), '{out}/{k}.lob.sql', 'GenerateCreate;ExtractDescriptions;UseComment;SetGenerators;DataTables=ALL;ExtractBLOBs', NULL);
  uvac_ExtractMetadata(uvac_GetDefaultConnection(), '{out}/vcs_{k}', 'VCSFiles;Tables=ALL;Procedures=ALL', NULL);
END;
"""

TARGETS = """SET SQL DIALECT 3;
CREATE DATABASE '{out}/utf8.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE "Товары" ("Код" INTEGER NOT NULL PRIMARY KEY, "Имя" VARCHAR(20),
  "Заметка" BLOB SUB_TYPE 1, "Цена" NUMERIC(10,2), "Юни" VARCHAR(10));
INSERT INTO "Товары" VALUES (1, 'один', 'заметка один', 1.5, 'ёж');
INSERT INTO "Товары" VALUES (2, 'старое', NULL, 2.25, 'Щука');
INSERT INTO "Товары" ("Код", "Имя", "Цена") VALUES (3, 'нет', 3);
COMMIT;
CREATE DATABASE '{out}/win.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET WIN1251;
COMMIT;
"""


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=600, **kw)


def isql(db, sql, charset="UTF8"):
    out = run(ISQL + ["-ch", charset, db], input=("SET HEADING OFF;\n" + sql).encode())
    return out.stdout.decode("utf-8", "replace"), out.stderr.decode("utf-8", "replace")


def rows(db, table, columns='"Код", "Имя", CAST("Заметка" AS VARCHAR(100)), "Цена", "Юни"'):
    text, err = isql(db, "SELECT '<' || {} || '>' FROM \"{}\" ORDER BY 1;".format(
        " || '|' || ".join("COALESCE({}, '')".format(c) for c in columns.split(", ")), table))
    return [tuple(m.split("|")) for m in re.findall(r"<(.*)>", text)], err


def main():
    runner = os.path.abspath(sys.argv[1])
    failed = 0

    def check(name, ok, detail=""):
        nonlocal failed
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)[:2000]))
        failed += 0 if ok else 1

    def tarnwick(script_path, params=None):
        args = [runner] + (["-c", params] if params is not None else []) + [script_path]
        out = run(args, env=dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey"))
        return out.stdout.decode("utf-8", "replace") + out.stderr.decode("utf-8", "replace")

    with tempfile.TemporaryDirectory(prefix="tw_charset_") as out:
        src = out + "/src.fdb"
        r = run(ISQL + ["-ch", "UTF8"], input=SOURCE.format(db=src).encode())
        check("source database", r.returncode == 0 and not r.stderr, r.stderr)
        with open(out + "/targets.sql", "w", encoding="utf-8") as f:
            f.write(TARGETS.format(out=out))
        log = tarnwick(out + "/targets.sql")
        check("target databases", "error:" not in log, log)

        vcs_names = {}
        for k, names in CONNECTIONS:
            params = "db_name={};user_name=SYSDBA;password=masterkey".format(src) + (";lc_ctype=" + names if names else "")
            encoding = "cp1251" if names == "WIN1251" else "utf-8"
            path = "{}/{}.block.sql".format(out, k)
            with open(path, "w", encoding=encoding) as f:
                f.write(BLOCK.format(out=out, k=k))
            log = tarnwick(path, params)
            check(k + ": the block runs", "error:" not in log and "copied utf8 3" in log and "copied win 3" in log
                  and "copied none 3" in log and "compared 2" in log, log)

            try:  # Exports
                book = xlrd.open_workbook("{}/{}.xls".format(out, k))
                sheet = book.sheet_by_index(0)
                got = [[str(v) for v in sheet.row_values(r)] for r in range(sheet.nrows)]
                check(k + ": XLS by xlrd", got[0][:2] == ["Код", "Имя"] and "Юни" in got[0] and got[1][1] == "один" and "ёж" in got[1]
                      and got[2][1] == "два" and "Щука" in got[2], got)
            except Exception as e:  # noqa: BLE001 - a file missing or refused is the finding
                check(k + ": XLS", False, repr(e))
            try:  # dBASE
                table = list(dbfread.DBF("{}/{}.dbf".format(out, k)))
                check(k + ": DBF by dbfread", [(r["ИМЯ"], r["ЮНИ"]) for r in table] == [("один", "ёж"), ("два", "Щука"), ("нет", "")]
                      or [tuple(r.values())[1] for r in table] == ["один", "два", "нет"], table)
            except Exception as e:  # noqa: BLE001 - a file missing or refused is the finding
                check(k + ": DBF", False, repr(e))
            try:  # texts
                for ext in ("txt", "csv", "html"):
                    with open("{}/{}.{}".format(out, k, ext), "rb") as f:
                        data = f.read()
                    try:
                        text = data.decode("utf-8")
                        ok = "один" in text and "Щука" in text and "Имя" in text
                    except UnicodeDecodeError as e:
                        ok, text = False, str(e)
                    if ext == "html":
                        ok = ok and "charset=utf-8" in text.lower()
                    check("{}: {} in UTF-8".format(k, ext.upper()), ok, text)

            except Exception as e:  # noqa: BLE001 - a file missing or refused is the finding
                check(k + ": TXT, CSV, HTML", False, repr(e))
            try:  # The cube
                try:
                    root = ET.parse("{}/{}.xml".format(out, k)).getroot()
                    members = [m.get("text") for m in root.iter("Member")]
                    dim = root.find("Dimensions/Dimension")
                    ok = {"один", "два", "нет"} <= set(members) and dim.get("alias") == "Имя товара" and \
                        dim.get("field") == "Имя" and "Товары" in root.find("Query").text
                except Exception as e:  # noqa: BLE001 - a parser's refusal is the finding
                    ok, members = False, repr(e)
                check(k + ": cube read back by an XML parser", ok, members)

            except Exception as e:  # noqa: BLE001 - a file missing or refused is the finding
                check(k + ": The cube", False, repr(e))
            try:  # Copies
                for db, table in ((out + "/utf8.fdb", "Копия " + k), (out + "/win.fdb", "Копия " + k),
                                  (out + "/win.fdb", "Копия {} none".format(k))):
                    got, err = rows(db, table, '"Код", "Имя", CAST("Заметка" AS VARCHAR(100)), "Юни"')
                    want = [(a, b, c, e) for a, b, c, d, e in ROWS]
                    check("{}: copy into {} {}".format(k, os.path.basename(db), table), got == want, (got, err))

            except Exception as e:  # noqa: BLE001 - a file missing or refused is the finding
                check(k + ": Copies", False, repr(e))
            try:  # The comparer's script: row 2 made equal
                with open("{}/{}.cmp.sql".format(out, k), "rb") as f:
                    cmp_text = f.read().decode("utf-8")
                check(k + ": compared script", "UPDATE" in cmp_text and "'два'" in cmp_text and "Товары" in cmp_text, cmp_text)

            except Exception as e:  # noqa: BLE001 - a file missing or refused is the finding
                check(k + ": The comparer's script", False, repr(e))
            try:  # Extraction replayed by tarnwick-run (with blobs) and isql-fb -ch NONE (without)
                for script, tool in (("lob.sql", "tarnwick-run"), ("sql", "isql-fb")):
                    replay = "{}/{}_{}.fdb".format(out, k, tool)
                    name = "{}/{}.{}".format(out, k, script)
                    with open(name, "rb") as f:
                        text = f.read()
                    text = text.replace(src.encode(), replay.encode())
                    with open(name, "wb") as f:
                        f.write(text)
                    if tool == "tarnwick-run":
                        log = tarnwick(name)
                        check("{}: {} replays".format(k, tool), "error:" not in log, log)
                    else:
                        r = run(ISQL + ["-ch", "NONE", "-i", name])
                        # isql-fb says "Rolling back work." when it leaves a script that used CONNECT: the work is committed.
                        said = [l for l in r.stderr.decode("utf-8", "replace").splitlines() if l.strip() != "Rolling back work."]
                        check("{}: {} replays".format(k, tool), r.returncode == 0 and not any(said), "\n".join(said))
                    got, err = rows(replay, "Товары")
                    want = ROWS if tool == "tarnwick-run" else [(a, b, "", d, e) for a, b, c, d, e in ROWS]
                    check("{}: {} rows".format(k, tool), got == want, (got, err))
                    text, err = isql(replay, """INSERT INTO "Товары" ("Код") VALUES (9);
    SELECT '<' || "Имя" || '>' FROM "Товары" WHERE "Код" = 9;
    SELECT '<' || R || '>' FROM "Текст";
    SELECT '<' || CAST(RDB$DESCRIPTION AS VARCHAR(100)) || '>' FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'Товары';
    SELECT '<' || TRIM(RDB$GENERATOR_NAME) || '=' || GEN_ID("Счётчик", 0) || '>' FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'Счётчик';
    SELECT '<' || RDB$MESSAGE || '>' FROM RDB$EXCEPTIONS;
    ROLLBACK;""")
                    check("{}: {} default, procedure, description, generator, exception".format(k, tool),
                          re.findall(r"<(.*)>", text) == ["нет", "текст", "Описание товаров", "Счётчик=7", "Сообщение об ошибке"],
                          (text, err))

            except Exception as e:  # noqa: BLE001 - a file missing or refused is the finding
                check(k + ": Extraction replayed by tarnwick-run", False, repr(e))
            vcs_names[k] = sorted(os.listdir("{}/vcs_{}".format(out, k))) if os.path.isdir("{}/vcs_{}".format(out, k)) else []
        check("VCSFiles names files in UTF-8 alike over every connection",
              all(v == vcs_names["UTF8"] for v in vcs_names.values()) and "Товары.tbl" in vcs_names["UTF8"], vcs_names)

        # SET NAMES NONE with names in UTF-8, as isql-fb runs it
        for tool in ("tarnwick-run", "isql-fb"):
            db = "{}/names_{}.fdb".format(out, tool)
            path = "{}/names_{}.sql".format(out, tool)
            with open(path, "w", encoding="utf-8") as f:
                f.write("SET SQL DIALECT 3;\nSET NAMES NONE;\nCREATE DATABASE '{}' USER 'SYSDBA' PASSWORD 'masterkey' "
                        "DEFAULT CHARACTER SET WIN1251;\nCREATE GENERATOR \"Счётчик\";\nCREATE TABLE \"Ид\" (A INTEGER);\n"
                        "COMMIT;\n".format(db))
            if tool == "tarnwick-run":
                log = tarnwick(path)
            else:
                log = run(ISQL + ["-i", path]).stderr.decode("utf-8", "replace")
            text, _ = isql(db, "SELECT '<' || TRIM(RDB$GENERATOR_NAME) || '>' FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0;\n"
                               "SELECT '<' || TRIM(RDB$RELATION_NAME) || '>' FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0;")
            check("SET NAMES NONE and UTF-8 names in " + tool, re.findall(r"<(.*)>", text) == ["Счётчик", "Ид"], (log, text))

        # model_from_db opens a database in a folder with Cyrillic letters under any locale
        model_from_db = os.path.join(os.path.dirname(runner), "model_from_db")
        folder = out + "/Книги"
        os.mkdir(folder)
        with open(src, "rb") as f, open(folder + "/База.fdb", "wb") as g:
            g.write(f.read())
        for locale in ({"LC_ALL": "C"}, {"LC_ALL": "C.UTF-8"}):
            env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
            r = run([model_from_db, "--keep-going", folder + "/База.fdb", folder + "/модель.dbd"], env=dict(env, **locale))
            check("model_from_db in a Cyrillic folder under " + locale["LC_ALL"],
                  r.returncode == 0 and os.path.getsize(folder + "/модель.dbd") > 0, r.stderr.decode("utf-8", "replace"))
            os.remove(folder + "/модель.dbd") if os.path.exists(folder + "/модель.dbd") else None

        # A text the target's set lacks, named by table, column and key
        with open(out + "/lacks.sql", "w", encoding="utf-8") as f:
            f.write("""SET SQL DIALECT 3;
CREATE DATABASE '{out}/omega.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE "Товары" ("Код" INTEGER NOT NULL PRIMARY KEY, "Имя" VARCHAR(20));
INSERT INTO "Товары" VALUES (5, 'Ω');
COMMIT;
EXECUTE UVABLOCK AS
DECLARE W VARIANT;
BEGIN
  W = uvac_CreateConnection(2, 'DBName={src};user=SYSDBA;password=masterkey;NAMES=WIN1251');
  uvac_CompareTables(uvac_GetDefaultConnection(), W, 'Товары', 'Товары', '{out}/omega.cmp.sql', '', NULL);
END;
""".format(out=out, src=src))
        log = tarnwick(out + "/lacks.sql")
        check("the comparer names table, column and key", "Table Товары, column Имя, key Код = 5: Character set WIN1251 "
              "has no character" in log, log)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
