#!/usr/bin/python3
"""Server-side conditions and assignments of blocks, checked against isql-fb.

A block evaluates a table of conditions on variables (texts longer and shorter than the other
operand, Cyrillic text, NUMERIC(18,4) against an INTEGER column, BIGINT, DATE, NULL) in IF and in
server-side assignments, and writes its answers into a table; isql-fb evaluates the same conditions
with the variables written as literals. The answers must be identical.

Also: a statement naming a connection the block does not have is reported once and skipped, and
the block goes on (its UPDATE is done); a missing SET BLOBFILE file ends the run before the next
INSERT."""
import os
import subprocess
import sys
import tempfile

# name: (declaration, literal for isql-fb)
VARIABLES = {
    "S": ("VARCHAR(20) = 'abcdef'", "'abcdef'"),
    "SH": ("VARCHAR(5) = 'ab'", "'ab'"),
    "CY": ("VARCHAR(20) = 'Привет мир'", "'Привет мир'"),
    "N": ("NUMERIC(18,4) = 12.5", "12.5000"),
    "NI": ("NUMERIC(18,4) = 3", "3.0000"),
    "B": ("BIGINT = 9007199254740993", "9007199254740993"),
    "D": ("DATE = '2024-02-29'", "DATE '2024-02-29'"),
    "Z": ("VARCHAR(10) = NULL", "CAST(NULL AS VARCHAR(10))"),
    "ZN": ("INTEGER = NULL", "CAST(NULL AS INTEGER)"),
}

CONDITIONS = [
    "{S} STARTING WITH 'ab'",
    "{S} STARTING WITH 'b'",
    "{S} CONTAINING 'c'",
    "{S} CONTAINING 'x'",
    "{S} LIKE 'ab%'",
    "{S} LIKE 'a_'",
    "{SH} LIKE 'abc%'",
    "{SH} STARTING WITH 'abc'",
    "{S} IN ('ab', 'abcdef')",
    "{S} IN (SELECT NAME FROM C)",
    "{S} BETWEEN 'a' AND 'b'",
    "{S} BETWEEN (SELECT NAME FROM C) AND 'b'",
    "{S} = (SELECT NAME FROM C)",
    "{SH} = (SELECT NAME FROM C)",
    "{S} <> (SELECT NAME FROM C)",
    "{S} STARTING WITH (SELECT NAME FROM C)",
    "(SELECT NAME FROM C) STARTING WITH {SH}",
    "{S} LIKE (SELECT NAME FROM C) || '%'",
    "{CY} CONTAINING 'мир'",
    "{CY} STARTING WITH 'При'",
    "{CY} LIKE '%т м%'",
    "{CY} = (SELECT NAME FROM C)",
    "{N} > (SELECT I FROM C) + 9",
    "{N} < (SELECT I FROM C) + 10",
    "{N} = (SELECT I FROM C)",
    "{NI} = (SELECT I FROM C)",
    "{N} BETWEEN (SELECT I FROM C) AND 12.5",
    "{N} IN (SELECT I FROM C)",
    "{NI} IN (SELECT I FROM C)",
    "{B} = (SELECT CAST(9007199254740993 AS BIGINT) FROM RDB$DATABASE)",
    "{B} <> (SELECT CAST(9007199254740992 AS BIGINT) FROM RDB$DATABASE)",
    "{D} = (SELECT CAST('2024-02-29' AS DATE) FROM RDB$DATABASE)",
    "{D} BETWEEN (SELECT CAST('2024-01-01' AS DATE) FROM RDB$DATABASE) AND DATE '2024-12-31'",
    "{Z} IS NULL",
    "{S} IS NULL",
    "{ZN} IS NULL",
    "{Z} = (SELECT NAME FROM C)",
    "{Z} STARTING WITH 'a'",
]

SETUP = """SET SQL DIALECT 3;
CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE C (I INTEGER, NAME VARCHAR(3));
CREATE TABLE ANSWERS (N INTEGER, IF_ANSWER INTEGER, SERVER_COUNT INTEGER);
INSERT INTO C VALUES (3, 'abc');
COMMIT;
"""


def block_script(db):
    lines = [SETUP.format(db=db), "EXECUTE UVABLOCK AS"]
    lines += [f"DECLARE {name} {decl};" for name, (decl, _) in VARIABLES.items()]
    lines += ["DECLARE A INTEGER;", "DECLARE CNT INTEGER;", "BEGIN"]
    names = {name: name for name in VARIABLES}
    params = {name: ":" + name for name in VARIABLES}
    for i, cond in enumerate(CONDITIONS):
        lines.append(f"  IF ({cond.format(**names)}) THEN A = 1; ELSE A = 0;")
        # The same condition in a statement of its own: a server-side assignment.
        lines.append(f"  CNT = (SELECT COUNT(*) FROM RDB$DATABASE WHERE {cond.format(**params)});")
        lines.append(f"  INSERT INTO ANSWERS (N, IF_ANSWER, SERVER_COUNT) VALUES ({i}, :A, :CNT);")
    lines += ["END;", "COMMIT;", ""]
    return "\n".join(lines)


