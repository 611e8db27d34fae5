#!/usr/bin/python3
"""uvac_ExtractMetadata's options as users write them, run by tarnwick-run, judged by isql-fb:
- every object list (Domains ... DataTables) in lower or mixed case with blanks around the items
  extracts the same script as the upper-case lists, and that script holds exactly the listed
  objects; a name in double quotes keeps its case;
- TrimStrings writes CHAR and VARCHAR values without their trailing blanks (without it they are
  kept), and isql-fb replays both scripts into the values expected;
- Cyrillic names of a UTF-8 block find the objects of a WIN1251 connection: the lists, uvac_GetObjectScript
  and uvac_GetViewRecreateScript."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testdata"))
from isql_checks import ENV, Checks, create_db, isql  # noqa: E402

checks = Checks()
check = checks.check


SCHEMA = """CREATE DOMAIN D_NAME VARCHAR(20);
CREATE DOMAIN D_OTHER INTEGER;
CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME D_NAME, C CHAR(10), V VARCHAR(20));
CREATE TABLE DETAIL (ID INTEGER NOT NULL PRIMARY KEY, T1_ID INTEGER REFERENCES T1, CHECK (ID > 0));
CREATE INDEX DETAIL_T1 ON DETAIL (T1_ID);
CREATE TABLE OTHER_T (X D_OTHER);
CREATE TABLE "Order" (K INTEGER);
CREATE VIEW V1 AS SELECT ID FROM T1;
CREATE VIEW V_OTHER AS SELECT X FROM OTHER_T;
CREATE GENERATOR G1;
CREATE GENERATOR G_OTHER;
CREATE EXCEPTION E1 'one';
CREATE EXCEPTION E_OTHER 'other';
DECLARE EXTERNAL FUNCTION ABS_UDF DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION OTHER_UDF DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';
CREATE ROLE R1;
CREATE ROLE R_OTHER;
SET TERM ^ ;
CREATE TRIGGER T1_BI FOR T1 BEFORE INSERT AS BEGIN NEW.NAME = COALESCE(NEW.NAME, 'x'); END^
CREATE TRIGGER OTHER_BI FOR OTHER_T BEFORE INSERT AS BEGIN NEW.X = 1; END^
CREATE PROCEDURE P1 RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END^
CREATE PROCEDURE P_OTHER RETURNS (N INTEGER) AS BEGIN N = 2; SUSPEND; END^
SET TERM ; ^
INSERT INTO T1 VALUES (1, 'a', 'ab', 'it''s ');
INSERT INTO T1 VALUES (2, 'b', '  ', 'x  y   ');
INSERT INTO T1 VALUES (3, 'c', NULL, '');
INSERT INTO DETAIL VALUES (5, 1);
INSERT INTO OTHER_T VALUES (9);
INSERT INTO "Order" VALUES (7);
COMMIT;
"""

UPPER = ("DDLOnly;Domains=D_NAME;Tables=T1,DETAIL;Views=V1;Triggers=T1_BI;Procedures=P1;Generators=G1;"
         "Exceptions=E1;UDFs=ABS_UDF;Roles=R1;DataTables=T1,DETAIL")
LOWER = ("DDLOnly;domains=d_name;Tables= t1 , Detail ;views=v1;Triggers=t1_bi ;Procedures= p1;generators=g1;"
         "Exceptions=e1;UDFs=Abs_Udf;Roles=r1;DataTables=t1 detail")
LISTED = ["CREATE DOMAIN D_NAME", "CREATE TABLE T1 ", "CREATE TABLE DETAIL ", "CREATE VIEW V1(",
          "CREATE TRIGGER T1_BI ", "ALTER PROCEDURE P1\r\n", "CREATE GENERATOR G1", "CREATE EXCEPTION E1 ",
          "DECLARE EXTERNAL FUNCTION ABS_UDF", "CREATE ROLE R1", "INSERT INTO T1 ", "INSERT INTO DETAIL ",
          "REFERENCES T1", "CHECK (ID > 0)", "CREATE INDEX DETAIL_T1"]
NOT_LISTED = ["D_OTHER", "OTHER_T", "V_OTHER", "G_OTHER", "E_OTHER", "OTHER_UDF", "R_OTHER", "OTHER_BI",
              "P_OTHER", '"Order"']








def extract(runner, folder, db, name, options):
    """The script that uvac_ExtractMetadata writes with these options (a block string: quotes doubled)."""
    script = os.path.join(folder, name + ".sql")
    block = (f"EXECUTE UVABLOCK AS\nDECLARE S VARIANT;\nBEGIN\n"
             f"  S = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey');\n"
             f"  uvac_ExtractMetadata(S, '{script}', '{options.replace(chr(39), chr(39) * 2)}', '');\nEND;\n")
    path = os.path.join(folder, name + "_block.sql")
    with open(path, "w") as f:
        f.write(block)
    p = subprocess.run([runner, path], capture_output=True, text=True, timeout=300, env=ENV)
    if p.returncode != 0:
        raise SystemExit("extraction failed:\n" + (p.stdout + p.stderr)[-3000:])
    with open(script, encoding="utf-8", newline="") as f:
        return script, f.read()


def cyrillic_names(runner, folder):
    """A UTF-8 block names the objects of a database it reads over WIN1251."""
    db = os.path.join(folder, "cyr.fdb")
    create_db(db)
    isql(db, 'CREATE TABLE "Клиент" (ID INTEGER NOT NULL, "Имя" VARCHAR(10) CHARACTER SET WIN1251);\n'
             'CREATE VIEW "Вид" AS SELECT ID FROM "Клиент";\n'
             'INSERT INTO "Клиент" VALUES (1, \'Аня\');\nCOMMIT;\n', extra=["-ch", "UTF8"])
    script = os.path.join(folder, "cyr.sql")
    results = os.path.join(folder, "cyr_results.txt")
    block = (f"EXECUTE UVABLOCK AS\nDECLARE S VARIANT;\nBEGIN\n"
             f"  S = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey;NAMES=WIN1251');\n"
             f"  uvac_ExtractMetadata(S, '{script}', 'DDLOnly;Tables=\"Клиент\";DataTables=\"Клиент\";Views=NONE;"
             f"Procedures=NONE;Triggers=NONE', '');\n"
             f"  uvac_SaveToFile('{results}', uvac_GetObjectScript(S, 'Клиент', 2, '') || '|' ||\n"
             f"    uvac_GetViewRecreateScript(S, 'Вид', '', NULL), 0);\nEND;\n")
    path = os.path.join(folder, "cyr_block.sql")
    with open(path, "w", encoding="utf-8") as f:
        f.write(block)
    p = subprocess.run([runner, path], capture_output=True, text=True, timeout=300, env=ENV)
    check("the block over a WIN1251 connection runs", p.returncode == 0, (p.stdout + p.stderr)[-2000:])
    text = open(script, encoding="cp1251").read() if os.path.exists(script) else ""
    check("a Cyrillic name in Tables and DataTables selects the table and its rows",
          'CREATE TABLE "Клиент"' in text and "INSERT INTO \"Клиент\" (ID, \"Имя\") VALUES (1, 'Аня');" in text, text)
    # The scripts come back to the block as its texts, UTF-8, whatever the connection reads in.
    got = open(results, encoding="utf-8").read() if os.path.exists(results) else ""
    one, _, recreate = got.partition("|")
    check("uvac_GetObjectScript finds a Cyrillic name", 'CREATE TABLE "Клиент"' in one, got)
    check("uvac_GetViewRecreateScript finds a Cyrillic name", 'DROP VIEW "Вид";' in recreate
          and 'CREATE VIEW "Вид"' in recreate, got)


def rows(db):
    out = isql(db, "SET LIST ON;\nSELECT ID, '[' || C || ']' AS C, '[' || V || ']' AS V FROM T1 ORDER BY ID;\n")
    return [l.split(None, 1)[1] if len(l.split(None, 1)) > 1 else "" for l in out.splitlines() if l.strip()]


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="tw_extract_options_") as folder:
        db = os.path.join(folder, "src.fdb")
        create_db(db)
        isql(db, SCHEMA)

        _, upper = extract(runner, folder, db, "upper", UPPER)
        _, lower = extract(runner, folder, db, "lower", LOWER)
        missing = [t for t in LISTED if t not in upper]
        present = [t for t in NOT_LISTED if t in upper]
        check("upper-case lists: the listed objects and rows, nothing else", not missing and not present,
              f"missing {missing}, present {present}\n{upper}")
        check("lower- and mixed-case lists with blanks extract the same script", lower == upper,
              f"{len(lower)} / {len(upper)} bytes\n{lower[:1500]}")
        _, quoted = extract(runner, folder, db, "quoted", 'DDLOnly;Tables="Order", t1;DataTables="Order"')
        check("a quoted name keeps its case beside an upper-cased one",
              'CREATE TABLE "Order"' in quoted and "CREATE TABLE T1 " in quoted
              and 'INSERT INTO "Order" (K) VALUES (7);' in quoted, quoted)

        # The server pads a CHAR again when it stores it: only the VARCHAR values differ after a replay.
        want_kept = ["1", "[ab        ]", "[it's ]", "2", "[          ]", "[x  y   ]", "3", "<null>", "[]"]
        want_trimmed = ["1", "[ab        ]", "[it's]", "2", "[          ]", "[x  y]", "3", "<null>", "[]"]
        only_t1 = ("Domains=D_NAME;Tables=T1;DataTables=T1;Views=NONE;Triggers=NONE;Procedures=NONE;Generators=NONE;"
                   "Exceptions=NONE;UDFs=NONE;Roles=NONE")
        for name, options, want in [("kept", only_t1, want_kept), ("trimmed", only_t1 + ";TrimStrings", want_trimmed)]:
            script, text = extract(runner, folder, db, name, options)
            if name == "trimmed":
                check("TrimStrings: CHAR and VARCHAR values written without trailing blanks",
                      "VALUES (1, 'a', 'ab', 'it''s');" in text and "VALUES (2, 'b', '', 'x  y');" in text, text)
            else:
                check("without TrimStrings trailing blanks are kept", "VALUES (1, 'a', 'ab        ', 'it''s ');" in text,
                      text)
            copy = os.path.join(folder, name + ".fdb")
            create_db(copy)
            isql(copy, "", extra=["-i", script])
            check(f"{name}: isql-fb replays the script into the values expected", rows(copy) == want,
                  f"{rows(copy)} / {want}")
        cyrillic_names(runner, folder)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
