#!/usr/bin/python3
"""Firebird 3 objects that used to get lost or misplaced by uvac_ExtractMetadata, each script written
to a file, replayed whole by isql-fb and by tarnwick-run, isql-fb -x and the rows compared:
- an expression index over a PSQL function finds its rows in the replay (it is built after the
  function's body, not over the stub's NULLs);
- a package whose header names view columns by TYPE OF COLUMN, read by a view, beside a standalone
  procedure with the same parameters;
- DDL rights of users and roles, a grant to a Unix group, a described user collation; with
  VCSFiles the grants have their file;
- the progress of functions, packages and DDL triggers under their own steps;
- GenerateCreate on a dialect 1 database: the replay makes a dialect 1 database and its rows load;
- selectable procedures under views over views: a procedure's real body comes before the views that read
  it, and after the views it reads itself;
- the view recreate script of a view that a PSQL function, a package, a database trigger, a DDL
  trigger, computed columns (one taking its collation from its expression, one typed), an expression
  index and a domain check read, and of a view read by procedures under views over views;
- grants of a database another user owns: GRANTED BY where isql-fb -x writes it (a grant GRANTED BY
  its own grantee too);
- routines typed by view columns over other routines' outputs (procedures, functions, packages, with
  and without views over views): each real head after the real head of the routine it is typed through;
- AlterProceduresOnly over routines alone applied to the database it came from; uvac_GetObjectScript of a
  package; a database of collations alone, RDB$ADMIN granted to a user, a trigger's events in the order
  written, VCSFiles with the database's description;
- uvac_CompareTables between connections of WIN1251 and UTF8, both ways: the script applied by
  tarnwick-run, compared again, nothing left to write."""
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import extract_acceptance as ea  # noqa: E402

check = ea.check

SCHEMA = """CREATE COLLATION UNI_BLIND FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE;
COMMENT ON COLLATION UNI_BLIND IS 'case blind';
CREATE ROLE R_READ;
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), TAG VARCHAR(10) COLLATE UNI_BLIND);
CREATE VIEW V AS SELECT ID, NAME FROM T;
SET TERM ^ ;
CREATE FUNCTION F_NORM (S VARCHAR(20)) RETURNS VARCHAR(20) DETERMINISTIC AS BEGIN RETURN UPPER(TRIM(S)); END^
CREATE PACKAGE PKV AS BEGIN
  FUNCTION G (X TYPE OF COLUMN V.NAME) RETURNS INTEGER;
  PROCEDURE P (X TYPE OF COLUMN V.NAME) RETURNS (N TYPE OF COLUMN V.ID);
END^
CREATE PACKAGE BODY PKV AS BEGIN
  FUNCTION G (X TYPE OF COLUMN V.NAME) RETURNS INTEGER AS BEGIN RETURN (SELECT COUNT(*) FROM V WHERE NAME = :X); END
  PROCEDURE P (X TYPE OF COLUMN V.NAME) RETURNS (N TYPE OF COLUMN V.ID) AS BEGIN N = G(X); SUSPEND; END
END^
CREATE PROCEDURE P_V (X TYPE OF COLUMN V.NAME) RETURNS (N TYPE OF COLUMN V.ID) AS BEGIN N = 1; SUSPEND; END^
CREATE TRIGGER TR_DDL ACTIVE AFTER CREATE TABLE POSITION 0 AS BEGIN END^
SET TERM ; ^
CREATE VIEW VP (ID, N) AS SELECT ID, PKV.G(NAME) FROM T;
CREATE INDEX T_NORM ON T COMPUTED BY (F_NORM(NAME));
GRANT CREATE TABLE TO USER JOE;
GRANT DROP ANY VIEW TO USER JOE WITH GRANT OPTION;
GRANT ALTER ANY PROCEDURE TO ROLE R_READ;
GRANT ALTER DATABASE TO USER ANN;
GRANT SELECT ON T TO GROUP STAFF;
INSERT INTO T VALUES (1, ' abc ', 'x');
INSERT INTO T VALUES (2, 'Other', 'y');
COMMIT;
"""

OPTIONS = "ExtractDescriptions;UseComment;ExtractPrivileges;SetGenerators;DataTables=T"
THROUGH_INDEX = "SET HEADING OFF;\nSELECT ID FROM T WHERE F_NORM(NAME) = 'ABC' PLAN (T INDEX (T_NORM));\n"


def run_block(runner, folder, text):
    """A block run by tarnwick-run; its output. A block that fails ends the test."""
    path = os.path.join(folder, "block.sql")
    with open(path, "w") as f:
        f.write(text)
    code, out, errors = ea.run(runner, [path])
    if code != 0 or errors:
        raise SystemExit("the block failed:\n" + out[-3000:])
    return out


def apply(runner, tool, db, script, charset):
    """The script run into db by isql-fb or tarnwick-run; its errors."""
    if tool == "isql-fb":
        # As README says: each RECONNECT read as a commit and a new attachment to the same database.
        with open(script, "rb") as f:
            text = f.read()
        if b"\r\nRECONNECT;" in text:
            script = script + ".isql"
            with open(script, "wb") as f:
                f.write(text.replace(b"\r\nRECONNECT;", b"\r\nCOMMIT;\r\nCONNECT '%s';" % db.encode()))
        p = ea.isql(db, "", charset, extra=["-i", script], allow_errors=True)
        return [p.stderr.strip()] if p.returncode != 0 or p.stderr.strip() else []
    code, out, errors = ea.replay_tarnwick(runner, db, script, charset)
    return errors or ([out[-1500:]] if code != 0 else [])


def extract_with_progress(runner, folder, db, script, options, charset="UTF8"):
    """The extraction with a callback block; its progress texts."""
    out = run_block(runner, folder, (
        f"EXECUTE UVABLOCK AS\nDECLARE S VARIANT;\n"
        f"DECLARE CB VARCHAR(200) = 'EXECUTE UVABLOCK (M VARIANT) AS BEGIN uvac_Progress(''cb '' || M); END';\n"
        f"BEGIN\n  S = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey;NAMES={charset}');\n"
        f"  uvac_ExtractMetadata(S, '{script}', '{options}', CB);\nEND;\n"))
    return [line[13:] for line in out.splitlines() if line.startswith("progress: cb ")]


def replays(runner, folder, src, script, name, charset="UTF8"):
    """The script replayed by isql-fb and by tarnwick-run into new databases, each judged."""
    copies = []
    for tool in ("isql-fb", "tarnwick-run"):
        copy = os.path.join(folder, f"{name}_{tool}.fdb")
        ea.create_db(copy, charset)
        problems = apply(runner, tool, copy, script, charset)
        check(f"{name}: {tool} replays the script without an error", not problems, problems)
        ea.same_database(f"{name} by {tool}", src, copy, charset, with_lobs=True)
        copies.append(copy)
    return copies


