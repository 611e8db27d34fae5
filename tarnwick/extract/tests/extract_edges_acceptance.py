#!/usr/bin/python3
"""Where an option or a connection meets data it did not expect, each script replayed whole by isql-fb
and by tarnwick-run, isql-fb -x, the rows and the answers of the views compared with the source's:
- SeparateComputedBy under views over computed columns (one calling a packaged function, read by views
  over views, an expression index and a DDL trigger): every view is made, a computed column no view
  reads is still added after the views;
- uvac_CompareTables over CHARACTER SET NONE columns holding 8-bit bytes, in UTF8 and WIN1251
  databases: the script applies, a second comparison writes nothing;
- WhereVar clauses with Cyrillic literals over NONE, no-NAMES, UTF8 and WIN1251 connections: each table
  gives the row it names."""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import extract_acceptance as ea  # noqa: E402
import extract_fb3_acceptance as fb3  # noqa: E402

check = ea.check


def answers(db, charset, queries):
    """What each query answers, as sorted lines; a failing query answers its error."""
    result = {}
    for q in queries:
        p = ea.isql(db, f"SET HEADING OFF;\n{q};\n", charset, allow_errors=True)
        result[q] = sorted(line.rstrip() for line in p.stdout.splitlines() if line.strip()) + (
            [p.stderr.strip()] if p.stderr.strip() else [])
    return result


def replayed_whole(runner, folder, src, script, name, charset, queries):
    """Both replays: no error, the same schema and rows, the same answers."""
    want = answers(src, charset, queries)
    check(f"{name}: the source answers every query", not any("Statement failed" in " ".join(v) for v in want.values()),
          want)
    for copy in fb3.replays(runner, folder, src, script, name, charset):
        got = answers(copy, charset, queries)
        check(f"{name}: {os.path.basename(copy)} answers as the source", got == want,
              {q: (want[q], got[q]) for q in queries if want[q] != got[q]})


# C and D are read by views (D through a packaged function, by a view over a view, an expression index
# and a DDL trigger beside them); E is read by nothing and still comes after the views.
SEPARATE = """CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, C COMPUTED BY (ID * 2), N VARCHAR(10));
CREATE VIEW V AS SELECT ID, C FROM T;
SET TERM ^ ;
CREATE PACKAGE PK AS BEGIN FUNCTION F (X INTEGER) RETURNS INTEGER; END^
CREATE PACKAGE BODY PK AS BEGIN FUNCTION F (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X + 100; END END^
CREATE TRIGGER TR_DDL ACTIVE AFTER CREATE VIEW POSITION 0 AS BEGIN END^
SET TERM ; ^
CREATE TABLE T2 (ID INTEGER NOT NULL PRIMARY KEY, D COMPUTED BY (PK.F(ID)), E COMPUTED BY (ID || 'e'));
CREATE VIEW V2 (ID, D) AS SELECT ID, D FROM T2;
CREATE VIEW W2 (ID, D, C) AS SELECT V2.ID, V2.D, V.C FROM V2 JOIN V ON V.ID = V2.ID;
CREATE INDEX T2_F ON T2 COMPUTED BY (PK.F(ID));
INSERT INTO T (ID, N) VALUES (1, 'one');
INSERT INTO T (ID, N) VALUES (2, 'two');
INSERT INTO T2 (ID) VALUES (1);
INSERT INTO T2 (ID) VALUES (2);
COMMIT;
"""
SEPARATE_QUERIES = ["SELECT * FROM V", "SELECT * FROM V2", "SELECT * FROM W2", "SELECT ID, E FROM T2",
                    "SELECT ID FROM T2 WHERE PK.F(ID) = 102 PLAN (T2 INDEX (T2_F))"]


