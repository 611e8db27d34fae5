#!/usr/bin/python3
"""A database's model turned back into a database, case by case: model_from_db makes the model,
uvac_CreateModelScript (tarnwick-run) its script, isql-fb runs the script into a fresh database
without an error, and `isql-fb -x` of both databases is the same, statement for statement (comments
and generator values aside: a model holds neither). A case the model cannot hold whole makes
model_from_db name each lost object and stop (exit 3, no model); with --keep-going its model replays
and every statement that differs names one of the objects the tool named.

Cases: quoted and mixed-case names, defaults, checks (comments between default and check too), a procedure with parameter defaults and
domains, a view WITH CHECK OPTION over a view that sorts after it; trigger types of every event
combination in any order; views the block parser cannot read (window functions, OFFSET ... FETCH,
SIMILAR TO, WITH RECURSIVE); collations and character sets (user collations, a changed default
collation, built-in ones, text blobs, procedure parameters, TYPE OF COLUMN), roles and the
database's description; computed columns that read later columns or other tables' computed
columns; and what a model has no place for (identity columns, global temporary tables, PSQL
functions, database triggers, grants, named and descending key indices, filters, descriptions of
generators, roles, user collations and view columns)."""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testdata"))
from isql_checks import ENV, Checks, create_db, isql  # noqa: E402

checks = Checks()
check = checks.check

CASES = []

BASE = """CREATE DOMAIN "My Dom" AS INTEGER DEFAULT 5 CHECK (VALUE >= 0);
CREATE DOMAIN D_NAME AS VARCHAR(20) NOT NULL;
CREATE DOMAIN D_NOTE AS INTEGER DEFAULT 0 /* note */ CHECK (VALUE >= 0);
CREATE DOMAIN D_LINE AS VARCHAR(5) /* a */ DEFAULT '--' -- note
  NOT NULL CHECK (VALUE <> ')');
CREATE DOMAIN D_DASH AS INTEGER DEFAULT 0 -- note
  CHECK (VALUE >= 0);
CREATE GENERATOR "seq Lower";
CREATE GENERATOR GEN_UP;
CREATE EXCEPTION "Err Mixed" 'it''s wrong';
CREATE TABLE "Order" ("Key" INTEGER NOT NULL, "Qty" "My Dom", NAME D_NAME, "Note" VARCHAR(30) DEFAULT 'none',
  PRICE NUMERIC(10,2) DEFAULT 0 CHECK (PRICE >= 0), CONSTRAINT "pk Order" PRIMARY KEY ("Key"),
  CONSTRAINT "Qty positive" CHECK ("Qty" > 0));
CREATE TABLE "Line" (ID INTEGER NOT NULL PRIMARY KEY, "Order Key" INTEGER REFERENCES "Order" ("Key") ON DELETE CASCADE,
  AMOUNT INTEGER DEFAULT 1 NOT NULL, "Total" COMPUTED BY (AMOUNT * 2), N D_NOTE, L D_LINE, C INTEGER DEFAULT 2 -- two
  NOT NULL CHECK (C > 0 /* ) */));
CREATE UNIQUE INDEX "ix Note" ON "Order" ("Note");
CREATE DESCENDING INDEX LINE_AMOUNT ON "Line" (AMOUNT);
CREATE VIEW "Z Base" ("Key", "Qty") AS SELECT "Key", "Qty" FROM "Order";
CREATE VIEW "A Checked" ("Key", "Qty") AS SELECT "Key", "Qty" FROM "Z Base" WHERE "Qty" > 10 WITH CHECK OPTION;
SET TERM ^ ;
CREATE PROCEDURE "Get Orders" ("Min Key" "My Dom" = 0, LIMIT_N INTEGER NOT NULL = 10)
RETURNS ("Key" INTEGER, Q TYPE OF "My Dom")
AS
BEGIN
  FOR SELECT "Key", "Qty" FROM "Order" WHERE "Key" >= :"Min Key" ROWS :LIMIT_N INTO :"Key", :Q DO SUSPEND;
END^
CREATE TRIGGER "Order BI" FOR "Order" ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW."Key" IS NULL) THEN NEW."Key" = GEN_ID("seq Lower", 1);
  IF (NEW."Key" < 0) THEN EXCEPTION "Err Mixed";
END^
SET TERM ; ^
COMMIT;
"""


CASES.append(("names, defaults, checks, procedures and checked views", BASE, []))

TRIGGERS = """CREATE TABLE T (A INTEGER);
SET TERM ^ ;
CREATE TRIGGER T_UI FOR T ACTIVE BEFORE UPDATE OR INSERT POSITION 0 AS BEGIN END^
CREATE TRIGGER T_DU FOR T ACTIVE AFTER DELETE OR UPDATE POSITION 1 AS BEGIN END^
CREATE TRIGGER T_DI FOR T INACTIVE BEFORE DELETE OR INSERT POSITION 2 AS BEGIN END^
CREATE TRIGGER T_DUI FOR T ACTIVE AFTER DELETE OR UPDATE OR INSERT POSITION 3 AS BEGIN END^
CREATE TRIGGER T_UDI FOR T ACTIVE BEFORE UPDATE OR DELETE OR INSERT POSITION 4 AS BEGIN END^
CREATE TRIGGER T_IDU FOR T ACTIVE AFTER INSERT OR DELETE OR UPDATE POSITION 5 AS BEGIN END^
CREATE TRIGGER T_D FOR T ACTIVE AFTER DELETE POSITION 6 AS BEGIN END^
SET TERM ; ^
COMMIT;
"""
CASES.append(("trigger types of every event combination", TRIGGERS, []))

