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
database's description; computed columns that read later columns, other tables' computed
columns or a view of their own table; and what a model has no place for (identity columns, global temporary tables, PSQL
functions, database triggers, grants, named and descending key indices, filters, descriptions of
generators, roles, user collations and view columns); reserved words as names; a
WIN1251 database with Cyrillic names and texts (the script is UTF-8: isql-fb runs it with -ch UTF8);
procedures whose parameters take the type of a view's column or a computed column; a dialect 1
database (names that are words of the language standing bare); texts that end in a "--" comment and comments before a trigger's AS; names that begin with
a digit, "_" or "$"; computed columns of a declared type; procedures typed by a view's column with a
view that selects from them; views, procedures and triggers over a PSQL function (named, left out);
an inactive index, a named NOT NULL, NO ACTION rules, a COLLATE equal to the domain's, and a
lower-case index's description with upper-case names (options 1 + 2); grants of every kind (DDL
rights, Unix groups, GRANTED BY) and objects of another owner than the database's (named; that
script also replayed by tarnwick-run); selectable procedures under views over views whose bodies read
later views (their views answer as the source's); a NONE database whose objects a WIN1251 client
made (its literals keep their bytes: rows, defaults and checks from that client answer alike, read
as bytes)."""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testdata"))
from isql_checks import ENV, Checks, isql, isql_statements  # noqa: E402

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
CREATE TABLE Z_T (ID INTEGER, C COMPUTED BY (NULL));
CREATE VIEW C_V (ID) AS SELECT ID FROM Z_T;
ALTER TABLE Z_T ALTER C COMPUTED BY ((SELECT COUNT(*) FROM C_V));
COMMIT;
"""
CASES.append(("computed columns reading later columns, other tables' computed columns and views of their own table",
              COMPUTED, []))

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
               ("F1", "function F1"), ("DBT", "trigger DBT"), ("R1", "SELECT on T1 to the role R1"), ("F_DESC", "filter F_DESC"),
               ("G_NOTE", "generator G_NOTE has a description"), ("R1", "role R1 has a description"),
               ("UNI_NOTE", "collation UNI_NOTE has a description"), ("V1", "column V1.X has a description")]))


RESERVED = """CREATE DOMAIN "VALUE" AS INTEGER;
CREATE DOMAIN "ROW" AS VARCHAR(10);
CREATE GENERATOR "OFFSET";
CREATE EXCEPTION "OVER" 'x';
CREATE TABLE "ROW" ("OFFSET" INTEGER NOT NULL, "OVER" "VALUE", "TYPE" VARCHAR(5), "INDEX" INTEGER, "ROWS" "ROW",
  CONSTRAINT "PRIMARY" PRIMARY KEY ("OFFSET"));
CREATE TABLE "SCROLL" ("KEY" INTEGER NOT NULL PRIMARY KEY, "ROW" INTEGER REFERENCES "ROW" ("OFFSET"),
  "VALUE" COMPUTED BY ("KEY" + 1), CONSTRAINT "CHECK" CHECK ("KEY" > 0));
CREATE INDEX "RECURSIVE" ON "ROW" ("TYPE", "INDEX");
CREATE VIEW "SENSITIVE" ("OFFSET", "CORR") AS SELECT "OFFSET", "OVER" FROM "ROW";
SET TERM ^ ;
CREATE PROCEDURE "SQLSTATE" ("ROW" TYPE OF COLUMN "ROW"."OFFSET", "OVER" TYPE OF "VALUE") RETURNS ("OFFSET" INTEGER)
AS
BEGIN
  FOR SELECT "OFFSET" FROM "ROW" WHERE "OFFSET" = :"ROW" INTO :"OFFSET" DO SUSPEND;
END^
CREATE TRIGGER "TRIGGER" FOR "ROW" ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  NEW."OFFSET" = GEN_ID("OFFSET", 1);
END^
CREATE TRIGGER "WHEN" FOR "SENSITIVE" ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  INSERT INTO "ROW" ("OFFSET") VALUES (NEW."OFFSET");
END^
SET TERM ; ^
COMMIT;
"""
CASES.append(("reserved words as names", RESERVED, []))