def routines(runner, folder):
    src = os.path.join(folder, "routines.fdb")
    ea.create_db(src, "UTF8")
    ea.isql(src, SCHEMA, "UTF8")
    script = os.path.join(folder, "routines.sql")
    progress = extract_with_progress(runner, folder, src, script, OPTIONS)
    with open(script, encoding="utf-8", newline="") as f:
        text = f.read()
    for copy in replays(runner, folder, src, script, "routines"):
        found = ea.isql(copy, THROUGH_INDEX, "UTF8").stdout.split()
        check(f"an expression index over a PSQL function finds its row in {os.path.basename(copy)}", found == ["1"], found)
    check("the expression index follows the function's body",
          text.find("ALTER FUNCTION F_NORM") < text.find("CREATE INDEX T_NORM") > 0, "")
    stub = text[text.find("CREATE PACKAGE PKV AS"):][:200]
    check("a package header naming view columns comes before the views with their types, and whole after them",
          "FUNCTION G (X VARCHAR(20)) RETURNS INTEGER;" in stub
          and text.find("CREATE VIEW VP") < text.find("ALTER PACKAGE PKV AS") < text.find("CREATE PACKAGE BODY PKV"),
          stub)
    for grant in ("GRANT CREATE TABLE TO USER JOE;", "GRANT DROP ANY VIEW TO USER JOE WITH GRANT OPTION;",
                  "GRANT ALTER ANY PROCEDURE TO ROLE R_READ;", "GRANT ALTER DATABASE TO USER ANN;",
                  "GRANT SELECT ON T TO GROUP STAFF;"):
        check(f"written: {grant}", grant in text, "")
    check("a user collation's description is written", "COMMENT ON COLLATION UNI_BLIND IS \r\n'case blind';" in text, "")
    for step in ("Extracting functions: F_NORM", "Extracting packages: PKV", "Extracting DDL triggers: TR_DDL"):
        check(f"progress: {step}", step in progress, progress)
    check("progress: no object under another kind's step",
          not [p for p in progress if p.endswith((": F_NORM", ": PKV", ": TR_DDL"))
               and not any(w in p for w in ("functions", "packages", "DDL triggers"))], progress)

    out = os.path.join(folder, "vcs")
    ea.extract(runner, folder, src, "UTF8", out, "VCSFiles;" + OPTIONS, "UTF8")
    grants = open(os.path.join(out, "Privileges.grant"), encoding="utf-8").read() \
        if os.path.exists(os.path.join(out, "Privileges.grant")) else ""
    check("VCSFiles: the grants have their file", "GRANT CREATE TABLE TO USER JOE;" in grants
          and "GRANT SELECT ON T TO GROUP STAFF;" in grants, grants)
    collations = open(os.path.join(out, "Collations.coll"), encoding="utf-8").read()
    check("VCSFiles: the collation's description joins the collations' file", "COMMENT ON COLLATION UNI_BLIND" in collations,
          collations)


DIALECT1 = """CREATE TABLE D1 (ID INTEGER NOT NULL PRIMARY KEY, AT_DATE DATE, AMOUNT NUMERIC(15,2), NAME VARCHAR(20));
INSERT INTO D1 VALUES (1, '5-MAR-2008 07:08:09', 12.5, 'first');
INSERT INTO D1 VALUES (2, NULL, -0.25, "double quoted");
COMMIT;
"""


def dialect1(runner, folder):
    src = os.path.join(folder, "dialect1.fdb")
    p = ea.subprocess.run(["isql-fb", "-q"], input=f"SET SQL DIALECT 1;\nCREATE DATABASE '{src}' USER 'SYSDBA';\n",
                          text=True, capture_output=True, env=ea.ENV)
    if p.returncode != 0:
        raise SystemExit(p.stderr)
    # isql-fb warns that a dialect 1 DATE holds a time too.
    p = ea.isql(src, DIALECT1, extra=["-sql_dialect", "1"], allow_errors=True)
    if p.returncode != 0 or "Statement failed" in p.stderr:
        raise SystemExit(p.stderr)
    for tool in ("isql-fb", "tarnwick-run"):
        script = os.path.join(folder, f"dialect1_{tool}.sql")
        ea.extract(runner, folder, src, "NONE", script, "GenerateCreate;DataTables=ALL")
        copy = os.path.join(folder, f"dialect1_{tool}.fdb")
        with open(script, encoding="utf-8", newline="") as f:
            text = f.read()
        check("GenerateCreate on dialect 1: SET SQL DIALECT 1 before CREATE DATABASE",
              -1 < text.find("SET SQL DIALECT 1;") < text.find("CREATE DATABASE"), text[:400])
        with open(script, "w", encoding="utf-8", newline="") as f:
            f.write(text.replace(src, copy))
        if tool == "isql-fb":
            p = ea.subprocess.run(["isql-fb", "-q", "-i", script], capture_output=True, text=True, env=ea.ENV)
            problems = [p.stderr.strip()] if p.returncode != 0 or "Statement failed" in p.stderr else []
        else:
            code, out, problems = ea.run(runner, [script])
            problems = problems or ([out[-1500:]] if code != 0 else [])
        check(f"GenerateCreate on dialect 1: {tool} creates the database and loads the rows", not problems, problems)
        dialect = ea.isql(copy, "SET HEADING OFF;\nSELECT MON$SQL_DIALECT FROM MON$DATABASE;\n").stdout.split()
        check(f"GenerateCreate on dialect 1: {tool} made a dialect 1 database", dialect == ["1"], dialect)
        # The comparison helpers read BIGINT, which a dialect 1 client cannot: the rows by hand.
        check(f"dialect 1 by {tool}: isql-fb -x equal", ea.ddl(src, "NONE") == ea.ddl(copy, "NONE"),
              "\n".join(sorted(set(ea.ddl(src, "NONE")) ^ set(ea.ddl(copy, "NONE")))))
        rows = [ea.isql(db, "SET HEADING OFF;\nSELECT * FROM D1 ORDER BY ID;\n").stdout.split() for db in (src, copy)]
        check(f"dialect 1 by {tool}: rows equal", rows[0] == rows[1] and len(rows[0]) > 6, rows)