VIEWS = """CREATE TABLE T (N INTEGER, S VARCHAR(10));
CREATE VIEW Z_BASE (N, S) AS SELECT N, S FROM T;
CREATE VIEW B_WINDOW (N, R) AS SELECT N, ROW_NUMBER() OVER (PARTITION BY S ORDER BY N) FROM Z_BASE;
CREATE VIEW A_PAGE (N) AS SELECT N FROM Z_BASE ORDER BY N OFFSET 2 ROWS FETCH NEXT 3 ROWS ONLY;
CREATE VIEW A_SIMILAR (N) AS SELECT N FROM Z_BASE WHERE S SIMILAR TO '[a-z]+';
CREATE VIEW A_RECURSIVE (K) AS WITH RECURSIVE R (K) AS (SELECT N FROM Z_BASE UNION ALL SELECT K + 1 FROM R WHERE K < 5)
  SELECT K FROM R;
CREATE VIEW A_ON_WINDOW (N) AS SELECT N FROM B_WINDOW;
COMMIT;
"""
CASES.append(("views of window functions, OFFSET ... FETCH, SIMILAR TO and WITH RECURSIVE", VIEWS, []))

COLLATIONS = """CREATE COLLATION UNI_CI FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE;
CREATE COLLATION UNI_AI FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE ACCENT INSENSITIVE;
ALTER CHARACTER SET ISO8859_1 SET DEFAULT COLLATION DE_DE;
CREATE ROLE R_READER;
COMMENT ON DATABASE IS 'shop''s data';
CREATE DOMAIN DM_TEST AS VARCHAR(10) CHARACTER SET UTF8 COLLATE UNI_CI;
CREATE DOMAIN D_ITA AS VARCHAR(10) CHARACTER SET DOS437 COLLATE DB_ITA437;
CREATE DOMAIN D_CI AS VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI;
CREATE DOMAIN D_BLOB AS BLOB SUB_TYPE 1 CHARACTER SET WIN1251;
CREATE TABLE T1 (ID INTEGER NOT NULL, A VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI,
  B BLOB SUB_TYPE 1 CHARACTER SET BIG_5, C VARCHAR(5) CHARACTER SET ISO8859_1, D VARCHAR(5) CHARACTER SET ISO8859_1 COLLATE FR_FR,
  E VARCHAR(5) CHARACTER SET WIN1252 COLLATE WIN_PTBR, F DM_TEST, G D_CI COLLATE UNICODE, H CHAR(3) CHARACTER SET UTF8 COLLATE UNI_AI,
  CONSTRAINT T1_PK PRIMARY KEY (ID));
SET TERM ^ ;
CREATE PROCEDURE P (A TYPE OF COLUMN T1.A, B VARCHAR(5) CHARACTER SET WIN1252 COLLATE WIN_PTBR, C TYPE OF D_CI)
RETURNS (R BLOB SUB_TYPE 1 CHARACTER SET UTF8, S VARCHAR(3) CHARACTER SET UTF8 COLLATE UNI_CI)
AS
BEGIN
  SELECT A FROM T1 WHERE A = :A INTO :S;
  SUSPEND;
END^
SET TERM ; ^
COMMIT;
"""
CASES.append(("collations, character sets, TYPE OF COLUMN parameters, roles and the database's description", COLLATIONS, []))

COMPUTED = """CREATE TABLE T1 (X COMPUTED BY (NULL), Y INTEGER, Z COMPUTED BY (NULL), W COMPUTED BY (Y + 1));
ALTER TABLE T1 ALTER X COMPUTED BY (Y * 2), ALTER Z COMPUTED BY (X + 1);
CREATE TABLE T0 (K INTEGER, M COMPUTED BY (COALESCE((SELECT MAX(X) FROM T1), 0)));
CREATE TABLE T2 (K INTEGER, V COMPUTED BY ((SELECT MAX(M) FROM T0)));
CREATE VIEW V1 (X, M) AS SELECT X, M FROM T1, T0;
COMMIT;
"""
CASES.append(("computed columns reading later columns and other tables' computed columns", COMPUTED, []))