# A WIN1251 database with Cyrillic names and texts (the script is UTF-8), and procedures whose
# parameters take the type of a view's column or of a computed column.
WIN1251 = """CREATE DOMAIN "Сумма" AS NUMERIC(15,2) DEFAULT 0 CHECK (VALUE >= 0);
CREATE DOMAIN D_NAME AS VARCHAR(20) DEFAULT 'без имени';
CREATE EXCEPTION "Ошибка" 'Неверное значение';
CREATE TABLE "Заказ" ("Код" INTEGER NOT NULL PRIMARY KEY, "Имя" D_NAME, "Итого" "Сумма",
  NOTE VARCHAR(30) DEFAULT 'пусто' CHECK (NOTE <> 'плохо'), TXT BLOB SUB_TYPE 1, "Вычисл" COMPUTED BY ("Код" || "Имя"));
CREATE VIEW "Вид" ("Код", "Имя") AS SELECT "Код", "Имя" FROM "Заказ" WHERE "Имя" <> 'никто';
SET TERM ^ ;
CREATE PROCEDURE "Найти" ("Код" TYPE OF COLUMN "Заказ"."Код", "Вид" TYPE OF COLUMN "Вид"."Имя")
RETURNS ("Имя" TYPE OF COLUMN "Вид"."Имя", "В" TYPE OF COLUMN "Заказ"."Вычисл")
AS
BEGIN
  SELECT "Имя" FROM "Заказ" WHERE "Код" = :"Код" INTO :"Имя";
  IF ("Имя" IS NULL) THEN "Имя" = 'нет';
  SUSPEND;
END^
CREATE TRIGGER "Заказ_BI" FOR "Заказ" ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW."Код" < 0) THEN EXCEPTION "Ошибка" 'Отрицательный код';
END^
SET TERM ; ^
COMMIT;
"""
CASES.append(("a WIN1251 database, Cyrillic names and TYPE OF COLUMN of views and computed columns", WIN1251, [],
              {"charset": "WIN1251"}))

DIALECT1 = """CREATE DOMAIN D_NUM AS NUMERIC(15,2);
CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY, AMT NUMERIC(15,2), BIG DECIMAL(18,4), TS TIMESTAMP, N D_NUM,
  NAME VARCHAR(20) DEFAULT "none", CALC COMPUTED BY (AMT * 2), CHECK (AMT >= 0));
CREATE TABLE KINDS (ID INTEGER NOT NULL PRIMARY KEY, TYPE INTEGER, KEY VARCHAR(5), CONSTRAINT KIND_TYPE UNIQUE (TYPE));
CREATE INDEX KINDS_KEY ON KINDS (KEY);
CREATE VIEW Z_BASE (ID, NAME) AS SELECT ID, NAME FROM T1 WHERE NAME <> "x";
CREATE VIEW A_TOP (ID, NAME) AS SELECT ID, NAME || " suffix" FROM Z_BASE WHERE NAME LIKE "a%";
SET TERM ^ ;
CREATE PROCEDURE P1 (A NUMERIC(15,2), B TYPE OF COLUMN T1.NAME) RETURNS (C DOUBLE PRECISION) AS
BEGIN
  C = A * 2;
  IF (B = "x") THEN C = 0;
  SUSPEND;
END^
SET TERM ; ^
COMMIT;
"""
# Names that are words of the language (TYPE, KEY) stand bare: dialect 1 takes no quoted names.
CASES.append(("a dialect 1 database", DIALECT1, [],
              {"dialect": 1, "tarnwick_run": True,
               "answers": ("INSERT INTO KINDS (ID, TYPE, KEY) VALUES (1, 2, 'k');\nCOMMIT;\n",
                           ["SELECT ID, TYPE, KEY FROM KINDS;"])}))

