#!/usr/bin/python3
"""uvac_CopyData run by tarnwick-run, the databases read by isql-fb and sqlite3:
- 1200 rows (BIGINT beyond a double's 53 bits, NUMERIC(18,4), Cyrillic VARCHAR, text blob) copied
  between two Firebird databases read the same in both;
- the same rows in an SQLite file, read through unixODBC and libsqliteodbc, copied into a table
  that CreateTable makes: isql-fb shows what sqlite3 shows;
- a duplicate key planted at source row 1100 stops the copy with 1000 rows committed (and says so);
- an EmptyTable value that is no switch is refused before anything is deleted;
- the password given in the connection text never reaches tarnwick-run's output."""
import os
import sqlite3
import subprocess
import sys
import tempfile

DRIVER = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"

SCRIPT = """SET SQL DIALECT 3;
CREATE DATABASE '{folder}/dst.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE ACCOUNTS (ID BIGINT NOT NULL PRIMARY KEY, AMOUNT NUMERIC(18,4), NAME VARCHAR(40), NOTE BLOB SUB_TYPE 1);
CREATE TABLE DUPS (ID BIGINT NOT NULL PRIMARY KEY, AMOUNT NUMERIC(18,4), NAME VARCHAR(40), NOTE BLOB SUB_TYPE 1);
CREATE TABLE KEEP (ID INTEGER);
INSERT INTO KEEP VALUES (1);
COMMIT;
CREATE DATABASE '{folder}/src.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE SRC (POS INTEGER, ID BIGINT, AMOUNT NUMERIC(18,4), NAME VARCHAR(40), NOTE BLOB SUB_TYPE 1);
COMMIT;
EXECUTE UVABLOCK AS
DECLARE I INTEGER;
DECLARE S VARIANT;
DECLARE D VARIANT;
DECLARE Q VARIANT;
DECLARE N VARIANT;
BEGIN
  FOR I = 1 TO 1200 DO
    INSERT INTO SRC VALUES (:I, 9007199254740000 + :I, :I + 0.1234, 'Строка ' || :I || ' ёж', 'Заметка ' || :I);
  UPDATE SRC SET ID = 9007199254740005 WHERE POS = 1100;
  COMMIT;
  S = uvac_CreateConnection(2, 'DBName={folder}/src.fdb;user=SYSDBA;password=secret;NAMES=UTF8');
  D = uvac_CreateConnection(2, 'DBName={folder}/dst.fdb;user=SYSDBA;password=secret;NAMES=UTF8');
  Q = uvac_CreateConnection(0, 'DRIVER={driver};Database={folder}/src.sqlite');
  N = uvac_CopyData(S, D, 'accounts', '-- every row but the planted one
    select ID, AMOUNT, NAME, NOTE from SRC where POS <> 1100 order by POS', NULL, NULL);
  uvac_Progress('firebird copied ' || N);
  N = uvac_CopyData(Q, D, 'FROM_SQLITE', 'SELECT id, amount, name, note FROM src ORDER BY id', 'CreateTable=Yes', NULL);
  uvac_Progress('sqlite copied ' || N);
  TRY
    N = uvac_CopyData(S, D, 'KEEP', 'SELECT POS FROM SRC', 'EmptyTable=sure', NULL);
  EXCEPT
    uvac_Progress('refused: ' || uvac_err_Message());
  END
  TRY
    N = uvac_CopyData(S, D, 'DUPS', 'SELECT ID, AMOUNT, NAME, NOTE FROM SRC ORDER BY POS', 'CommitAfter=500', NULL);
  EXCEPT
    uvac_Progress('stopped: ' || uvac_err_Message());
  END
END;
"""

ROWS = "SELECT ID || '|' || AMOUNT || '|' || NAME || '|' || CAST(NOTE AS VARCHAR(100)) FROM {table} {where} ORDER BY ID;"


