#!/usr/bin/python3
"""Blocks with SQL run by tarnwick-run, their databases read by isql-fb:
- exact values: a BIGINT beyond a double's 53 bits, NUMERIC(9,2), NUMERIC(18,6) and a text that
  looks like SQL arrive exactly;
- the same values through the literal text a statement runs when the server cannot prepare its
  marks (":V IS NOT DISTINCT FROM :V" of a NULL without a type): exact, the text's "= NULL" and ":PARAM_1_" untouched, while the statement's
  own "MARK = NULL" becomes an IS NULL test;
- two connections: a block creates a database, opens a second named connection, inserts into
  each, commits one and rolls back the other; isql-fb sees exactly the committed row;
- Firebird's example employee database (built by isql-fb): FOR SELECT, SELECT ... AS DATASET
  sorted on two fields and located by key give the rows isql-fb gives for the same query."""
import datetime
import gzip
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

LITERALS = """SET SQL DIALECT 3;
CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE T (ID INTEGER, BIG BIGINT, MONEY NUMERIC(9,2), FINE NUMERIC(18,6), NOTE VARCHAR(60),
  MARK VARCHAR(20));
INSERT INTO T (ID) VALUES (1);
INSERT INTO T (ID) VALUES (2);
COMMIT;
EXECUTE UVABLOCK AS
DECLARE B BIGINT = 9007199254740993;
DECLARE M NUMERIC(9,2) = 1234567.89;
DECLARE F NUMERIC(18,6) = 123.456789;
DECLARE S VARCHAR(60) = 'O''Brien = NULL :PARAM_1_';
DECLARE N INTEGER;
DECLARE V VARIANT;
BEGIN
  UPDATE T SET BIG = :B, MONEY = :M, FINE = :F, NOTE = :S /* ? */, MARK = 'why? = NULL'
    WHERE ID = 1 AND :V IS NOT DISTINCT FROM :V AND MARK = NULL;
  M = -M;
  UPDATE T SET BIG = :B - 1, MONEY = :M - 0.01, MARK = 'null'
    WHERE ID = 2 AND COALESCE(:N, :N) IS NULL;
END;
COMMIT;
"""

LITERAL_ROWS = [
    ("ID", "1"), ("BIG", "9007199254740993"), ("MONEY", "1234567.89"), ("FINE", "123.456789"),
    ("NOTE", "O'Brien = NULL :PARAM_1_"), ("MARK", "why? = NULL"),
    ("ID", "2"), ("BIG", "9007199254740992"), ("MONEY", "-1234567.90"), ("FINE", "<null>"),
    ("NOTE", "<null>"), ("MARK", "null"),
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


EMPLOYEE = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"
COLUMNS = "EMP_NO, LAST_NAME, FIRST_NAME, PHONE_EXT, HIRE_DATE, DEPT_NO, JOB_COUNTRY, SALARY"
ORDER = "DEPT_NO, SALARY DESC"
# Locate calls on the sorted dataset, each with the isql-fb query of the row it must find.
LOCATES = [
    ("'LAST_NAME;FIRST_NAME', uvac_Array('young', 'KATHERINE'), 1",
     "upper(LAST_NAME) = 'YOUNG' and upper(FIRST_NAME) = 'KATHERINE'"),
    ("'LAST_NAME', 'young', 1", "upper(LAST_NAME) = 'YOUNG'"),
    ("'LAST_NAME', 'Jo', 2", "LAST_NAME starting with 'Jo'"),
    ("'JOB_COUNTRY;SALARY', uvac_Array('USA', 69482.63), 0", "JOB_COUNTRY = 'USA' and SALARY = 69482.63"),
    ("'LAST_NAME', 'young', 0", "LAST_NAME = 'young'"),
]

EMPLOYEE_BLOCK = """CONNECT '{db}' USER 'SYSDBA' PASSWORD 'masterkey';
OUTPUT 'rows.txt' DELIMITER '|' NULLS;
EXECUTE UVABLOCK RETURNS (WHAT VARCHAR(10), EMP_NO SMALLINT, LAST_NAME VARCHAR(20), FIRST_NAME VARCHAR(15),
  PHONE_EXT VARCHAR(4), HIRE_DATE TIMESTAMP, DEPT_NO CHAR(3), JOB_COUNTRY VARCHAR(15), SALARY NUMERIC(10,2)) AS
DECLARE N INTEGER;
BEGIN
  WHAT = 'for';
  FOR SELECT {columns} FROM EMPLOYEE ORDER BY LAST_NAME, FIRST_NAME
    INTO :EMP_NO, :LAST_NAME, :FIRST_NAME, :PHONE_EXT, :HIRE_DATE, :DEPT_NO, :JOB_COUNTRY, :SALARY DO SUSPEND;
  SELECT {columns} FROM EMPLOYEE E AS DATASET D;
  uvac_ds_Sort(D, '{order}');
  WHAT = 'sorted';
  N = uvac_ds_First(D);
  WHILE (uvac_ds_Eof(D) = FALSE) DO
  BEGIN
{fields}
    SUSPEND;
    N = uvac_ds_Next(D);
  END
{locates}
  CLOSE DATASET D;
END;
OUTPUT;
"""


def employee_block(db):
    fields = "\n".join(f"    {c} = uvac_ds_GetField(D, '{c}');" for c in COLUMNS.split(", "))
    locates = "\n".join(
        f"  WHAT = 'locate{i}';\n  IF (uvac_ds_Locate(D, {call})) THEN\n  BEGIN\n{fields}\n    SUSPEND;\n  END"
        for i, (call, _) in enumerate(LOCATES))
    return EMPLOYEE_BLOCK.format(db=db, columns=COLUMNS, order=ORDER, fields=fields, locates=locates)


def when(text):
    for pattern in ("%d-%b-%Y %H:%M:%S", "%Y-%m-%d %H:%M:%S.%f"):
        try:
            return datetime.datetime.strptime(text, pattern)
        except ValueError:
            pass
    return text


def our_rows(path):
    """The block's rows by their first column; the timestamp read as a point in time."""
    result = {}
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            what, *values = line.split("|")
            values[4] = when(values[4])
            result.setdefault(what, []).append(tuple(values))
    return result


def isql_select(db, env, query):
    """The rows of one query in isql-fb's list form, in the block's column order."""
    p = subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", db], input=f"set list on; {query};",
                       env=env, capture_output=True, text=True, timeout=120)
    if p.returncode != 0 or p.stderr.strip():
        sys.exit("isql-fb failed: " + p.stderr)
    rows, row = [], []
    for line in p.stdout.splitlines() + [""]:
        if line.strip():
            row.append(line.split(None, 1)[1] if len(line.split(None, 1)) > 1 else "")
        elif row:
            row[4] = when(row[4])
            rows.append(tuple(row))
            row = []
    return rows