UNDER_VIEWS = """CREATE TABLE PT (ID INTEGER NOT NULL PRIMARY KEY, PRICE NUMERIC(10,2));
CREATE INDEX IX_PT_PRICE ON PT (PRICE);
SET TERM ^ ;
CREATE PACKAGE PK_TAX AS BEGIN FUNCTION RATE RETURNS INTEGER; END^
CREATE PACKAGE BODY PK_TAX AS BEGIN FUNCTION RATE RETURNS INTEGER AS BEGIN RETURN 2; END END^
CREATE PROCEDURE P_BASE RETURNS (ID INTEGER, GROSS NUMERIC(12,2)) AS BEGIN
  FOR SELECT ID, PRICE * PK_TAX.RATE() FROM PT WHERE PRICE > 0 PLAN (PT INDEX (IX_PT_PRICE))
  INTO :ID, :GROSS DO SUSPEND; END^
SET TERM ; ^
CREATE VIEW V_A AS SELECT ID, GROSS FROM P_BASE;
CREATE VIEW V_B AS SELECT ID, GROSS FROM V_A;
SET TERM ^ ;
CREATE PROCEDURE P_TOP (X TYPE OF COLUMN V_B.ID) RETURNS (ID INTEGER, G NUMERIC(12,2)) AS BEGIN
  FOR SELECT ID, GROSS FROM V_B WHERE ID >= :X INTO :ID, :G DO SUSPEND; END^
SET TERM ; ^
CREATE VIEW V_C AS SELECT ID, G FROM P_TOP(0);
CREATE VIEW V_D (ID, G) AS SELECT ID, G FROM V_C;
SET TERM ^ ;
CREATE PROCEDURE P_LAST RETURNS (N INTEGER, G NUMERIC(18,2)) AS BEGIN
  SELECT COUNT(*), SUM(G) FROM V_D INTO :N, :G; SUSPEND; END^
SET TERM ; ^
INSERT INTO PT VALUES (1, 5);
INSERT INTO PT VALUES (2, 7);
COMMIT;
"""


# A constraint's index stays with its constraint, after the rows: the body that names it stays late, with a note.
UNDER_VIEWS_KEY = """CREATE TABLE KT (ID INTEGER NOT NULL, CONSTRAINT PK_KT PRIMARY KEY (ID));
SET TERM ^ ;
CREATE PROCEDURE P_KEY RETURNS (ID INTEGER) AS BEGIN
  FOR SELECT ID FROM KT WHERE ID > 0 PLAN (KT INDEX (PK_KT)) INTO :ID DO SUSPEND; END^
SET TERM ; ^
CREATE VIEW V_K1 AS SELECT ID FROM P_KEY;
CREATE VIEW V_K2 AS SELECT ID FROM V_K1;
COMMIT;
"""


def under_views(runner, folder):
    """A procedure read by a view that another view reads (its PLAN naming a plain index, made before it, and
    calling a package), a procedure that reads the top of those views and is read the same way, and a procedure
    reading the top view of all: each body where Firebird 3 takes it. A body naming a key's index stays after
    the triggers, and the script says why."""
    src = os.path.join(folder, "under_views.fdb")
    ea.create_db(src, "UTF8")
    ea.isql(src, UNDER_VIEWS, "UTF8")
    script = os.path.join(folder, "under_views.sql")
    ea.extract(runner, folder, src, "UTF8", script, "UseComment;DataTables=ALL", "UTF8")
    with open(script, encoding="utf-8", newline="") as f:
        text = f.read()
    at = {w: text.find(w) for w in ("CREATE INDEX IX_PT_PRICE", "CREATE PROCEDURE P_BASE", "ALTER PROCEDURE P_BASE",
                                    "CREATE PACKAGE PK_TAX", "INSERT INTO PT", "CREATE VIEW V_A",
                                    "CREATE VIEW V_B", "ALTER PROCEDURE P_TOP", "CREATE VIEW V_C", "CREATE VIEW V_D",
                                    "ALTER PROCEDURE P_LAST")}
    check("under views: all written", min(at.values()) >= 0, at)
    check("under views: a body before the views that read it, after the views it reads",
          at["CREATE PROCEDURE P_BASE"] < at["CREATE PACKAGE PK_TAX"] < at["CREATE INDEX IX_PT_PRICE"]
          < at["ALTER PROCEDURE P_BASE"] < at["CREATE VIEW V_A"] < at["CREATE VIEW V_B"]
          < at["ALTER PROCEDURE P_TOP"] < at["CREATE VIEW V_C"] < at["CREATE VIEW V_D"] < at["ALTER PROCEDURE P_LAST"],
          at)
    check("under views: each body and the early index written once", text.count("ALTER PROCEDURE P_BASE") == 1
          and text.count("ALTER PROCEDURE P_TOP") == 1 and text.count("INDEX IX_PT_PRICE ON") == 1, "")
    for copy in replays(runner, folder, src, script, "under views"):
        values = ea.isql(copy, "SET HEADING OFF;\nSELECT N, G FROM P_LAST;\n", "UTF8").stdout.split()
        check(f"under views: the procedures read through the views in {os.path.basename(copy)}",
              values == ["2", "24.00"], values)
    src = os.path.join(folder, "under_views_key.fdb")
    ea.create_db(src, "UTF8")
    ea.isql(src, UNDER_VIEWS_KEY, "UTF8")
    ea.extract(runner, folder, src, "UTF8", script, "UseComment", "UTF8")
    with open(script, encoding="utf-8", newline="") as f:
        text = f.read()
    note = text.find("/* P_KEY: views over views read it")
    check("under views: a body naming a key's index stays after the keys, with a note why",
          text.find("CONSTRAINT PK_KT") < note < text.find("ALTER PROCEDURE P_KEY") and text.find("CREATE VIEW V_K2") < note
          and "it uses index PK_KT, made after the views" in text[note:note + 300], text[note - 200:note + 400])


