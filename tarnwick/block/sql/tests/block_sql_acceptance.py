#!/usr/bin/python3
"""Blocks with SQL run by tarnwick-run, their databases read by isql-fb:
- exact values: a BIGINT beyond a double's 53 bits, NUMERIC(9,2), NUMERIC(18,6) and a text that
  looks like SQL arrive exactly;
- two connections: a block creates a database, opens a second named connection, inserts into
  each, commits one and rolls back the other; isql-fb sees exactly the committed row."""
import os
import subprocess
import sys
import tempfile

SCRIPT = """SET SQL DIALECT 3;
CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE T (ID INTEGER, BIG BIGINT, MONEY NUMERIC(9,2), FINE NUMERIC(18,6), NOTE VARCHAR(60));
COMMIT;
EXECUTE UVABLOCK AS
DECLARE B BIGINT = 9007199254740993;
DECLARE M NUMERIC(9,2) = 1234567.89;
DECLARE F NUMERIC(18,6) = 123.456789;
DECLARE S VARCHAR(60) = 'O''Brien = NULL :PARAM_1_ ёж';
BEGIN
  INSERT INTO T (ID, BIG, MONEY, FINE, NOTE) VALUES (1, :B, :M, :F, :S);
  B = B + 1;
  M = -M;
  UPDATE T SET BIG = :B, MONEY = :M WHERE ID = 1 AND NOTE = :S;
  INSERT INTO T (ID, BIG, MONEY, FINE, NOTE) VALUES (2, :B - 2, :M, :F * 2, :S || '!');
END;
COMMIT;
"""

EXPECTED = [
    ("ID", "1"), ("BIG", "9007199254740994"), ("MONEY", "-1234567.89"), ("FINE", "123.456789"),
    ("NOTE", "O'Brien = NULL :PARAM_1_ ёж"),
    ("ID", "2"), ("BIG", "9007199254740992"), ("MONEY", "-1234567.89"), ("FINE", "246.913578"),
    ("NOTE", "O'Brien = NULL :PARAM_1_ ёж!"),
]


TWO_CONNECTIONS = """SET SQL DIALECT 3;
CREATE DATABASE '{folder}/main.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE T (ID INTEGER, WHO VARCHAR(20));
COMMIT;
EXECUTE UVABLOCK AS
BEGIN
  CREATE DATABASE '{folder}/second.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
  CREATE CONNECTION C2 DBNAME '{folder}/second.fdb' USER 'SYSDBA' PASSWORD 'masterkey' NAMES UTF8;
  USE C2;
  EXECUTE STATEMENT 'CREATE TABLE T (ID INTEGER, WHO VARCHAR(20))';
  COMMIT;
  INSERT INTO T (ID, WHO) VALUES (2, 'rolled back');
  USE DEFAULT;
  INSERT INTO T (ID, WHO) VALUES (1, 'committed');
  INSERT INTO C2.T (ID, WHO) VALUES (3, 'rolled back');
  COMMIT;
  USE C2;
  ROLLBACK;
END;
"""


def tarnwick_run(runner, folder, name, text, env):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text)
    p = subprocess.run([runner, name], cwd=folder, env=env, capture_output=True, text=True, timeout=120)
    errors = [l for l in p.stderr.splitlines() if not l.startswith(("before:", "after: ok"))]
    if p.returncode != 0 or errors:
        sys.exit(f"tarnwick-run {name} reported:\n" + "\n".join(errors[:20]))


def isql_rows(db, env):
    p = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "SYSDBA", db],
                       input="set list on; select * from T order by ID;", env=env,
                       capture_output=True, text=True, timeout=120)
    if p.returncode != 0 or p.stderr.strip():
        sys.exit("isql-fb failed: " + p.stderr)
    return [tuple(line.split(None, 1)) for line in p.stdout.splitlines() if line.strip()]


def main():
    runner = os.path.abspath(sys.argv[1])
    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    failed = 0
    with tempfile.TemporaryDirectory(prefix="tw_block_sql_") as folder:
        db = os.path.join(folder, "exact.fdb")
        tarnwick_run(runner, folder, "exact.sql", SCRIPT.format(db=db), env)
        got = isql_rows(db, env)
        if got != EXPECTED:
            failed += 1
            print(f"exact values: isql-fb shows {got}\nexpected {EXPECTED}")
        tarnwick_run(runner, folder, "two.sql", TWO_CONNECTIONS.format(folder=folder), env)
        main_rows, second_rows = isql_rows(os.path.join(folder, "main.fdb"), env), \
            isql_rows(os.path.join(folder, "second.fdb"), env)
        if main_rows != [("ID", "1"), ("WHO", "committed")] or second_rows != []:
            failed += 1
            print(f"two connections: main {main_rows}, second {second_rows}")
    print(f"{2 - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
