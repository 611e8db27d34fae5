-- Small texts the server rewrites or names itself: introduced literals (_UTF8 'x', stored as
-- _UTF8 X'78', also with a doubled quote and as a q-string), hexadecimal literals of either case,
-- parameters with DEFAULT NULL and = NULL, unnamed constraints of every kind (a foreign key
-- without its referenced columns).
SET SQL DIALECT 3;
SET NAMES UTF8;
CREATE DATABASE '%DB%' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;

CREATE TABLE PARENTS (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(5) UNIQUE);
CREATE TABLE KIDS (
  ID INTEGER NOT NULL PRIMARY KEY,
  PARENT INTEGER REFERENCES PARENTS,
  AGE INTEGER CHECK (AGE >= 0),
  TAG VARCHAR(10) DEFAULT _UTF8 'kid',
  QUOTED VARCHAR(10) DEFAULT _UTF8 'it''s',
  QTAG VARCHAR(10) DEFAULT _UTF8 q'{a'b}',
  HEX VARCHAR(10) DEFAULT x'6b6964',
  BYTES CHAR(8) CHARACTER SET OCTETS DEFAULT X'00FF'
);
SET TERM ^ ;
CREATE PROCEDURE TAGGED (T VARCHAR(10) DEFAULT NULL, U VARCHAR(10) = NULL) RETURNS (S VARCHAR(30))
AS
BEGIN
  S = COALESCE(T, _UTF8 'x') || COALESCE(U, _ISO8859_1 'y') || _UTF8 'it''s' || X'' || _utf8 x'21';
  SUSPEND;
END^
SET TERM ; ^
CREATE VIEW KID_TAGS AS SELECT ID, TAG || _UTF8 '!' AS T FROM KIDS;