def separate_computed(runner, folder):
    src = os.path.join(folder, "separate.fdb")
    ea.create_db(src, "UTF8")
    ea.isql(src, SEPARATE, "UTF8")
    script = os.path.join(folder, "separate.sql")
    ea.extract(runner, folder, src, "UTF8", script, "SeparateComputedBy;DataTables=ALL", "UTF8")
    with open(script, encoding="utf-8", newline="") as f:
        text = f.read()
    check("SeparateComputedBy: a column no view reads is added after the views",
          text.find("CREATE VIEW W2") < text.find('ALTER TABLE T2 ADD E') > 0, text[-1500:])
    check("SeparateComputedBy: a column a view reads is a placeholder first, its expression after the views",
          "COMPUTED BY (NULL)" in text and text.find("CREATE VIEW W2") < text.find("ALTER TABLE T ALTER C"), "")
    replayed_whole(runner, folder, src, script, "SeparateComputedBy", "UTF8", SEPARATE_QUERIES)


# K and S hold bytes of no set; the target differs by one row of each kind.
NONE_DDL = """CREATE TABLE NN (K VARCHAR(10) CHARACTER SET NONE NOT NULL PRIMARY KEY,
  S VARCHAR(10) CHARACTER SET NONE, C CHAR(4) CHARACTER SET NONE, N INTEGER);
"""
NONE_MASTER = """INSERT INTO NN VALUES (X'E0E1', X'F0F1', X'E4', 1);
INSERT INTO NN VALUES ('a', X'E2', 'x', 2);
INSERT INTO NN VALUES ('b', 'plain', NULL, 3);
COMMIT;
"""
NONE_TARGET = """INSERT INTO NN VALUES ('a', X'E3', 'y', 2);
INSERT INTO NN VALUES (X'E5', 'gone', NULL, 9);
INSERT INTO NN VALUES ('b', 'plain', NULL, 3);
COMMIT;
"""
NONE_ROWS = "SET HEADING OFF;\nSELECT K, S, C, N FROM NN ORDER BY K;\n"


def compare(runner, folder, master, target, names, script):
    fb3.run_block(runner, folder, (
        f"EXECUTE UVABLOCK AS\nDECLARE M VARIANT;\nDECLARE S VARIANT;\nBEGIN\n"
        f"  M = uvac_CreateConnection(2, 'DBName={master};user=SYSDBA;password=masterkey;NAMES={names}');\n"
        f"  S = uvac_CreateConnection(2, 'DBName={target};user=SYSDBA;password=masterkey;NAMES={names}');\n"
        f"  uvac_CompareTables(M, S, 'NN', 'NN', '{script}', '', NULL);\nEND;\n"))
    return open(script, "rb").read() if os.path.exists(script) else b""


def none_bytes_compared(runner, folder):
    for charset in ("UTF8", "WIN1251"):
        tag = f"comparer, NONE bytes in a {charset} database"
        master = os.path.join(folder, f"nn_master_{charset}.fdb")
        targets = [os.path.join(folder, f"nn_target_{charset}_{tool}.fdb") for tool in ("isql-fb", "tarnwick-run")]
        for db, rows in ((master, NONE_MASTER), (targets[0], NONE_TARGET), (targets[1], NONE_TARGET)):
            ea.create_db(db, charset)
            ea.isql(db, NONE_DDL + rows, charset)
        script = os.path.join(folder, f"nn_{charset}.sql")
        text = compare(runner, folder, master, targets[1], charset, script)
        check(f"{tag}: 8-bit bytes are written as X'..'",
              b"X'E0E1'" in text and b"X'F0F1'" in text and b"X'E5'" in text and b"\xe0\xe1" not in text, text[-1500:])
        code, out, errors = ea.run(runner, [script])
        check(f"{tag}: tarnwick-run applies the script", code == 0 and not errors, out[-1500:])
        isql_script = script + ".isql"
        with open(isql_script, "wb") as f:
            f.write(text.replace(targets[1].encode(), targets[0].encode()))
        p = ea.subprocess.run(["isql-fb", "-q", "-i", isql_script], capture_output=True, env=ea.ENV)
        check(f"{tag}: isql-fb applies the script", p.returncode == 0 and not p.stderr.strip(), p.stderr[-1500:])
        want = ea.isql(master, NONE_ROWS, "NONE").stdout
        for target in targets:
            got = ea.isql(target, NONE_ROWS, "NONE").stdout
            check(f"{tag}: {os.path.basename(target)} holds the master's bytes", got == want, (want, got))
            again = compare(runner, folder, master, target, charset, script + ".again")
            check(f"{tag}: a second comparison with {os.path.basename(target)} writes nothing",
                  not any(w in again for w in (b"INSERT", b"UPDATE", b"DELETE")), again[-1500:])


