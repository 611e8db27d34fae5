-- Shows: a computed column whose expression changes is dropped and added again and loses its column privileges: they are given again.
-- Pipeline: compare-changed-db
SET SQL DIALECT 3;
SET NAMES UTF8;
CREATE DATABASE '%DB%' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;
CREATE TABLE T (ID INTEGER NOT NULL, C COMPUTED BY (ID + 1));
GRANT REFERENCES (C) ON T TO USER BOB;
GRANT UPDATE (ID) ON T TO USER BOB;
COMMIT;