# Selectable procedures read by a view over a view, whose bodies read views that come later by name
# (a Latin one and a Cyrillic one): each gets its body before the view over the view, and both views
# answer as the source's.
LATER_VIEWS = """CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, QTY INTEGER);
CREATE VIEW ZV_ITEMS (ID, QTY) AS SELECT ID, QTY FROM ITEMS;
CREATE VIEW "ЯЩИК" (ID, QTY) AS SELECT ID, QTY FROM ZV_ITEMS WHERE QTY > 15;
SET TERM ^ ;
CREATE PROCEDURE P_STOCK RETURNS (ID INTEGER, QTY INTEGER) AS
BEGIN FOR SELECT ID, QTY FROM ZV_ITEMS INTO :ID, :QTY DO SUSPEND; END^
CREATE PROCEDURE P_BOX RETURNS (ID INTEGER, QTY INTEGER) AS
BEGIN FOR SELECT ID, QTY FROM "ЯЩИК" INTO :ID, :QTY DO SUSPEND; END^
SET TERM ; ^
CREATE VIEW A_STOCK (ID, QTY) AS SELECT ID, QTY FROM P_STOCK;
CREATE VIEW B_STOCK (ID, QTY) AS SELECT ID, QTY FROM A_STOCK;
CREATE VIEW A_BOX (ID, QTY) AS SELECT ID, QTY FROM P_BOX;
CREATE VIEW B_BOX (ID, QTY) AS SELECT ID, QTY FROM A_BOX;
COMMIT;
"""
CASES.append(("procedures under views over views reading later views", LATER_VIEWS, [],
              {"charset": "UTF8", "tarnwick_run": True,
               "answers": ("INSERT INTO ITEMS VALUES (1, 10);\nINSERT INTO ITEMS VALUES (2, 20);\nCOMMIT;\n",
                           ["SELECT ID, QTY FROM B_STOCK ORDER BY ID;", "SELECT ID, QTY FROM B_BOX ORDER BY ID;"])}))

# Texts that end in a "--" comment (what the script writes after them starts a new line), and
# comments before a trigger's AS.
COMMENTS = """CREATE DOMAIN D1 AS INTEGER DEFAULT 1 CHECK (VALUE > 0 -- dom note
);
CREATE TABLE T (A INTEGER CHECK (A > 0 -- col note
), B COMPUTED BY (A + 1 -- comp note
), C INTEGER DEFAULT 0 -- def note
, D D1, CONSTRAINT T_CHK CHECK (A < 100 -- named note
));
CREATE VIEW V1 (A) AS SELECT A FROM T -- trailing note; with a semicolon
;
SET TERM ^ ;
CREATE PROCEDURE P RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END -- proc note
^
CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN END -- trig note
^
CREATE TRIGGER T_LEAD FOR T BEFORE INSERT POSITION 1 /* lead */ AS BEGIN END^
CREATE TRIGGER T_LEAD_LINE FOR T BEFORE INSERT POSITION 2 -- lead
AS BEGIN END^
CREATE PROCEDURE P2 (A INTEGER) -- c
RETURNS (B INTEGER) /* d */ AS BEGIN B = A; SUSPEND; END^
SET TERM ; ^
CREATE VIEW V2 /* x */ AS /* y */ SELECT A FROM T;
COMMIT;
"""
CASES.append(("texts that end in a line comment and comments before AS", COMMENTS, []))

# Names that begin with a digit, "_" or "$"; computed columns of a declared type (and of none); a
# procedure typed by a view's column and by a computed column, and a view that selects from it.
PLAIN_NAMES = """CREATE TABLE "1ABC" ("_X" INTEGER NOT NULL, "$Y" VARCHAR(10), P INTEGER,
  XI INTEGER COMPUTED BY (P * 1.5), XV VARCHAR(60) COMPUTED BY ("$Y" || 'a'),
  XL VARCHAR(5) CHARACTER SET WIN1252 COMPUTED BY ("$Y"), XN COMPUTED BY (P * 1.5), XZ COMPUTED BY (NULL),
  CONSTRAINT "_PK" PRIMARY KEY ("_X"));
CREATE INDEX "9IDX" ON "1ABC" (P);
CREATE VIEW "_V" ("_X", "$Y") AS SELECT "_X", "$Y" FROM "1ABC";
ALTER TABLE "1ABC" ADD XD BIGINT COMPUTED BY ((SELECT COUNT(*) FROM "_V"));
SET TERM ^ ;
CREATE PROCEDURE "$P" (A TYPE OF COLUMN "_V"."$Y") RETURNS (B TYPE OF COLUMN "_V"."$Y", C TYPE OF COLUMN "1ABC".XI)
AS BEGIN B = A; C = 1; SUSPEND; END^
SET TERM ; ^
CREATE VIEW "0_ON_P" (B) AS SELECT B FROM "$P"('a');
COMMIT;
"""
CASES.append(("names that begin with a digit, _ or $, computed columns' types, stubs before the views over them",
              PLAIN_NAMES, []))