# Cyrillic literals in WhereVar clauses: each table gives exactly the row its clause names.
WHERE_DDL = """CREATE TABLE KT (ID INTEGER NOT NULL PRIMARY KEY, K VARCHAR(10));
CREATE TABLE "Товары" (ID INTEGER NOT NULL PRIMARY KEY, "Имя" VARCHAR(10) CHARACTER SET WIN1251);
INSERT INTO KT VALUES (1, 'альфа');
INSERT INTO KT VALUES (2, 'бета');
INSERT INTO "Товары" VALUES (1, 'Чай');
INSERT INTO "Товары" VALUES (2, 'Кофе');
COMMIT;
"""
WHERE_BLOCK = """EXECUTE UVABLOCK AS
DECLARE S VARIANT;
DECLARE W VARIANT;
BEGIN
  S = uvac_CreateConnection(2, '@CONNECTION@');
  W[0] = 'KT=WHERE K = ''альфа''';
  W[1] = 'Товары=WHERE "Имя" = ''Чай''';
  uvac_ExtractMetadata(S, '@SCRIPT@', 'Tables=KT,"Товары";DataTables=KT,"Товары";WhereVar=W', '');
END;
"""


def where_literals(runner, folder):
    for charset in ("UTF8", "WIN1251"):
        src = os.path.join(folder, f"where_{charset}.fdb")
        ea.create_db(src, charset)
        ea.isql(src, WHERE_DDL, "UTF8")
        for names in ("NONE", "", "UTF8", "WIN1251"):
            tag = f"WhereVar over {names or 'no NAMES'} into a {charset} database"
            script = os.path.join(folder, f"where_{charset}_{names or 'nonames'}.sql")
            connection = f"DBName={src};user=SYSDBA;password=masterkey" + (f";NAMES={names}" if names else "")
            out = fb3.run_block(runner, folder, WHERE_BLOCK.replace("@CONNECTION@", connection)
                                .replace("@SCRIPT@", script))
            with open(script, "rb") as f:
                raw = f.read()
            text = raw.decode("cp1251" if names == "WIN1251" else "utf-8", errors="replace")
            inserts = [line for line in text.split("\r\n") if line.startswith("INSERT INTO")]
            check(f"{tag}: each table gives the row its clause names",
                  len(inserts) == 2 and "альфа" in inserts[0] + inserts[1] and "Чай" in inserts[0] + inserts[1],
                  inserts or out[-800:])
            copy = os.path.join(folder, f"where_copy_{charset}_{names or 'nonames'}.fdb")
            ea.create_db(copy, charset)
            replay = "UTF8" if names in ("NONE", "") else names
            problems = fb3.apply(runner, "isql-fb", copy, script, replay)
            rows = ea.isql(copy, 'SET HEADING OFF;\nSELECT K FROM KT;\nSELECT "Имя" FROM "Товары";\n', "UTF8").stdout.split()
            check(f"{tag}: isql-fb replays the rows", not problems and rows == ["альфа", "Чай"], (problems, rows))


def main():
    runner = sys.argv[1]
    with tempfile.TemporaryDirectory() as root:
        separate_computed(runner, root)
        none_bytes_compared(runner, root)
        where_literals(runner, root)
    print("failed:", ea.failed)
    sys.exit(1 if ea.failed else 0)


if __name__ == "__main__":
    main()
