-- Firebird 3's alternative string literals (q'{...}', q'(...)', q'[...]', q'<...>', q'!...!' and
-- any other delimiter) holding quotes, comment markers and terminators, in every place a literal
-- stands: domain defaults and checks, column defaults, a view, a procedure, a trigger and
-- descriptions; columns named by words Firebird 3 does not reserve (TYPE, KEY, DATABASE ...).
SET SQL DIALECT 3;
SET NAMES UTF8;
CREATE DATABASE '%DB%' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;

CREATE DOMAIN D_NOTE AS VARCHAR(40) DEFAULT q'{it's}' CHECK (VALUE <> q'!--;!');
CREATE TABLE KW (
  ID INTEGER NOT NULL PRIMARY KEY,
  TYPE VARCHAR(20) DEFAULT Q'(a (b))',
  KEY INTEGER,
  DATABASE VARCHAR(20) DEFAULT q'[x]]',
  PASSWORD VARCHAR(20) DEFAULT q'<;'>',
  NAMES D_NOTE,
  SKIP VARCHAR(20) DEFAULT q'x/* y */x',
  CONSTRAINT CK_KW_TYPE CHECK (TYPE <> q'{'}')
);
CREATE VIEW V_KW (ID, TYPE, NOTE) AS SELECT ID, TYPE, q'{it's; -- not a comment}' FROM KW;
SET TERM ^ ;
CREATE PROCEDURE P_KW RETURNS (R VARCHAR(40)) AS
BEGIN
  R = q'{end; begin '}';
  SUSPEND;
  R = Q'!^!';
  SUSPEND;
END^
CREATE TRIGGER T_KW FOR KW BEFORE INSERT AS
BEGIN
  IF (NEW.NAMES IS NULL) THEN NEW.NAMES = q'(it's))';
END^
SET TERM ; ^
COMMENT ON TABLE KW IS q'{Words Firebird 3 takes as names; it's "KW"}';
COMMENT ON COLUMN KW.TYPE IS q'!a /* b */ c!';
INSERT INTO KW (ID, KEY) VALUES (1, 7);
COMMIT;