# What uses a function or package the model drops (an expression index too) is named and left out;
# an inactive index, a named NOT NULL, NO ACTION rules and a COLLATE equal to the domain's; a
# lower-case index's description with upper-case names (options 1 + 2).
DEPENDENTS = """CREATE COLLATION UNI_CI FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE;
CREATE DOMAIN DM AS VARCHAR(10) COLLATE UNI_CI;
CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY);
CREATE TABLE T (ID INTEGER CONSTRAINT ID_NN NOT NULL, A DM COLLATE UNI_CI, B DM,
  R1 INTEGER REFERENCES P ON DELETE NO ACTION, R2 INTEGER REFERENCES P ON UPDATE NO ACTION);
CREATE INDEX IX_OFF ON T (A);
ALTER INDEX IX_OFF INACTIVE;
CREATE INDEX "ix_low" ON T (B);
COMMENT ON INDEX "ix_low" IS 'lower';
SET TERM ^ ;
CREATE FUNCTION F1 (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X + 1; END^
CREATE PROCEDURE P_F RETURNS (Y INTEGER) AS BEGIN Y = F1(1); SUSPEND; END^
CREATE PACKAGE PKG AS BEGIN FUNCTION PF (X INTEGER) RETURNS INTEGER DETERMINISTIC; END^
CREATE PACKAGE BODY PKG AS BEGIN FUNCTION PF (X INTEGER) RETURNS INTEGER DETERMINISTIC AS BEGIN RETURN X; END END^
SET TERM ; ^
CREATE INDEX IX_F1 ON T COMPUTED BY (F1(ID));
CREATE INDEX IX_PF ON T COMPUTED BY (PKG.PF(ID) + 1);
CREATE VIEW V_F (Y) AS SELECT F1(ID) FROM T;
CREATE VIEW V_ON_P (Y) AS SELECT Y FROM P_F;
CREATE VIEW VPK (Y) AS SELECT PKG.PF(ID) FROM T;
SET TERM ^ ;
CREATE PROCEDURE P_ON_V RETURNS (Y INTEGER) AS BEGIN FOR SELECT Y FROM V_F INTO :Y DO SUSPEND; END^
CREATE TRIGGER V_F_BI FOR V_F BEFORE INSERT AS BEGIN END^
SET TERM ; ^
COMMIT;
"""
CASES.append(("what uses a dropped function, inactive indices, named NOT NULL, NO ACTION, COLLATE", DEPENDENTS,
              [("F1", "function F1"), ("P_F", "P_F uses the function F1"), ("V_F", "V_F uses the function F1"),
               ("IX_F1", "IX_F1 uses the function F1"), ("PKG", "package PKG"), ("IX_PF", "IX_PF uses the package PKG"),
               ("VPK", "VPK uses the package PKG;"),
               ("V_ON_P", "V_ON_P uses the procedure P_F"), ("P_ON_V", "P_ON_V uses the view V_F"),
               ("V_F_BI", "trigger V_F_BI of V_F"), ("ID_NN", "NOT NULL constraint ID_NN"),
               ("ID INTEGER NOT NULL", "of column T.ID")],
              {"flags": 3, "charset": "UTF8"}))