LOST = """CREATE TABLE T1 (ID INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL, U INTEGER NOT NULL,
  CONSTRAINT T1_C PRIMARY KEY (ID) USING DESCENDING INDEX T1_PK, CONSTRAINT T1_U UNIQUE (U) USING INDEX T1_UX);
CREATE GLOBAL TEMPORARY TABLE GTT (A INTEGER) ON COMMIT PRESERVE ROWS;
CREATE ROLE R1;
GRANT SELECT ON T1 TO R1;
CREATE GENERATOR G_NOTE;
CREATE COLLATION UNI_NOTE FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE;
CREATE VIEW V1 (X) AS SELECT U FROM T1;
DECLARE FILTER F_DESC INPUT_TYPE 1 OUTPUT_TYPE -4 ENTRY_POINT 'desc_filter' MODULE_NAME 'filterlib';
COMMENT ON SEQUENCE G_NOTE IS 'gen note';
COMMENT ON ROLE R1 IS 'role note';
COMMENT ON COLLATION UNI_NOTE IS 'coll note';
COMMENT ON COLUMN V1.X IS 'view column note';
SET TERM ^ ;
CREATE FUNCTION F1 (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A + 1; END^
CREATE TRIGGER DBT ON CONNECT AS BEGIN END^
SET TERM ; ^
COMMIT;
"""
CASES.append(("what a model has no place for is named", LOST,
              [("T1.ID", "identity"), ("T1_C", "descending index T1_PK"), ("T1_U", "T1_UX"), ("GTT", "global temporary"),
               ("F1", "function F1"), ("DBT", "trigger DBT"), ("R1", "SELECT on T1 to R1"), ("F_DESC", "filter F_DESC"),
               ("G_NOTE", "generator G_NOTE has a description"), ("R1", "role R1 has a description"),
               ("UNI_NOTE", "collation UNI_NOTE has a description"), ("V1", "column V1.X has a description")]))


def statements(ddl):
    """The statements of an `isql-fb -x` output, comments dropped and blanks folded, sorted; each cut
    at the terminator that SET TERM gives at that point."""
    ddl = re.sub(r"/\*.*?\*/", " ", ddl, flags=re.S)
    out, term = [], ";"
    for part in re.split(r"^(SET TERM .*)$", ddl, flags=re.M):
        m = re.match(r"SET TERM (\S+) (\S+)", part)
        if m:
            term = m.group(1)
            continue
        for s in part.split(term):
            s = " ".join(s.split())
            if s and not s.upper().startswith(("SET SQL DIALECT", "COMMIT WORK", "SET AUTODDL")):
                out.append(s)
    return sorted(out)


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, env=ENV, timeout=300, **kw)


def trigger_events(statement):
    """A trigger's events in one order: Firebird keeps them as declared, the model in its own."""
    return re.sub(r"\b(BEFORE|AFTER) ((?:INSERT|UPDATE|DELETE)(?: OR (?:INSERT|UPDATE|DELETE))+)",
                  lambda m: m.group(1) + " " + " OR ".join(sorted(m.group(2).split(" OR "))), statement)


def round_trip(runner, model_from_db, folder, title, schema, lost):
    src = os.path.join(folder, "src.fdb")
    create_db(src)
    isql(src, schema)
    model = os.path.join(folder, "src.model")
    p = run([model_from_db, src, model])
    if not lost:
        check(title + ": model_from_db makes the model without a warning", p.returncode == 0 and not p.stderr, p.stderr)
    else:
        check(title + ": model_from_db stops with exit 3 and no model", p.returncode == 3 and not os.path.exists(model),
              p.returncode)
        missing = [text for _, text in lost if text not in p.stderr]
        check(title + ": model_from_db names each lost object", not missing, (missing, p.stderr))
        p = run([model_from_db, "--keep-going", src, model])
        check(title + ": --keep-going writes the model", p.returncode == 0 and os.path.exists(model), p.stderr)
    script = os.path.join(folder, "script.sql")
    block = os.path.join(folder, "block.sql")
    with open(block, "w") as f:
        f.write(f"EXECUTE UVABLOCK AS BEGIN uvac_CreateModelScript('{model}', '{script}', 0); END;\n")
    p = run([runner, block])
    check(title + ": uvac_CreateModelScript writes the script", p.returncode == 0 and os.path.exists(script),
          (p.stdout + p.stderr)[-2000:])
    fresh = os.path.join(folder, "fresh.fdb")
    create_db(fresh)
    r = run(["isql-fb", "-q", "-bail", "-user", "SYSDBA", fresh, "-i", script])
    check(title + ": isql-fb runs the model's script without an error", r.returncode == 0 and not r.stderr.strip(),
          r.stdout + r.stderr)
    a = [trigger_events(s) for s in statements(isql(src, "", extra=["-x"]))]
    b = [trigger_events(s) for s in statements(isql(fresh, "", extra=["-x"]))]
    differ = sorted(set(a) ^ set(b))
    unnamed = [s for s in differ if not any(name in s for name, _ in lost)]
    check(title + ": isql-fb -x: the fresh database equals the source" + (" but for what was named" if lost else ""),
          not unnamed, "\n".join("- " + s if s in a else "+ " + s for s in unnamed))


def main():
    runner = os.path.abspath(sys.argv[1])
    model_from_db = os.path.abspath(sys.argv[2])
    only = sys.argv[3] if len(sys.argv) > 3 else ""
    for title, schema, lost in CASES:
        if only not in title:
            continue
        with tempfile.TemporaryDirectory(prefix="tw_model_round_") as folder:
            round_trip(runner, model_from_db, folder, title, schema, lost)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