def isql(db, env, sql):
    p = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "SYSDBA", db], input=sql, env=env,
                       capture_output=True, text=True, timeout=120)
    if p.returncode != 0 or p.stderr.strip():
        sys.exit("isql-fb failed: " + p.stderr)
    return [line.split() for line in p.stdout.splitlines() if line.strip()]


def tarnwick_run(runner, folder, name, text, env):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text)
    p = subprocess.run([runner, name], cwd=folder, env=env, capture_output=True, text=True, timeout=120)
    return p.returncode, p.stderr.splitlines()


def check_conditions(runner, folder, env):
    db = os.path.join(folder, "conditions.fdb")
    code, lines = tarnwick_run(runner, folder, "conditions.sql", block_script(db), env)
    problems = [l for l in lines if not l.startswith(("before:", "after: ok"))]
    if code != 0 or problems:
        print("the conditions block reported:\n" + "\n".join(problems[:20]))
        return 1
    ours = {int(n): (int(a), int(c)) for n, a, c in isql(db, env, "set heading off; select * from ANSWERS;")}
    literals = {name: lit for name, (_, lit) in VARIABLES.items()}
    query = "set heading off;\n" + "\n".join(
        f"select {i}, case when ({cond.format(**literals)}) then 1 else 0 end from RDB$DATABASE;"
        for i, cond in enumerate(CONDITIONS))
    failed = 0
    for n, want in isql(db, env, query):
        want = int(want)
        got = ours.get(int(n))
        if got != (want, want):
            failed += 1
            print(f"{CONDITIONS[int(n)]}: the block answers (IF, server count) {got}, isql-fb {want}")
    if len(ours) != len(CONDITIONS):
        failed += 1
        print(f"the block wrote {len(ours)} answers for {len(CONDITIONS)} conditions")
    return failed


NO_CONNECTION = """SET SQL DIALECT 3;
CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE T (ID INTEGER, NAME VARCHAR(20));
INSERT INTO T VALUES (1, 'before');
COMMIT;
EXECUTE UVABLOCK AS
BEGIN
  INSERT INTO NOCONN.T (ID, NAME) VALUES (2, 'nowhere');
  UPDATE T SET NAME = 'updated' WHERE ID = 1;
END;
COMMIT;
"""


def check_missing_connection(runner, folder, env):
    db = os.path.join(folder, "noconn.fdb")
    _, lines = tarnwick_run(runner, folder, "noconn.sql", NO_CONNECTION.format(db=db), env)
    errors = [l for l in lines if l.startswith("error:")]
    rows = isql(db, env, "set heading off; select ID, NAME from T order by ID;")
    failed = 0
    if errors != ["error: There is no connection with name NOCONN | in: INSERT INTO  T (ID, NAME) VALUES (2, 'nowhere')"]:
        failed += 1
        print("INSERT INTO NOCONN.T: the errors were", errors)
    if not any(l.startswith("after: failed | EXECUTE UVABLOCK") for l in lines):
        failed += 1
        print("INSERT INTO NOCONN.T: the block was not reported as failed")
    if rows != [["1", "updated"]]:
        failed += 1
        print("INSERT INTO NOCONN.T: isql-fb shows", rows)
    return failed


MISSING_BLOB_FILE = """SET SQL DIALECT 3;
CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE T (ID INTEGER, DATA BLOB SUB_TYPE 0);
INSERT INTO T (ID) VALUES (1);
COMMIT;
SET BLOBFILE 'missing.lob';
INSERT INTO T (ID) VALUES (2);
INSERT INTO T (ID, DATA) VALUES (3, :h00000000_00000004);
COMMIT;
"""


def check_missing_blob_file(runner, folder, env):
    db = os.path.join(folder, "blob.fdb")
    code, lines = tarnwick_run(runner, folder, "blob.sql", MISSING_BLOB_FILE.format(db=db), env)
    rows = isql(db, env, "set heading off; select ID from T order by ID;")
    failed = 0
    missing = os.path.join(folder, "missing.lob")
    if code == 0 or not any(l.startswith(f'error: File "{missing}" doesn\'t exist!') for l in lines):
        failed += 1
        print("SET BLOBFILE of a missing file:\n" + "\n".join(lines))
    if any("VALUES (2)" in l for l in lines if l.startswith("before:")):
        failed += 1
        print("SET BLOBFILE of a missing file: the run went on")
    if rows != [["1"]]:
        failed += 1
        print("SET BLOBFILE of a missing file: isql-fb shows", rows)
    return failed


def main():
    runner = os.path.abspath(sys.argv[1])
    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    with tempfile.TemporaryDirectory(prefix="tw_block_cond_") as folder:
        failed = check_conditions(runner, folder, env)
        failed += check_missing_connection(runner, folder, env)
        failed += check_missing_blob_file(runner, folder, env)
    print(f"{len(CONDITIONS)} conditions, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