# Grants of every kind isql-fb -x writes are named, each as GRANT writes it: DDL rights and roles (granted
# to oneself too), a Unix group as grantee, a grantor other than the owner, rights on generators,
# exceptions and procedures, a role membership; a table and a view of another owner than the
# database's. The script is replayed by tarnwick-run too.
GRANTS = """CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N VARCHAR(10));
CREATE ROLE R_READ;
CREATE GENERATOR G1;
CREATE EXCEPTION E1 'x';
SET TERM ^ ;
CREATE PROCEDURE P1 AS BEGIN END^
SET TERM ; ^
GRANT CREATE TABLE TO USER JOE;
GRANT ALTER ANY PROCEDURE TO ROLE R_READ;
GRANT DROP ANY VIEW TO USER JOE WITH GRANT OPTION;
GRANT CREATE SEQUENCE TO USER SYSDBA;
GRANT CREATE TABLE TO USER OWNER_JOE;
GRANT CREATE VIEW TO USER OWNER_JOE;
GRANT ALTER DATABASE TO USER DB_ANN;
GRANT SELECT ON T TO GROUP STAFF;
GRANT CREATE ROLE TO GROUP STAFF;
GRANT UPDATE (N) ON T TO USER COL_ANN GRANTED BY BOB;
GRANT USAGE ON SEQUENCE G1 TO USER GEN_USER;
GRANT USAGE ON EXCEPTION E1 TO USER EXC_USER;
GRANT EXECUTE ON PROCEDURE P1 TO USER PRC_USER;
GRANT R_READ TO ROLE_ANN WITH ADMIN OPTION;
GRANT R_READ TO SYSDBA;
COMMIT;
"""
CASES.append(("grants: DDL rights, Unix groups, GRANTED BY, generators, exceptions, roles; owners", GRANTS,
              [("JOE", "grant of CREATE TABLE to the user JOE;"),
               ("R_READ", "grant of ALTER ANY PROCEDURE to the role R_READ;"),
               ("JOE", "grant of DROP ANY VIEW to the user JOE with grant option;"),
               ("SYSDBA", "grant of CREATE GENERATOR to the user SYSDBA;"),
               ("OWNER_JOE", "grant of CREATE TABLE to the user OWNER_JOE;"),
               ("OWNER_JOE", "grant of CREATE VIEW to the user OWNER_JOE;"),
               ("T_JOE", "table T_JOE belongs to OWNER_JOE; the model keeps no owner"),
               ("V_JOE", "view V_JOE belongs to OWNER_JOE;"),
               ("READER", "grant of SELECT on T_JOE to the user READER, granted by OWNER_JOE;"),
               ("DB_ANN", "grant of ALTER DATABASE to the user DB_ANN;"),
               ("STAFF", "grant of SELECT on T to the group STAFF;"),
               ("STAFF", "grant of CREATE ROLE to the group STAFF;"),
               ("COL_ANN", "grant of UPDATE (N) on T to the user COL_ANN, granted by BOB;"),
               ("GEN_USER", "grant of USAGE on the generator G1 to the user GEN_USER;"),
               ("EXC_USER", "grant of USAGE on the exception E1 to the user EXC_USER;"),
               ("PRC_USER", "grant of EXECUTE on the procedure P1 to the user PRC_USER;"),
               ("ROLE_ANN", "grant of the role R_READ to the user ROLE_ANN with admin option;"),
               ("SYSDBA", "grant of the role R_READ to the user SYSDBA;")],
              {"tarnwick_run": True, "then_as": ("OWNER_JOE", """CREATE TABLE T_JOE (ID INTEGER);
CREATE VIEW V_JOE AS SELECT ID FROM T_JOE;
GRANT SELECT ON T_JOE TO READER;
COMMIT;
""")}))


# A procedure whose body reads a view straight over itself, under views over views: the view comes
# before the body, the views over views after it.
SELF_VIEW = """CREATE TABLE TT (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER);
SET TERM ^ ;
CREATE PROCEDURE PRC (X INTEGER) RETURNS (OUTV INTEGER) AS BEGIN OUTV = X; SUSPEND; END^
SET TERM ; ^
CREATE VIEW ZV (OUTV) AS SELECT OUTV FROM PRC(2);
SET TERM ^ ;
ALTER PROCEDURE PRC (X INTEGER) RETURNS (OUTV INTEGER) AS BEGIN
  IF (X = 1) THEN FOR SELECT OUTV FROM ZV INTO :OUTV DO SUSPEND;
  ELSE BEGIN OUTV = X * 10 + (SELECT COUNT(*) FROM TT); SUSPEND; END
END^
SET TERM ; ^
CREATE VIEW W1 (OUTV) AS SELECT OUTV FROM PRC(1);
CREATE VIEW W2 (OUTV) AS SELECT OUTV FROM W1;
COMMIT;
"""
CASES.append(("a procedure reading a view straight over itself, under views over views", SELF_VIEW, [],
              {"charset": "UTF8", "tarnwick_run": True,
               "answers": ("INSERT INTO TT VALUES (1, 1);\nCOMMIT;\n",
                           ["SELECT OUTV FROM W2;", "SELECT OUTV FROM ZV;", "SELECT OUTV FROM PRC(1);"])}))

