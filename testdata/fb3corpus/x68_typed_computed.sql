-- Computed columns with a declared type other than their expression's (BIGINT over a NUMERIC sum,
-- INTEGER over a product, a longer VARCHAR of another set), one reading a column declared after it,
-- and one with the type its expression gives; the system role RDB$ADMIN granted to a user.
SET SQL DIALECT 3;
SET NAMES UTF8;
CREATE DATABASE '%DB%' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;

CREATE TABLE "Цены" (
  ID INTEGER NOT NULL PRIMARY KEY,
  P NUMERIC(10,2),
  C20 BIGINT COMPUTED BY (P + 1),
  C21 INTEGER COMPUTED BY (P * 1.5),
  PLAIN COMPUTED BY (P * 2),
  "Имя" VARCHAR(20)
);
ALTER TABLE "Цены" ADD "Метка" VARCHAR(30) CHARACTER SET WIN1251 COMPUTED BY ('№' || ID || ' ' || "Имя");
ALTER TABLE "Цены" ALTER "Метка" POSITION 5;
INSERT INTO "Цены" (ID, P, "Имя") VALUES (1, 12.60, 'чай');
INSERT INTO "Цены" (ID, P, "Имя") VALUES (2, -3.25, 'кофе');
INSERT INTO "Цены" (ID, P, "Имя") VALUES (3, NULL, NULL);
CREATE VIEW "Дорогие" (ID, C20) AS SELECT ID, C20 FROM "Цены" WHERE C21 > 10;
GRANT RDB$ADMIN TO ANN;
COMMIT;
