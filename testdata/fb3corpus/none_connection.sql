-- A WIN1251 database used over a NONE connection (no SET NAMES), this file kept in WIN1251 as a
-- developer on such a connection keeps it; the harness passes its bytes as they stand. Cyrillic
-- texts in defaults (a WIN1251 and a NONE one filling their VARCHAR to the limit), checks, a view, a
-- procedure body, an exception message and descriptions; CHARACTER SET NONE columns beside WIN1251
-- ones; rows.
-- Firebird 3 refuses a name whose bytes are not UTF-8 ("Malformed string"), so the names are
-- Latin, and it keeps every 8-bit character of a source or description written so as "?" (the
-- values themselves, in the BLR, keep their bytes); an exception message keeps its bytes.
-- Extracted also with: -ch WIN1251
SET SQL DIALECT 3;
CREATE DATABASE '%DB%' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251;

CREATE DOMAIN D_NAME AS VARCHAR(20) DEFAULT 'Без имени' CHECK (VALUE <> 'Никто');
CREATE DOMAIN D_RAW AS VARCHAR(5) CHARACTER SET NONE DEFAULT 'Сырьё';
CREATE EXCEPTION E_MISSING 'Нет такой записи: ''ключ''';
CREATE GENERATOR G_GOODS;
CREATE TABLE "Goods" (
  "Id" INTEGER NOT NULL PRIMARY KEY,
  "Name" D_NAME NOT NULL,
  "Full name" VARCHAR(12) DEFAULT 'Двенадцатьсм',
  "Grade" CHAR(3) DEFAULT 'Пер' CHECK ("Grade" NOT IN ('Ъъъ', 'Ььь')),
  "Raw" D_RAW,
  "Raw text" VARCHAR(8) CHARACTER SET NONE DEFAULT 'Ёж',
  "Price" NUMERIC(9,2) DEFAULT 0,
  "Note" BLOB SUB_TYPE TEXT,
  CONSTRAINT "Goods_name" CHECK ("Name" NOT STARTING WITH 'Тест')
);
CREATE INDEX "Goods_full" ON "Goods" ("Full name");
CREATE VIEW "Dear goods" ("Id", "Name", "Label") AS
  SELECT "Id", "Name", 'Дорого: ' || "Name" FROM "Goods" WHERE "Price" > 100 AND "Name" <> 'Пусто';
SET TERM ^ ;
CREATE PROCEDURE "Find" ("Look for" D_NAME) RETURNS ("Id" INTEGER, "Answer" VARCHAR(30))
AS
BEGIN
  "Answer" = 'Найдено';
  FOR SELECT "Id" FROM "Goods" WHERE "Name" = :"Look for" INTO :"Id" DO SUSPEND;
  IF ("Id" IS NULL) THEN EXCEPTION E_MISSING 'Нет: ' || :"Look for";
END^
SET TERM ; ^
COMMENT ON DATABASE IS 'База товаров';
COMMENT ON TABLE "Goods" IS 'Товары на складе';
COMMENT ON COLUMN "Goods"."Full name" IS 'Полное имя, до двенадцати букв';
COMMENT ON PROCEDURE "Find" IS 'Ищет товар по имени';
COMMENT ON EXCEPTION E_MISSING IS 'Записи нет';
INSERT INTO "Goods" ("Id", "Name", "Price", "Note") VALUES (1, 'Чайник', 250, 'Электрический, 2 л');
INSERT INTO "Goods" ("Id", "Name", "Full name", "Grade", "Raw", "Raw text", "Price")
  VALUES (2, 'Ложка', 'Ложка чайная', 'Вто', 'Сталь', 'Ёжик', 12.5);
COMMIT;