# Routines typed (TYPE OF COLUMN) by columns of views over other routines' outputs. Until a routine has its
# real head such a column has the routine's own parameter domain, which the real head drops: Firebird 3
# refuses that while a view reads the column through another routine ("cannot delete DOMAIN RDB$n"), and
# a routine typed by it would keep a dropped domain. TYPED_LEVELS (the views over views) puts them among the
# views; without it they all come after the triggers.
TYPED_THROUGH = """CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));
INSERT INTO ITEMS VALUES (1, 'one');
INSERT INTO ITEMS VALUES (2, 'two');
CREATE VIEW ITEM_NAMES AS SELECT ID, NAME FROM ITEMS;
SET TERM ^ ;
CREATE PROCEDURE NAMES_FROM (K TYPE OF COLUMN ITEM_NAMES.ID)
RETURNS (ID TYPE OF COLUMN ITEM_NAMES.ID, NAME TYPE OF COLUMN ITEM_NAMES.NAME)
AS BEGIN FOR SELECT ID, NAME FROM ITEM_NAMES WHERE ID >= :K INTO :ID, :NAME DO SUSPEND; END^
CREATE PACKAGE ITEM_PK AS BEGIN
  PROCEDURE NAMES_UNDER (K TYPE OF COLUMN ITEM_NAMES.ID) RETURNS (NAME TYPE OF COLUMN ITEM_NAMES.NAME);
END^
CREATE PACKAGE BODY ITEM_PK AS BEGIN
  PROCEDURE NAMES_UNDER (K TYPE OF COLUMN ITEM_NAMES.ID) RETURNS (NAME TYPE OF COLUMN ITEM_NAMES.NAME)
  AS BEGIN FOR SELECT NAME FROM ITEM_NAMES WHERE ID < :K INTO :NAME DO SUSPEND; END
END^
SET TERM ; ^
CREATE VIEW FROM_PACKAGE AS SELECT NAME FROM ITEM_PK.NAMES_UNDER(10);
CREATE VIEW FROM_PROCEDURE AS SELECT ID, NAME FROM NAMES_FROM(0);
SET TERM ^ ;
CREATE PROCEDURE NAMES_AGAIN (K TYPE OF COLUMN FROM_PROCEDURE.ID) RETURNS (NAME TYPE OF COLUMN FROM_PROCEDURE.NAME)
AS BEGIN FOR SELECT NAME FROM FROM_PROCEDURE WHERE ID >= :K INTO :NAME DO SUSPEND; END^
CREATE PROCEDURE A_FROM_PACKAGE (K INTEGER) RETURNS (NAME TYPE OF COLUMN FROM_PACKAGE.NAME)
AS BEGIN FOR SELECT NAME FROM FROM_PACKAGE INTO :NAME DO SUSPEND; END^
CREATE FUNCTION A_F (K TYPE OF COLUMN FROM_PROCEDURE.ID) RETURNS TYPE OF COLUMN FROM_PROCEDURE.NAME
AS BEGIN RETURN (SELECT NAME FROM FROM_PROCEDURE WHERE ID = :K); END^
CREATE PACKAGE A_PK2 AS BEGIN
  PROCEDURE N2 (K TYPE OF COLUMN FROM_PROCEDURE.ID) RETURNS (NAME TYPE OF COLUMN FROM_PROCEDURE.NAME);
END^
CREATE PACKAGE BODY A_PK2 AS BEGIN
  PROCEDURE N2 (K TYPE OF COLUMN FROM_PROCEDURE.ID) RETURNS (NAME TYPE OF COLUMN FROM_PROCEDURE.NAME)
  AS BEGIN FOR SELECT NAME FROM FROM_PROCEDURE WHERE ID >= :K INTO :NAME DO SUSPEND; END
END^
SET TERM ; ^
CREATE VIEW SECOND_LEVEL AS SELECT NAME FROM NAMES_AGAIN(1);
CREATE VIEW OVER_A AS SELECT NAME FROM A_FROM_PACKAGE(1);
CREATE VIEW OVER_PK2 AS SELECT NAME FROM A_PK2.N2(1);
CREATE VIEW USES_F AS SELECT A_F(ID) AS N FROM ITEMS;
"""
TYPED_LEVELS = """CREATE VIEW THIRD_LEVEL AS SELECT NAME FROM SECOND_LEVEL;
CREATE VIEW OVER_OVER_A AS SELECT NAME FROM OVER_A;
CREATE VIEW OVER_OVER_PK2 AS SELECT NAME FROM OVER_PK2;
"""
TYPED_CHECK = ("SET HEADING OFF;\nSELECT (SELECT COUNT(*) FROM SECOND_LEVEL), (SELECT COUNT(*) FROM OVER_A), "
               "(SELECT COUNT(*) FROM OVER_PK2), (SELECT MAX(N) FROM USES_F) FROM RDB$DATABASE;\n")


def typed_through_views(runner, folder):
    """Routines typed by view columns over other routines (procedures, a function, packages), with and without
    views over views over them, with the default options and without SET TERM: each script replays whole
    by both tools into the source's schema, and the routines answer."""
    for name, schema in (("typed", TYPED_THROUGH), ("typed_levels", TYPED_THROUGH + TYPED_LEVELS)):
        src = os.path.join(folder, name + ".fdb")
        ea.create_db(src, "UTF8")
        ea.isql(src, schema + "COMMIT;\n", "UTF8")
        for options in ("UseComment;DataTables=ALL", "UseComment;DataTables=ALL;DontUseSetTerm"):
            tag = name + ("_noterm" if "DontUseSetTerm" in options else "")
            script = os.path.join(folder, tag + ".sql")
            ea.extract(runner, folder, src, "UTF8", script, options, "UTF8")
            text = open(script, encoding="utf-8").read()
            at = {w: text.find(w) for w in ("ALTER PROCEDURE NAMES_FROM", "ALTER PROCEDURE NAMES_AGAIN",
                                            "CREATE PACKAGE BODY ITEM_PK", "ALTER PROCEDURE A_FROM_PACKAGE",
                                            "ALTER FUNCTION A_F", "ALTER PACKAGE A_PK2", "CREATE PACKAGE BODY A_PK2")}
            check(f"{tag}: each real head after the one it is typed through",
                  min(at.values()) >= 0 and at["ALTER PROCEDURE NAMES_FROM"] < at["ALTER PROCEDURE NAMES_AGAIN"]
                  and at["CREATE PACKAGE BODY ITEM_PK"] < at["ALTER PROCEDURE A_FROM_PACKAGE"]
                  and at["ALTER PROCEDURE NAMES_FROM"] < min(at["ALTER FUNCTION A_F"], at["ALTER PACKAGE A_PK2"])
                  and at["ALTER PACKAGE A_PK2"] < at["CREATE PACKAGE BODY A_PK2"], at)
            if name == "typed_levels":
                check(f"{tag}: the real heads among the views, before the views over views",
                      at["ALTER PROCEDURE NAMES_AGAIN"] < text.find("CREATE VIEW THIRD_LEVEL")
                      and at["CREATE PACKAGE BODY A_PK2"] < text.find("CREATE VIEW OVER_OVER_PK2"), at)
            tools = ("tarnwick-run",) if "DontUseSetTerm" in options else ("isql-fb", "tarnwick-run")
            for tool in tools:
                copy = os.path.join(folder, f"{tag}_{tool}.fdb")
                ea.create_db(copy, "UTF8")
                problems = apply(runner, tool, copy, script, "UTF8")
                check(f"{tag}: {tool} replays the script without an error", not problems, problems)
                ea.same_database(f"{tag} by {tool}", src, copy, "UTF8", with_lobs=True)
                values = ea.isql(copy, TYPED_CHECK, "UTF8").stdout.split()
                check(f"{tag} by {tool}: the routines answer through the views", values == ["2", "2", "2", "two"],
                      values)


