-- Defaults and checks holding comments, stored by the server as written: a comment right after
-- DEFAULT, a default over two lines, a comment between a domain's default and its check, and a
-- comment before a table check's condition.
SET SQL DIALECT 3;
SET NAMES UTF8;
CREATE DATABASE '%DB%' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;

CREATE DOMAIN D_TIGHT AS INTEGER DEFAULT/*c*/5;
CREATE DOMAIN D_TWO_LINES AS INTEGER DEFAULT
  7;
CREATE DOMAIN D_MID AS INTEGER DEFAULT 0 /* mid */ CHECK (VALUE >= 0);
CREATE TABLE T (
  ID INTEGER NOT NULL PRIMARY KEY,
  A INTEGER DEFAULT/* tight */1,
  B VARCHAR(10) DEFAULT
    'x',
  C D_MID,
  CONSTRAINT T_CHECK CHECK ( /* mid */ A > 0)
);
INSERT INTO T (ID) VALUES (1);
COMMIT;