# A domain's check and a computed column over a function the model drops: each is left out and
# named, the domain and its columns stay; the left-out column's description goes with it (option 3).
FUNCTION_CHECKS = """SET TERM ^ ;
CREATE FUNCTION F_ADD (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X + 1; END^
SET TERM ; ^
CREATE DOMAIN D_ADD AS INTEGER CHECK (VALUE IS NULL OR VALUE < F_ADD(100));
CREATE TABLE TD (ID INTEGER NOT NULL PRIMARY KEY, V D_ADD);
CREATE TABLE T2 (ID INTEGER NOT NULL PRIMARY KEY, C COMPUTED BY (F_ADD(ID)));
COMMENT ON COLUMN T2.C IS 'left out';
COMMIT;
"""
CASES.append(("a domain check and a described computed column over a dropped function", FUNCTION_CHECKS,
              [("F_ADD", "function F_ADD"), ("D_ADD", "the check of domain D_ADD uses the function F_ADD"),
               ("T2", "computed column T2.C uses the function F_ADD")],
              {"flags": 3, "charset": "UTF8", "tarnwick_run": True,
               "answers": ("INSERT INTO TD VALUES (1, 5);\nINSERT INTO T2 VALUES (1);\nCOMMIT;\n",
                           ["SELECT ID, V FROM TD;", "SELECT ID FROM T2;"])}))


# Descriptions of the indices of named keys: the model keeps none, and says so.
KEY_INDEX_NOTES = """CREATE TABLE KP (ID INTEGER NOT NULL, U INTEGER, R INTEGER,
  CONSTRAINT PK_KP PRIMARY KEY (ID), CONSTRAINT UQ_KP UNIQUE (U), CONSTRAINT FK_KP FOREIGN KEY (R) REFERENCES KP (ID));
COMMENT ON INDEX PK_KP IS 'primary';
COMMENT ON INDEX UQ_KP IS 'unique';
COMMENT ON INDEX FK_KP IS 'foreign';
COMMIT;
"""
CASES.append(("descriptions of the indices of named keys", KEY_INDEX_NOTES,
              [("PK_KP", "index PK_KP of the PRIMARY KEY constraint PK_KP has a description"),
               ("UQ_KP", "index UQ_KP of the UNIQUE constraint UQ_KP has a description"),
               ("FK_KP", "index FK_KP of the FOREIGN KEY constraint FK_KP has a description")],
              {"flags": 3, "charset": "UTF8"}))