RECREATE_DB = """CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));
CREATE VIEW V1 (ID, NAME) AS SELECT ID, NAME FROM T WHERE ID > 0;
CREATE TABLE T2 (ID INTEGER NOT NULL PRIMARY KEY, CNT COMPUTED BY ((SELECT COUNT(*) FROM V1)));
SET TERM ^ ;
CREATE FUNCTION F_COUNT (X TYPE OF COLUMN V1.ID) RETURNS INTEGER AS BEGIN RETURN (SELECT COUNT(*) FROM V1 WHERE ID >= :X); END^
CREATE PACKAGE PK AS BEGIN FUNCTION N (X TYPE OF COLUMN V1.ID) RETURNS INTEGER; END^
CREATE PACKAGE BODY PK AS BEGIN FUNCTION N (X TYPE OF COLUMN V1.ID) RETURNS INTEGER AS BEGIN
  RETURN (SELECT COUNT(*) FROM V1 WHERE ID >= :X); END END^
CREATE PROCEDURE P_V1 (X TYPE OF COLUMN V1.NAME) RETURNS (N INTEGER) AS BEGIN
  SELECT COUNT(*) FROM V1 WHERE NAME = :X INTO :N; SUSPEND; END^
CREATE TRIGGER TR_CONNECT ACTIVE ON CONNECT POSITION 0 AS DECLARE N INTEGER; BEGIN SELECT COUNT(*) FROM V1 INTO :N; END^
CREATE TRIGGER TR_DDLV AFTER CREATE TABLE AS DECLARE N INTEGER; BEGIN SELECT COUNT(*) FROM V1 INTO :N; END^
CREATE TRIGGER TR_DDLA BEFORE ALTER TRIGGER AS DECLARE N INTEGER; BEGIN SELECT COUNT(*) FROM V1 INTO :N; END^
SET TERM ; ^
CREATE DOMAIN D_ID INTEGER CHECK (VALUE IS NULL OR VALUE IN (SELECT ID FROM V1));
CREATE TABLE T3 (X D_ID);
CREATE TABLE T4 (ID INTEGER);
CREATE DESCENDING INDEX T_SUB ON T4 COMPUTED BY ((SELECT COUNT(*) FROM V1));
CREATE TABLE T8 (S VARCHAR(10) COLLATE UNICODE_CI, SC COMPUTED BY (S || (SELECT COUNT(*) FROM V1)),
  SD VARCHAR(40) COMPUTED BY (S || (SELECT COUNT(*) FROM V1)));
INSERT INTO T VALUES (1, 'one');
INSERT INTO T2 (ID) VALUES (1);
INSERT INTO T4 VALUES (1);
INSERT INTO T8 (S) VALUES ('a');
COMMIT;
"""
# T8.SC takes UNICODE_CI from its expression, and keeps it when the script alters it; T8.SD keeps its declared type.
RECREATE_CHECK = ("SET HEADING OFF;\nSELECT F_COUNT(1), PK.N(1), (SELECT CNT FROM T2), (SELECT N FROM P_V1('one')), "
                  "(SELECT COUNT(*) FROM T8 WHERE SC = 'A1') FROM RDB$DATABASE;\n")
# P reads V1 and views over views read P; P4 reads W2 and is read the same way; X1 reads V1 and P. Their
# readers (a function, a procedure, triggers, a computed column), comments and grants.
RECREATE_UNDER_VIEWS = """CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));
CREATE VIEW V1 (ID, NAME) AS SELECT ID, NAME FROM T WHERE ID > 0;
SET TERM ^ ;
CREATE PROCEDURE P (X TYPE OF COLUMN V1.ID) RETURNS (ID TYPE OF COLUMN V1.ID, NAME VARCHAR(20)) AS BEGIN
  FOR SELECT ID, NAME FROM V1 WHERE ID >= :X INTO :ID, :NAME DO SUSPEND; END^
SET TERM ; ^
CREATE VIEW W1 (ID, NAME) AS SELECT ID, NAME FROM P(0);
CREATE VIEW W2 (ID, NAME) AS SELECT ID, NAME FROM W1;
CREATE VIEW X1 (ID, N) AS SELECT V1.ID, (SELECT COUNT(*) FROM P(V1.ID)) FROM V1;
SET TERM ^ ;
CREATE PROCEDURE P4 RETURNS (ID INTEGER, NAME VARCHAR(20)) AS BEGIN
  FOR SELECT ID, NAME FROM W2 INTO :ID, :NAME DO SUSPEND; END^
SET TERM ; ^
CREATE VIEW W3 (ID, NAME) AS SELECT ID, NAME FROM P4;
CREATE VIEW W4 (ID, NAME) AS SELECT ID, NAME FROM W3;
SET TERM ^ ;
CREATE FUNCTION F_W (X INTEGER) RETURNS INTEGER AS BEGIN RETURN (SELECT COUNT(*) FROM W4 WHERE ID >= :X); END^
CREATE PROCEDURE P_W4 RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM W4 INTO :N; SUSPEND; END^
CREATE TRIGGER W2_BI FOR W2 BEFORE INSERT AS BEGIN INSERT INTO T VALUES (NEW.ID, NEW.NAME); END^
CREATE TRIGGER T_BU FOR T BEFORE UPDATE AS DECLARE N INTEGER; BEGIN SELECT COUNT(*) FROM W3 INTO :N; END^
SET TERM ; ^
CREATE TABLE T5 (ID INTEGER, CNT COMPUTED BY ((SELECT COUNT(*) FROM W4)));
COMMENT ON VIEW W2 IS 'over W1';
COMMENT ON COLUMN W4.NAME IS 'name';
COMMENT ON TRIGGER W2_BI IS 'inserts';
GRANT SELECT ON W4 TO USER JOE;
GRANT SELECT ON W2 TO PROCEDURE P4;
GRANT EXECUTE ON PROCEDURE P TO VIEW W1;
GRANT SELECT ON T TO VIEW W2;
INSERT INTO T VALUES (1, 'one');
INSERT INTO T VALUES (2, 'two');
INSERT INTO T5 (ID) VALUES (1);
COMMIT;
"""
RECREATE_UNDER_VIEWS_CHECK = ("SET HEADING OFF;\nINSERT INTO W2 VALUES (3, 'three');\n"
                              "SELECT (SELECT COUNT(*) FROM W4), F_W(0), (SELECT CNT FROM T5), (SELECT N FROM P_W4), "
                              "(SELECT N FROM X1 WHERE ID = 1) FROM RDB$DATABASE;\n")
