-- A WIN1251 database written by a WIN1251 client (this file is UTF-8; the harness passes it
-- through iconv, as a file: isql-fb loses 8-bit characters read from a pipe): Cyrillic names,
-- texts, defaults, descriptions, collations and exception messages.
-- Extracted also with: -ch WIN1251
SET SQL DIALECT 3;
SET NAMES WIN1251;
CREATE DATABASE '%DB%' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251 COLLATION PXW_CYRL;

CREATE DOMAIN D_TITLE AS VARCHAR(60) COLLATE PXW_CYRL;
CREATE DOMAIN D_CODE AS CHAR(3) CHARACTER SET WIN1251 COLLATE WIN1251_UA;
CREATE EXCEPTION E_NOT_FOUND 'Запись не найдена: ''ключ''';
CREATE EXCEPTION E_PLAIN 'plain latin message';
CREATE TABLE "Книги" (
  "Код" INTEGER NOT NULL PRIMARY KEY,
  "Название" D_TITLE NOT NULL,
  CODE D_CODE DEFAULT 'АБВ',
  NOTE BLOB SUB_TYPE TEXT CHARACTER SET WIN1251,
  LATIN VARCHAR(20) CHARACTER SET ISO8859_1 COLLATE DE_DE,
  RAW VARCHAR(10) CHARACTER SET NONE,
  BYTES CHAR(4) CHARACTER SET OCTETS
);
CREATE INDEX "Книги_назв" ON "Книги" ("Название");
CREATE VIEW "Вид" AS SELECT "Код", "Название" FROM "Книги" WHERE "Название" CONTAINING 'война';
SET TERM ^ ;
CREATE PROCEDURE P_FIND ("Искать" D_TITLE) RETURNS ("Код" INTEGER)
AS
BEGIN
  FOR SELECT "Код" FROM "Книги" WHERE "Название" = :"Искать" INTO :"Код" DO SUSPEND;
  IF ("Код" IS NULL) THEN EXCEPTION E_NOT_FOUND;
END^
SET TERM ; ^
COMMENT ON TABLE "Книги" IS 'Таблица книг';
INSERT INTO "Книги" ("Код", "Название", NOTE, LATIN) VALUES (1, 'Война и мир', 'Толстой', 'Munchen');
COMMIT;
