-- A UTF8 database written by a WIN1251 client: SET NAMES says how the script's bytes read, the
-- database's set is the one it is made with. Columns stating UTF8 (the database's own set) and
-- WIN1251, a collated domain, a procedure, Cyrillic names and texts.
SET SQL DIALECT 3;
SET NAMES WIN1251;
CREATE DATABASE '%DB%' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;

CREATE DOMAIN NW_NAME AS VARCHAR(20) CHARACTER SET UTF8 COLLATE UNICODE_CI;
CREATE DOMAIN NW_CODE AS CHAR(3) CHARACTER SET WIN1251 COLLATE PXW_CYRL;
CREATE TABLE "Книги" ("Код" INTEGER NOT NULL PRIMARY KEY,
  "Название" NW_NAME,
  CODE NW_CODE DEFAULT 'абв',
  U VARCHAR(10) CHARACTER SET UTF8 DEFAULT 'ё',
  W VARCHAR(10) CHARACTER SET WIN1251,
  N VARCHAR(10));
INSERT INTO "Книги" ("Код", "Название", CODE, W, N) VALUES (1, 'Война', 'где', 'мир', 'щи');
SET TERM ^ ;
CREATE PROCEDURE NW_FIND ("Искать" NW_NAME) RETURNS ("Код" INTEGER, T VARCHAR(10) CHARACTER SET UTF8)
AS
BEGIN
  FOR SELECT "Код", U FROM "Книги" WHERE "Название" = :"Искать" INTO :"Код", :T DO SUSPEND;
END^
SET TERM ; ^
COMMIT;