# PK.Q reads V1, W1 reads PK.Q and W2 reads W1: the package body is made again before W2 stands. PKT's
# header names V1's columns. A computed column of T6 calls PK.N.
RECREATE_PACKAGE_UNDER_VIEWS = """CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));
CREATE VIEW V1 (ID, NAME) AS SELECT ID, NAME FROM T WHERE ID > 0;
SET TERM ^ ;
CREATE PACKAGE PK AS BEGIN
  PROCEDURE Q RETURNS (ID INTEGER, NAME VARCHAR(20));
  FUNCTION N RETURNS INTEGER;
END^
CREATE PACKAGE BODY PK AS BEGIN
  PROCEDURE Q RETURNS (ID INTEGER, NAME VARCHAR(20)) AS BEGIN
    FOR SELECT ID, NAME FROM V1 INTO :ID, :NAME DO SUSPEND; END
  FUNCTION N RETURNS INTEGER AS BEGIN RETURN (SELECT COUNT(*) FROM V1); END
END^
CREATE PACKAGE PKT AS BEGIN PROCEDURE R (X TYPE OF COLUMN V1.ID) RETURNS (NAME TYPE OF COLUMN V1.NAME); END^
CREATE PACKAGE BODY PKT AS BEGIN
  PROCEDURE R (X TYPE OF COLUMN V1.ID) RETURNS (NAME TYPE OF COLUMN V1.NAME) AS BEGIN
    FOR SELECT NAME FROM V1 WHERE ID >= :X INTO :NAME DO SUSPEND; END
END^
SET TERM ; ^
CREATE VIEW W1 (ID, NAME) AS SELECT ID, NAME FROM PK.Q;
CREATE VIEW W2 (ID, NAME) AS SELECT ID, NAME FROM W1;
CREATE VIEW X1 (NAME) AS SELECT NAME FROM PKT.R(0);
CREATE VIEW X2 (NAME) AS SELECT NAME FROM X1;
CREATE TABLE T6 (ID INTEGER, CNT BIGINT COMPUTED BY (PK.N()));
COMMENT ON VIEW W2 IS 'over W1';
GRANT SELECT ON W2 TO USER JOE;
INSERT INTO T VALUES (1, 'one');
INSERT INTO T VALUES (2, 'two');
INSERT INTO T6 (ID) VALUES (1);
COMMIT;
"""
RECREATE_PACKAGE_UNDER_VIEWS_CHECK = ("SET HEADING OFF;\nSELECT (SELECT COUNT(*) FROM W2), (SELECT COUNT(*) FROM PK.Q), "
                                      "(SELECT COUNT(*) FROM X2), PK.N(), (SELECT CNT FROM T6) FROM RDB$DATABASE;\n")
RECREATE_CASES = [
    ("a view read by a function, a package, triggers, a computed column, an index and a domain", RECREATE_DB,
     "UseComment", RECREATE_CHECK, ["1", "1", "1", "1", "1"]),
    ("a view read by procedures under views over views", RECREATE_UNDER_VIEWS,
     "UseComment;ExtractDescriptions;ExtractPrivileges", RECREATE_UNDER_VIEWS_CHECK, ["3", "3", "3", "3", "3"]),
    ("a view read by packages under views over views", RECREATE_PACKAGE_UNDER_VIEWS,
     "UseComment;ExtractDescriptions;ExtractPrivileges", RECREATE_PACKAGE_UNDER_VIEWS_CHECK, ["2", "2", "2", "2", "2"]),
]


def recreate(runner, folder):
    """The recreate script of V1, read by a function, a package (its header naming the view's columns), a
    procedure with TYPE OF COLUMN parameters, a database trigger, DDL triggers (one firing on the script's
    own switching off, so the script reconnects before the drops), a computed column, an
    expression index and a domain check; and of V1 read by procedures that views over views read (those
    views dropped before the bodies go, made again after they are back): applied by isql-fb and by
    tarnwick-run, the schema is as before and they all work."""
    for n, (what, schema, options, query, expected) in enumerate(RECREATE_CASES):
        for tool in ("isql-fb", "tarnwick-run"):
            db = os.path.join(folder, f"recreate{n}_{tool}.fdb")
            ea.create_db(db, "UTF8")
            ea.isql(db, schema, "UTF8")
            before = ea.ddl(db, "UTF8")
            script = os.path.join(folder, f"recreate{n}_{tool}.sql")
            run_block(runner, folder, (
                f"EXECUTE UVABLOCK AS\nDECLARE S VARIANT;\nDECLARE R VARIANT;\nBEGIN\n"
                f"  S = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey;NAMES=UTF8');\n"
                f"  R = uvac_GetViewRecreateScript(S, 'V1', '{options}', NULL);\n"
                f"  uvac_SaveToFile('{script}', R, 0);\nEND;\n"))
            problems = apply(runner, tool, db, script, "UTF8")
            check(f"recreate: {tool} runs the script of {what}", not problems, problems)
            after = ea.ddl(db, "UTF8")
            check(f"recreate by {tool} ({what}): isql-fb -x unchanged", before == after,
                  "\n".join(sorted(set(before) ^ set(after)))[:2000])
            values = ea.isql(db, query, "UTF8").stdout.split()
            check(f"recreate by {tool} ({what}): the readers read the view again", values == expected, values)


CHARSET_DDL = """CREATE TABLE TX (ID INTEGER NOT NULL PRIMARY KEY, W VARCHAR(20) CHARACTER SET WIN1251,
  U VARCHAR(20) CHARACTER SET UTF8, C CHAR(6) CHARACTER SET WIN1251, NOTE BLOB SUB_TYPE TEXT CHARACTER SET UTF8);
CREATE TABLE TK (K VARCHAR(10) CHARACTER SET WIN1251 NOT NULL PRIMARY KEY, V VARCHAR(10) CHARACTER SET UTF8);
COMMIT;
"""
CHARSET_MASTER = """INSERT INTO TX VALUES (1, 'Ёжик', 'Привет', 'щука', 'заметка');
INSERT INTO TX VALUES (2, 'два', 'изменено', 'дв', 'новая');
INSERT INTO TX VALUES (3, 'только', 'мастер', 'м', NULL);
INSERT INTO TK VALUES ('ключ', 'значение');
INSERT INTO TK VALUES ('общий', 'тот же');
COMMIT;
"""
CHARSET_TARGET = """INSERT INTO TX VALUES (1, 'Ёжик', 'Привет', 'щука', 'заметка');
INSERT INTO TX VALUES (2, 'два', 'было', 'дв', 'старая');
INSERT INTO TX VALUES (4, 'лишняя', 'строка', 'л', 'x');
INSERT INTO TK VALUES ('лишний', 'удалить');
INSERT INTO TK VALUES ('общий', 'тот же');
COMMIT;
"""