def isql(db, sql):
    out = subprocess.run(["isql-fb", "-q", "-u", "SYSDBA", "-p", "masterkey", "-ch", "UTF8", db],
                         input="SET HEADING OFF;\n" + sql, capture_output=True, text=True, timeout=120)
    if out.returncode != 0 or out.stderr:
        raise SystemExit("isql-fb failed: " + out.stderr)
    return [line.strip() for line in out.stdout.splitlines() if line.strip()]


def main():
    runner = os.path.abspath(sys.argv[1])
    failed = 0

    def check(name, ok, detail=""):
        nonlocal failed
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail))
        failed += 0 if ok else 1

    with tempfile.TemporaryDirectory(prefix="tw_copydata_") as folder:
        lite = sqlite3.connect(os.path.join(folder, "src.sqlite"))
        lite.execute("CREATE TABLE src (id BIGINT, amount NUMERIC(18,4), name VARCHAR(40), note TEXT)")
        lite.executemany("INSERT INTO src VALUES (?, ?, ?, ?)",
                         [(9007199254740000 + i, i + 0.1234, "Строка %d ёж" % i, "Заметка %d" % i)
                          for i in range(1, 1201)])
        lite.commit()
        lite.close()
        with open(os.path.join(folder, "t.sql"), "w", encoding="utf-8") as f:
            f.write(SCRIPT.format(folder=folder, driver=DRIVER))
        run = subprocess.run([runner, os.path.join(folder, "t.sql")], capture_output=True, text=True, timeout=300)
        output = run.stdout + run.stderr
        progress = [line for line in output.splitlines() if line.startswith("progress: ")]
        check("tarnwick-run ends well", run.returncode == 0, output[-2000:])
        check("the password stays out of the output", output.count("secret") == 0)
        check("row counts", progress[:2] == ["progress: firebird copied 1199", "progress: sqlite copied 1200"],
              str(progress))

        src = isql(os.path.join(folder, "src.fdb"), ROWS.format(table="SRC", where="WHERE POS <> 1100"))
        dst = isql(os.path.join(folder, "dst.fdb"), ROWS.format(table="ACCOUNTS", where=""))
        check("Firebird to Firebird: same values", len(src) == 1199 and src == dst,
              "%d %d %s %s" % (len(src), len(dst), src[:1], dst[:1]))
        check("BIGINT exact", "9007199254741200|1200.1234|Строка 1200 ёж|Заметка 1200" in dst, str(dst[-1:]))

        lite_rows = subprocess.run(["sqlite3", os.path.join(folder, "src.sqlite"),
                                    "SELECT id || '|' || printf('%.4f', amount) || '|' || name || '|' || note "
                                    "FROM src ORDER BY id"], capture_output=True, text=True, check=True).stdout.splitlines()
        fb_rows = isql(os.path.join(folder, "dst.fdb"), ROWS.replace("ID", '"id"').replace("AMOUNT", 'CAST("amount" AS NUMERIC(18,4))')
                       .replace("NAME", '"name"').replace("NOTE", '"note"').format(table="FROM_SQLITE", where=""))
        check("SQLite through ODBC into a created table: same values",
              len(fb_rows) == 1200 and fb_rows == lite_rows,
              "%s / %s" % (fb_rows[:2], lite_rows[:2]))

        keep = isql(os.path.join(folder, "dst.fdb"), "SELECT COUNT(*) FROM KEEP;")
        check("a wrong switch value deletes nothing", keep == ["1"] and any(
            "refused: Invalid value of option EmptyTable: SURE" in p for p in progress), str(progress))
        dups = isql(os.path.join(folder, "dst.fdb"), "SELECT COUNT(*) FROM DUPS;")
        check("duplicate at row 1100 leaves 1000 rows", dups == ["1000"], str(dups))
        check("the error tells what was committed",
              any("stopped:" in p and "row 1100; rows committed: 1000" in p for p in progress), str(progress))
    print("%d failed" % failed)
    sys.exit(1 if failed else 0)


main()
