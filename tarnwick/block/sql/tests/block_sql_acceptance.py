#!/usr/bin/python3
"""A block inserts exact values through tarnwick-run; isql-fb, reading the same database, shows
them exactly: a BIGINT beyond a double's 53 bits, NUMERIC(9,2), NUMERIC(18,6), and a text that
looks like SQL."""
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


def main():
    runner = os.path.abspath(sys.argv[1])
    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    with tempfile.TemporaryDirectory(prefix="tw_block_sql_") as folder:
        db = os.path.join(folder, "exact.fdb")
        with open(os.path.join(folder, "exact.sql"), "w", encoding="utf-8") as f:
            f.write(SCRIPT.format(db=db))
        p = subprocess.run([runner, "exact.sql"], cwd=folder, env=env, capture_output=True, text=True, timeout=120)
        errors = [l for l in p.stderr.splitlines() if not l.startswith(("before:", "after: ok"))]
        if p.returncode != 0 or errors:
            sys.exit("tarnwick-run reported:\n" + "\n".join(errors[:20]))
        p = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "SYSDBA", db],
                           input="set list on; select * from T order by ID;", env=env,
                           capture_output=True, text=True, timeout=120)
        if p.returncode != 0 or p.stderr.strip():
            sys.exit("isql-fb failed: " + p.stderr)
        got = [tuple(line.split(None, 1)) for line in p.stdout.splitlines() if line.strip()]
        if got != EXPECTED:
            sys.exit(f"isql-fb shows {got}\nexpected {EXPECTED}")
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