# A database of set NONE whose objects a WIN1251 client made: each literal keeps its 8-bit bytes
# (`_WIN1251 x'..'`) in defaults, checks, computed columns, index expressions, views, procedures
# and triggers, so the defaults applied and the checks tried from that client answer as the
# source's.
NONE_8BIT = """CREATE DOMAIN D_NOTE AS VARCHAR(10) DEFAULT 'нет' CHECK (VALUE <> 'запрет');
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, C VARCHAR(10) DEFAULT 'пусто', N D_NOTE,
  U VARCHAR(10) CHARACTER SET UTF8 DEFAULT 'да', G VARCHAR(10),
  K COMPUTED BY (C || 'к'), CONSTRAINT CK CHECK (G <> 'плохо'));
CREATE INDEX T_X ON T COMPUTED BY (C || 'ы');
CREATE VIEW V (ID, C, W) AS SELECT ID, C, 'вид' FROM T WHERE C <> 'скрыт';
SET TERM ^ ;
CREATE PROCEDURE P (A VARCHAR(10) = 'арг') RETURNS (R VARCHAR(20)) AS BEGIN R = A || 'проц'; SUSPEND; END^
CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.C = 'замена') THEN NEW.C = 'заменено';
END^
SET TERM ; ^
COMMIT;
"""
OCTETS = "CAST({} AS VARCHAR(40) CHARACTER SET OCTETS)"
CASES.append(("a NONE database a WIN1251 client made: literals keep their bytes", NONE_8BIT, [],
              {"charset": "NONE", "client": "WIN1251", "tarnwick_run": True,
               "answers": ("INSERT INTO T (ID, N) VALUES (1, 'ok');\nINSERT INTO T (ID, C, N) VALUES (2, 'замена', 'ok');\n"
                           "INSERT INTO T (ID, C, N) VALUES (3, 'скрыт', 'ok');\nCOMMIT;\n",
                           ["SELECT ID, " + ", ".join(OCTETS.format(c) for c in "C N U K".split()) +
                            " FROM T ORDER BY ID;",
                            "SELECT ID, " + OCTETS.format("W") + " FROM V ORDER BY ID;",
                            "SELECT " + OCTETS.format("R") + " FROM P;",
                            "SELECT " + OCTETS.format("R") + " FROM P('б');",
                            "SELECT ID FROM T WHERE C || 'ы' = 'пустоы';"]),
               # tried from the same client on both sides, each answered as the source answers it
               "tried": ["INSERT INTO T (ID, N, G) VALUES (10, 'ok', '%s');" % v for v in ("плохо", "пусто", "abc")] +
                        ["INSERT INTO T (ID, N) VALUES (11, '%s');" % v for v in ("запрет", "нет")] +
                        ["INSERT INTO T (ID) VALUES (12);"]}))

def create_database(path, dialect=3, charset=""):
    cs = f" DEFAULT CHARACTER SET {charset}" if charset else ""
    p = subprocess.run(["isql-fb", "-q", "-sqldialect", str(dialect)], capture_output=True, text=True, env=ENV,
                       input=f"SET SQL DIALECT {dialect};\nCREATE DATABASE '{path}' USER 'SYSDBA'{cs};\n")
    if p.returncode != 0:
        raise SystemExit(p.stderr)


def statements(ddl):
    """The statements of an `isql-fb -x` output (comments dropped, blanks folded), sorted."""
    return sorted(isql_statements(ddl))


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, env=ENV, timeout=300, **kw)


CODECS = {"UTF8": "utf-8", "WIN1251": "cp1251", "WIN1252": "cp1252", "NONE": "utf-8"}


def client_run(db, sql, client):
    """isql-fb runs sql on db from a client of that set, the text in its bytes (from a file: isql-fb
    drops 8-bit bytes it reads from a pipe)."""
    with tempfile.NamedTemporaryFile(suffix=".sql") as f:
        f.write(sql.encode(CODECS[client]))
        f.flush()
        return subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", "-ch", client, db, "-i", f.name],
                              capture_output=True, timeout=300, env=ENV)


def as_client(db, sql, client):
    p = client_run(db, sql, client)
    if p.returncode != 0 or p.stderr.strip():
        raise SystemExit(f"isql-fb failed on {db}: {p.stderr[:2000]}")


def outcome(db, statement, client):
    """What the server answers to the statement from a client of that set (rolled back): its error
    (trigger and file names set aside), or "accepted"."""
    p = client_run(db, statement + "\nROLLBACK;\n", client)
    return re.sub(rb"'CHECK_\d+'|\nAfter line .*", b"", p.stderr).decode(CODECS[client], "replace").strip() or "accepted"


def hex_literals_as_text(statement):
    """`_WIN1251 x'E4E0'` as the letters it holds ('да'): a literal kept in its bytes reads so."""
    def letters(m):
        return "'" + bytes.fromhex(m.group(2)).decode(CODECS.get(m.group(1), "latin-1")).replace("'", "''") + "'"
    return re.sub(r"_(\w+) [xX]'([0-9A-Fa-f]*)'", letters, statement)


def trigger_events(statement):
    """A trigger's events in one order: Firebird keeps them as declared, the model in its own."""
    return re.sub(r"\b(BEFORE|AFTER) ((?:INSERT|UPDATE|DELETE)(?: OR (?:INSERT|UPDATE|DELETE))+)",
                  lambda m: m.group(1) + " " + " OR ".join(sorted(m.group(2).split(" OR "))), statement)