def build_employee(folder, env):
    """The example employee database, built in the folder by isql-fb; its path."""
    with open(os.path.join(folder, "employee.sql"), "w", encoding="latin-1") as f:
        f.write(gzip.open(EMPLOYEE, "rt", encoding="latin-1").read())
    p = subprocess.run(["isql-fb", "-q", "-i", "employee.sql"], cwd=folder, env=env,
                       capture_output=True, text=True, timeout=300)
    db = os.path.join(folder, "employee.fdb")
    if p.returncode != 0 or not os.path.exists(db):
        sys.exit("isql-fb could not build the employee database: " + p.stderr)
    return db


def employee_dataset(runner, folder, env):
    """Failures of FOR SELECT, sort and locate against isql-fb on the example database."""
    db = build_employee(folder, env)
    tarnwick_run(runner, folder, "employee_block.sql", employee_block(db), env)
    ours = our_rows(os.path.join(folder, "rows.txt"))
    select = f"select {COLUMNS} from EMPLOYEE"
    wanted = {"for": isql_select(db, env, f"{select} order by LAST_NAME, FIRST_NAME"),
              "sorted": isql_select(db, env, f"{select} order by {ORDER}")}
    for i, (_, where) in enumerate(LOCATES):
        wanted[f"locate{i}"] = isql_select(db, env, f"select first 1 {COLUMNS} from EMPLOYEE "
                                                    f"where {where} order by {ORDER}")
    failed = 0
    for what, rows in wanted.items():
        if ours.get(what, []) != rows:
            failed += 1
            print(f"employee {what}: the block gives {ours.get(what)}\nisql-fb gives {rows}")
    if len(wanted["sorted"]) != 42 or not wanted["locate0"] or wanted["locate4"]:
        failed += 1
        print("the employee database is not the one these checks were written for")
    return failed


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
        literals = os.path.join(folder, "literals.fdb")
        tarnwick_run(runner, folder, "literals.sql", LITERALS.format(db=literals), env)
        got = isql_rows(literals, env)
        if got != LITERAL_ROWS:
            failed += 1
            print(f"literal values: isql-fb shows {got}\nexpected {LITERAL_ROWS}")
        tarnwick_run(runner, folder, "two.sql", TWO_CONNECTIONS.format(folder=folder), env)
        main_rows, second_rows = isql_rows(os.path.join(folder, "main.fdb"), env), \
            isql_rows(os.path.join(folder, "second.fdb"), env)
        if main_rows != [("ID", "1"), ("WHO", "committed")] or second_rows != []:
            failed += 1
            print(f"two connections: main {main_rows}, second {second_rows}")
        failed += employee_dataset(runner, folder, env)
    total = 3 + 2 + len(LOCATES)
    print(f"{total - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
