#!/usr/bin/python3
"""A block run by tarnwick-run opens an ODBC connection to an SQLite file through unixODBC and
Debian's SQLite driver, inserts a row with a cursor and reads it back; sqlite3 shows the row."""
import os
import subprocess
import sys
import tempfile

DRIVER = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"

SCRIPT = """SET SQL DIALECT 3;
CREATE DATABASE '{folder}/main.fdb' USER 'SYSDBA' PASSWORD 'masterkey';
EXECUTE UVABLOCK RETURNS (N INTEGER, S VARCHAR(200)) AS
DECLARE H INTEGER;
DECLARE C INTEGER;
DECLARE V VARIANT;
BEGIN
  H = uvac_CreateConnection(0, 'DRIVER={driver};Database={folder}/data.sqlite;UNIDIRECTIONAL=true');
  C = uvac_cr_OpenCursor(H, 'INSERT INTO people VALUES (1, 9007199254740993, ''O''''Brien = NULL :P'')');
  uvac_cr_CloseCursor(C);
  C = uvac_cr_OpenCursor(H, 'SELECT id, big, name FROM people');
  N = uvac_cr_Fetch(C, V, NULL, NULL);
  S = V['big'] || '|' || V['name'];
  SUSPEND;
  uvac_CloseConnection(H);
  S = uvac_cr_Eof(C);
END;
"""


def main():
    runner = os.path.abspath(sys.argv[1])
    if not os.path.exists(DRIVER):
        print("0 passed, 0 failed, 1 skipped: libsqliteodbc is not installed")
        return
    with tempfile.TemporaryDirectory(prefix="tw_block_odbc_") as folder:
        db = os.path.join(folder, "data.sqlite")
        subprocess.run(["sqlite3", db, "CREATE TABLE people (id INTEGER, big BIGINT, name VARCHAR(40));"],
                       check=True, timeout=60)
        with open(os.path.join(folder, "t.sql"), "w", encoding="utf-8") as f:
            f.write(SCRIPT.format(folder=folder, driver=DRIVER))
        p = subprocess.run([runner, "t.sql"], cwd=folder, capture_output=True, text=True, timeout=120)
        rows = subprocess.run(["sqlite3", db, "SELECT * FROM people"], capture_output=True, text=True,
                              timeout=60).stdout
        failed = 0
        if rows != "1|9007199254740993|O'Brien = NULL :P\n":
            failed += 1
            print("sqlite3 shows:", repr(rows), "\n", p.stdout, p.stderr)
        # The cursor was freed with its connection: its handle is an error afterwards.
        if "Wrong value specified as SQL cursor" not in p.stdout + p.stderr:
            failed += 1
            print("the closed connection's cursor was not refused:\n", p.stdout, p.stderr)
        print(f"{2 - failed} passed, {failed} failed")
        sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
