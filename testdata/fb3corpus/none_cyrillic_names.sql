-- A CHARACTER SET NONE database whose names are Cyrillic (made by a WIN1251 client: Firebird 3
-- keeps names in UTF-8), with ASCII texts; its isql-fb -x -ch WIN1251 script holds the names in
-- WIN1251 and names no character set but the database's NONE.
-- Extracted also with: -ch WIN1251
SET SQL DIALECT 3;
SET NAMES WIN1251;
CREATE DATABASE '%DB%' USER 'SYSDBA';

CREATE TABLE "Товары" ("Код" INTEGER NOT NULL PRIMARY KEY, "Имя" VARCHAR(20), NOTE VARCHAR(10) DEFAULT 'plain');
CREATE VIEW PLAIN_VIEW ("Код") AS SELECT "Код" FROM "Товары";
CREATE VIEW "Дорогие" AS SELECT "Код", "Имя" FROM "Товары" WHERE "Код" > 1;
CREATE INDEX "Товары_имя" ON "Товары" ("Имя");
INSERT INTO "Товары" ("Код", "Имя") VALUES (1, 'one');
INSERT INTO "Товары" ("Код", "Имя") VALUES (2, 'two');
COMMENT ON TABLE "Товары" IS 'goods';
COMMIT;