def compare_tables(runner, folder, master, target, names, script):
    """uvac_CompareTables of TX and TK between connections of the given lc_ctype."""
    run_block(runner, folder, (
        f"EXECUTE UVABLOCK AS\nDECLARE M VARIANT;\nDECLARE S VARIANT;\nBEGIN\n"
        f"  M = uvac_CreateConnection(2, 'DBName={master};user=SYSDBA;password=masterkey;NAMES={names[0]}');\n"
        f"  S = uvac_CreateConnection(2, 'DBName={target};user=SYSDBA;password=masterkey;NAMES={names[1]}');\n"
        f"  uvac_CompareTables(M, S, 'TX,TK', 'TX,TK', '{script}', '', NULL);\nEND;\n"))


def codec(firebird):
    return "cp1251" if firebird == "WIN1251" else "utf-8"


def comparer_charsets(runner, folder):
    """Master and target read through WIN1251 and UTF8 connections, both ways: the script names the target's
    set, applies, and a second comparison finds nothing."""
    for names in (("WIN1251", "UTF8"), ("UTF8", "WIN1251")):
        tag = f"{names[0]} to {names[1]}"
        master = os.path.join(folder, f"cs_master_{names[0]}.fdb")
        target = os.path.join(folder, f"cs_target_{names[1]}.fdb")
        for db, rows in ((master, CHARSET_MASTER), (target, CHARSET_TARGET)):
            ea.create_db(db, "UTF8")
            ea.isql(db, CHARSET_DDL + rows, "UTF8")
        script = os.path.join(folder, f"cs_{names[0]}_{names[1]}.sql")
        compare_tables(runner, folder, master, target, names, script)
        with open(script, "rb") as f:
            text = f.read()
        check(f"comparer {tag}: SET NAMES of the target, texts in its set",
              f"SET NAMES {names[1]};".encode() in text and "изменено".encode(codec(names[1])) in text
              and "изменено".encode(codec(names[0])) not in text, text[:600])
        code, out, errors = ea.run(runner, [script])
        check(f"comparer {tag}: tarnwick-run applies the script", code == 0 and not errors, out[-1500:])
        again = os.path.join(folder, f"cs_again_{names[0]}_{names[1]}.sql")
        compare_tables(runner, folder, master, target, names, again)
        left = open(again, "rb").read() if os.path.exists(again) else b""
        check(f"comparer {tag}: the first comparison wrote each kind of statement",
              all(w in text for w in (b"INSERT INTO", b"UPDATE TX", b"DELETE FROM TK")), text[:1500])
        check(f"comparer {tag}: a second comparison writes nothing",
              not any(w in left for w in (b"INSERT", b"UPDATE", b"DELETE")), left[:1500])
        rows = [ea.rows(db, "UTF8", True) for db in (master, target)]
        check(f"comparer {tag}: the rows are equal", rows[0] == rows[1], rows)


def grantors(runner, folder):
    """A database another user owns: its grants by the owner, by SYSDBA and by a third user are written
    with GRANTED BY exactly where isql-fb -x writes it (a grantor other than the database's owner)."""
    src = os.path.join(folder, "grantors.fdb")
    p = ea.subprocess.run(["isql-fb", "-q"], input=f"CREATE DATABASE '{src}' USER 'ANN';\n", text=True,
                          capture_output=True, env=ea.ENV)
    if p.returncode != 0:
        raise SystemExit(p.stderr)
    for user, sql in (("ANN", "CREATE TABLE GT (ID INTEGER, NAME VARCHAR(10));\n"
                              "GRANT SELECT ON GT TO JOE WITH GRANT OPTION;\nGRANT INSERT ON GT TO PAT;\n"),
                      ("SYSDBA", "GRANT UPDATE ON GT TO PAT;\n"
                                 "GRANT DELETE ON GT TO JOE WITH GRANT OPTION GRANTED BY JOE;\n"),
                      ("JOE", "GRANT SELECT ON GT TO PAT;\n")):
        p = ea.subprocess.run(["isql-fb", "-q", "-user", user, src], input=sql, text=True, capture_output=True,
                              env=ea.ENV)
        if p.returncode != 0 or p.stderr.strip():
            raise SystemExit(p.stderr)
    script = os.path.join(folder, "grantors.sql")
    ea.extract(runner, folder, src, "UTF8", script, "ExtractPrivileges")
    with open(script, encoding="utf-8") as f:
        ours = sorted(" ".join(line.split()) for line in f if line.startswith("GRANT "))
    # isql-fb -x names a user grantee's kind; the extractor leaves it to the default.
    ddl = ea.isql(src, "", "UTF8", extra=["-x"]).stdout.splitlines()
    theirs = sorted(" ".join(line.replace(" TO USER ", " TO ").split()) for line in ddl if line.startswith("GRANT "))
    check("grantors: GRANTED BY where isql-fb -x writes it, also a grant GRANTED BY its grantee",
          ours == theirs and len(ours) == 5 and "GRANT DELETE ON GT TO JOE WITH GRANT OPTION GRANTED BY JOE;" in ours,
          "\n".join(ours + ["-- isql-fb -x:"] + theirs))


ROUTINES_ONLY = """CREATE COLLATION X68_CI FOR UTF8 FROM UNICODE CASE INSENSITIVE;
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) COLLATE X68_CI);
CREATE VIEW V AS SELECT ID, NAME FROM T;
SET TERM ^ ;
CREATE FUNCTION F_ONE RETURNS INTEGER AS BEGIN RETURN 1; END^
CREATE PROCEDURE P_ONE RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END^
CREATE PACKAGE PK2 AS BEGIN FUNCTION G (X TYPE OF COLUMN V.ID) RETURNS INTEGER; PROCEDURE Q RETURNS (N INTEGER); END^
CREATE PACKAGE BODY PK2 AS BEGIN
  FUNCTION G (X TYPE OF COLUMN V.ID) RETURNS INTEGER AS BEGIN RETURN X + 1; END
  PROCEDURE Q RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END
END^
SET TERM ; ^
CREATE VIEW W AS SELECT N FROM PK2.Q;
INSERT INTO T VALUES (1, 'one');
COMMIT;
"""
ROUTINES_CHANGED = """SET TERM ^ ;
ALTER FUNCTION F_ONE RETURNS INTEGER AS BEGIN RETURN 2; END^
ALTER PROCEDURE P_ONE RETURNS (N INTEGER) AS BEGIN N = 2; SUSPEND; END^
RECREATE PACKAGE BODY PK2 AS BEGIN
  FUNCTION G (X TYPE OF COLUMN V.ID) RETURNS INTEGER AS BEGIN RETURN X + 2; END
  PROCEDURE Q RETURNS (N INTEGER) AS BEGIN N = 2; SUSPEND; END
END^
SET TERM ; ^
COMMIT;
"""
ROUTINES_QUERY = "SET HEADING OFF;\nSELECT F_ONE(), (SELECT N FROM P_ONE), PK2.G(1), (SELECT N FROM W) FROM RDB$DATABASE;\n"


