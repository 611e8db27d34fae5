#!/usr/bin/python3
"""A block that declares a cursor over Firebird's example employee database (built by isql-fb),
OPENs it with a block variable as its parameter, FETCHes it row by row until ROW_COUNT is 0,
CLOSEs it and OPENs it again with another value: each pass gives the rows isql-fb gives for the
same query with the value written in."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from block_sql_acceptance import COLUMNS, build_employee, isql_select, our_rows, tarnwick_run  # noqa: E402

INTO = ", ".join(":" + c for c in COLUMNS.split(", "))
ORDER = "LAST_NAME, FIRST_NAME"
PASSES = [("rich", "90000"), ("all", "0"), ("none", "10000000")]

BLOCK = """CONNECT '{db}' USER 'SYSDBA' PASSWORD 'masterkey';
OUTPUT 'rows.txt' DELIMITER '|' NULLS;
EXECUTE UVABLOCK RETURNS (WHAT VARCHAR(10), EMP_NO SMALLINT, LAST_NAME VARCHAR(20), FIRST_NAME VARCHAR(15),
  PHONE_EXT VARCHAR(4), HIRE_DATE TIMESTAMP, DEPT_NO CHAR(3), JOB_COUNTRY VARCHAR(15), SALARY NUMERIC(10,2)) AS
DECLARE LOW NUMERIC(10,2);
DECLARE C CURSOR FOR (SELECT {columns} FROM EMPLOYEE WHERE SALARY >= :LOW ORDER BY {order});
BEGIN
{passes}
END;
OUTPUT;
"""

PASS = """  WHAT = '{what}';
  LOW = {low};
  OPEN C;
  LOW = NULL;
  WHILE (1 = 1) DO
  BEGIN
    FETCH C INTO {into};
    IF (ROW_COUNT = 0) THEN LEAVE;
    SUSPEND;
  END
  CLOSE C;"""


def main():
    runner = os.path.abspath(sys.argv[1])
    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    failed = 0
    with tempfile.TemporaryDirectory(prefix="tw_block_cursor_") as folder:
        db = build_employee(folder, env)
        passes = "\n".join(PASS.format(what=w, low=low, into=INTO) for w, low in PASSES)
        tarnwick_run(runner, folder, "cursor.sql",
                     BLOCK.format(db=db, columns=COLUMNS, order=ORDER, passes=passes), env)
        ours = our_rows(os.path.join(folder, "rows.txt"))
        for what, low in PASSES:
            wanted = isql_select(db, env, f"select {COLUMNS} from EMPLOYEE where SALARY >= {low} order by {ORDER}")
            if ours.get(what, []) != wanted:
                failed += 1
                print(f"cursor pass {what}: the block gives {ours.get(what)}\nisql-fb gives {wanted}")
        if len(ours.get("all", [])) != 42 or not ours.get("rich") or ours.get("none"):
            failed += 1
            print("the employee database is not the one these checks were written for")
    print(f"{len(PASSES) + 1 - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