def round_trip(runner, model_from_db, folder, title, schema, lost, options=None):
    options = dict(options or {})
    flags = options.pop("flags", 0)
    tarnwick_run = options.pop("tarnwick_run", False)
    then_as = options.pop("then_as", None)
    # Rows given to the source and to each replayed database, and queries that must answer alike there.
    answers = options.pop("answers", None)
    # The client set the source's objects, rows and refused statements are written from (else UTF8);
    # the replays' literals then stand as `_SET x'..'` where the source text reads them as letters.
    client = options.pop("client", "UTF8")
    tried = options.pop("tried", [])
    src = os.path.join(folder, "src.fdb")
    create_database(src, **options)
    utf8 = ["-ch", "UTF8"]
    as_client(src, schema, client)
    if answers:
        as_client(src, answers[0], client)
    if then_as:
        p = run(["isql-fb", "-q", "-user", then_as[0], *utf8, src], input=then_as[1])
        check(title + ": " + then_as[0] + " makes his objects", p.returncode == 0 and not p.stderr.strip(), p.stderr)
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
        f.write(f"EXECUTE UVABLOCK AS BEGIN uvac_CreateModelScript('{model}', '{script}', {flags}); END;\n")
    p = run([runner, block])
    check(title + ": uvac_CreateModelScript writes the script", p.returncode == 0 and os.path.exists(script),
          (p.stdout + p.stderr)[-2000:])
    fresh = os.path.join(folder, "fresh.fdb")
    create_database(fresh, **options)
    r = run(["isql-fb", "-q", "-bail", "-user", "SYSDBA", *utf8, fresh, "-i", script])
    check(title + ": isql-fb runs the model's script without an error", r.returncode == 0 and not r.stderr.strip(),
          r.stdout + r.stderr)
    a = [trigger_events(hex_literals_as_text(s)) for s in statements(isql(src, "", extra=utf8 + ["-x"]))]
    b = [trigger_events(hex_literals_as_text(s)) for s in statements(isql(fresh, "", extra=utf8 + ["-x"]))]
    differ = sorted(set(a) ^ set(b))
    unnamed = [s for s in differ if not any(name in s for name, _ in lost)]
    check(title + ": isql-fb -x: the fresh database equals the source" + (" but for what was named" if lost else ""),
          not unnamed, "\n".join("- " + s if s in a else "+ " + s for s in unnamed))
    def answer_alike(db, by):
        if not answers:
            return
        p = client_run(db, answers[0], client)
        check(title + ": " + by + "'s database takes the source's rows", p.returncode == 0 and not p.stderr.strip(),
              p.stderr)
        for q in answers[1]:
            want, got = (client_run(x, q, client) for x in (src, db))
            want, got = ((x.stdout + x.stderr).decode(CODECS[client]) for x in (want, got))
            check(title + ": " + by + "'s database answers " + q + " as the source", want == got, (want, got))
        for statement in tried:
            want, got = outcome(src, statement, client), outcome(db, statement, client)
            check(title + ": " + by + "'s database answers " + statement + " as the source", want == got, (want, got))
    answer_alike(fresh, "isql-fb")
    if tarnwick_run:
        again = os.path.join(folder, "again.fdb")
        create_database(again, **options)
        r = run([runner, "-c", f"db_name={again};user_name=SYSDBA;lc_ctype=UTF8", script])
        check(title + ": tarnwick-run runs the model's script without an error", r.returncode == 0,
              (r.stdout + r.stderr)[-2000:])
        c = [trigger_events(hex_literals_as_text(s)) for s in statements(isql(again, "", extra=utf8 + ["-x"]))]
        check(title + ": isql-fb -x: tarnwick-run's database equals isql-fb's", c == b,
              "\n".join(sorted(set(b) ^ set(c))))
        answer_alike(again, "tarnwick-run")


def main():
    runner = os.path.abspath(sys.argv[1])
    model_from_db = os.path.abspath(sys.argv[2])
    only = sys.argv[3] if len(sys.argv) > 3 else ""
    for title, schema, lost, *options in CASES:
        if only not in title:
            continue
        with tempfile.TemporaryDirectory(prefix="tw_model_round_") as folder:
            round_trip(runner, model_from_db, folder, title, schema, lost, *options)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