def routines_only(runner, folder):
    """AlterProceduresOnly over procedures, functions and packages alone: the script puts the routines back on the
    database it came from (changed meanwhile), by isql-fb and by tarnwick-run, with no CREATE that the database
    refuses. uvac_GetObjectScript of a package (kind 3) gives its header and body; of a packaged procedure, nothing."""
    for tool in ("isql-fb", "tarnwick-run"):
        db = os.path.join(folder, f"routines_only_{tool}.fdb")
        ea.create_db(db, "UTF8")
        ea.isql(db, ROUTINES_ONLY, "UTF8")
        before = ea.ddl(db, "UTF8")
        script = os.path.join(folder, f"routines_only_{tool}.sql")
        ea.extract(runner, folder, db, "UTF8", script,
                   "AlterProceduresOnly;Domains=NONE;Tables=NONE;Views=NONE;Triggers=NONE;Generators=NONE;"
                   "Exceptions=NONE;Roles=NONE;Procedures=ALL;UDFs=ALL", "UTF8")
        text = open(script, encoding="utf-8").read()
        check("AlterProceduresOnly: no CREATE of a collation, package or routine; the package body replaced",
              not re.search(r"(?m)^CREATE (COLLATION|PACKAGE|FUNCTION|PROCEDURE)", text)
              and "RECREATE PACKAGE BODY PK2" in text, text[:3000])
        ea.isql(db, ROUTINES_CHANGED, "UTF8")
        check(f"AlterProceduresOnly: the routines changed before {tool} runs the script",
              ea.isql(db, ROUTINES_QUERY, "UTF8").stdout.split() == ["2", "2", "3", "2"], "")
        problems = apply(runner, tool, db, script, "UTF8")
        check(f"AlterProceduresOnly: {tool} applies the script to the database it came from", not problems, problems)
        values = ea.isql(db, ROUTINES_QUERY, "UTF8").stdout.split()
        check(f"AlterProceduresOnly by {tool}: every routine and the package body are back", values == ["1", "1", "2", "1"],
              values)
        after = ea.ddl(db, "UTF8")
        check(f"AlterProceduresOnly by {tool}: isql-fb -x as before", before == after,
              "\n".join(sorted(set(before) ^ set(after)))[:2000])
    out = os.path.join(folder, "object_script.txt")
    run_block(runner, folder, (
        f"EXECUTE UVABLOCK AS\nDECLARE S VARIANT;\nBEGIN\n"
        f"  S = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey;NAMES=UTF8');\n"
        f"  uvac_SaveToFile('{out}', '[' || uvac_GetObjectScript(S, 'PK2', 3, '') || ']' || "
        f"'[' || uvac_GetObjectScript(S, 'Q', 3, '') || ']', 0);\nEND;\n"))
    text = open(out, encoding="utf-8").read()
    package, packaged = text[1:text.find("][")], text[text.find("][") + 2:-1]
    check("GetObjectScript: a package (kind 3) gives its header and its body",
          "PACKAGE PK2 AS" in package and "PACKAGE BODY PK2 AS" in package and "RETURN X + 1" in package, text[:1500])
    check("GetObjectScript: a packaged procedure is no object of kind 3", packaged == "", packaged[:500])


def whole_database_odds(runner, folder):
    """A database whose only objects are collations gets them; the system role RDB$ADMIN granted to a user is
    written as isql-fb -x writes it; a trigger's events keep their order; with VCSFiles the database's
    description has its file."""
    src = os.path.join(folder, "odds.fdb")
    ea.create_db(src, "UTF8")
    ea.isql(src, "CREATE COLLATION X68_ONLY FOR UTF8 FROM UNICODE CASE INSENSITIVE;\nGRANT RDB$ADMIN TO ANN;\n"
                 "COMMENT ON DATABASE IS 'the odds';\nCOMMIT;\n", "UTF8")
    script = os.path.join(folder, "odds.sql")
    ea.extract(runner, folder, src, "UTF8", script, "ExtractDescriptions;UseComment;ExtractPrivileges", "UTF8")
    text = open(script, encoding="utf-8").read()
    check("a database of collations alone: they are written", "CREATE COLLATION X68_ONLY" in text, text[:1500])
    # A trigger's events in the order written (isql-fb -x keeps it).
    ea.isql(src, "CREATE TABLE TT (ID INTEGER);\nSET TERM ^ ;\n"
                 "CREATE TRIGGER TT_DI FOR TT AFTER DELETE OR INSERT AS BEGIN END^\n"
                 "CREATE TRIGGER TT_UID FOR TT BEFORE UPDATE OR INSERT OR DELETE AS BEGIN END^\nSET TERM ; ^\nCOMMIT;\n",
            "UTF8")
    script = os.path.join(folder, "odds.sql")
    ea.extract(runner, folder, src, "UTF8", script, "ExtractDescriptions;UseComment;ExtractPrivileges", "UTF8")
    text = open(script, encoding="utf-8").read()
    check("a trigger's events in the order written", "AFTER DELETE OR INSERT POSITION" in text
          and "BEFORE UPDATE OR INSERT OR DELETE POSITION" in text, text[-3000:])
    check("GRANT RDB$ADMIN TO ANN is written", "GRANT RDB$ADMIN TO ANN;" in text, text[-1500:])
    replays(runner, folder, src, script, "odds")
    out = os.path.join(folder, "odds_vcs")
    ea.extract(runner, folder, src, "UTF8", out, "VCSFiles;ExtractDescriptions;UseComment", "UTF8")
    desc = os.path.join(out, "Database.desc")
    text = open(desc, encoding="utf-8").read() if os.path.exists(desc) else ""
    check("VCSFiles: the database's description has its file", "COMMENT ON DATABASE IS" in text and "'the odds'" in text,
          sorted(os.listdir(out)))


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="tw_extract_fb3_") as folder:
        routines(runner, folder)
        dialect1(runner, folder)
        under_views(runner, folder)
        typed_through_views(runner, folder)
        recreate(runner, folder)
        routines_only(runner, folder)
        whole_database_odds(runner, folder)
        comparer_charsets(runner, folder)
        grantors(runner, folder)
    print("FAILED" if ea.failed else "all passed")
    return 1 if ea.failed else 0


if __name__ == "__main__":
    sys.exit(main())
