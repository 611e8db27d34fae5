#!/usr/bin/python3
"""The script language as a user meets it: scripts run by tarnwick-run,
their results judged by Firebird's own tools (isql-fb, fbstat) and by
Python's csv module."""
import csv
import gzip
import os
import re
import subprocess
import sys
import tempfile

EMPLOYEE = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"
RUNNER = os.path.abspath(sys.argv[1])
failures = []
checks = []


def run(folder, name, script, connect=None):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(script)
    args = [RUNNER] + (["-c", connect] if connect else []) + [path]
    p = subprocess.run(args, cwd=folder, capture_output=True, text=True, timeout=120)
    return [l for l in p.stderr.splitlines() if l.startswith("error:")]


def isql(db, text, extra=()):
    p = subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", "-password", "masterkey", *extra, db],
                       input=text, text=True, capture_output=True, timeout=120)
    if p.returncode != 0 or p.stderr.strip():
        raise RuntimeError(f"isql-fb: {p.stderr}")
    return p.stdout


def check(name, ok, detail=""):
    checks.append(name)
    print(("ok   " if ok else "FAIL ") + name)
    if not ok:
        failures.append(name)
        print("     " + str(detail)[:2000])


def connect(db):
    return f"db_name={db};user_name=SYSDBA;password=masterkey;lc_ctype=UTF8"


def create(db):
    return ("SET SQL DIALECT 3;\n"
            f"CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;\n")


def directives(folder):
    db = os.path.join(folder, "d.fdb")
    errors = run(folder, "d.sql", create(db) + """
CREATE TABLE MARKS (N VARCHAR(30));
{$IFNEXISTS TABLE ITEMS}
  CREATE TABLE ITEMS (ID INTEGER);
  INSERT INTO MARKS VALUES ('created');
{$ELSE}
  INSERT INTO MARKS VALUES ('was there');
{$ENDIF}
{$IFEXISTS TABLE ITEMS}
  INSERT INTO MARKS VALUES ('exists');
{$ENDIF}
INSERT INTO ITEMS VALUES ('not a number');
{$IFERROR -413}
  INSERT INTO MARKS VALUES ('conversion failed');
  {$IFEXISTS PROCEDURE NOSUCH}
    INSERT INTO MARKS VALUES ('never');
  {$ENDIF}
{$ENDIF}
INSERT INTO ITEMS VALUES (1);
{$IFERROR -413}
  INSERT INTO MARKS VALUES ('never either');
{$ENDIF}
""")
    marks = isql(db, "set list on; select n from marks order by n;")
    got = re.findall(r"^N\s+(.*?)\s*$", marks, re.M)
    check("directives run only the branches whose conditions hold",
          got == ["conversion failed", "created", "exists"] and len(errors) == 1, (got, errors))


def data_files(folder):
    db = os.path.join(folder, "p.fdb")
    blob = bytes(range(256)) * 3 + b"\r\n\x00end"
    with open(os.path.join(folder, "side.lob"), "wb") as f:
        f.write(b"HEAD" + blob)
    with open(os.path.join(folder, "values.txt"), "w") as f:
        f.write("ID=42\nNAME=O'Brien; \"quoted\"\nBORN=2001-02-03\nNOTE=NULL\n")
    errors = run(folder, "p.sql", create(db) + f"""
CREATE TABLE P (ID INTEGER, NAME VARCHAR(40), BORN DATE, NOTE VARCHAR(10), DATA BLOB SUB_TYPE 0);
SET PARAMFILE 'values.txt';
SET BLOBFILE 'side.lob';
INSERT INTO P (ID, NAME, BORN, NOTE, DATA) VALUES (:ID, :NAME, :BORN, :NOTE, :h00000004_{len(blob):08X});
""")
    out = isql(db, "set list on; select id, name, born, note, octet_length(data) len, "
                   "cast(data as varchar(1000) character set octets) hex from p;")
    fields = dict(re.findall(r"^(\w+)\s+(.*?)\s*$", out, re.M))
    expected = {"ID": "42", "NAME": "O'Brien; \"quoted\"", "BORN": "2001-02-03", "NOTE": "<null>",
                "LEN": str(len(blob)), "HEX": blob.hex().upper()}
    check("a parameter file and a blob side file load the values byte for byte",
          fields == expected and not errors, (fields, errors))


def employee(folder):
    emp = os.path.join(folder, "employee.fdb")
    with gzip.open(EMPLOYEE, "rt", encoding="utf-8", errors="replace") as f:
        script = f.read()
    script = re.sub(r"create database '[^']*'", f"create database '{emp}'", script, count=1, flags=re.I)
    subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", "-password", "masterkey"], input=script, text=True,
                   capture_output=True, timeout=300)
    isql(emp, "update customer set address_line1 = 'O''Neil''s \"Corner\"' where cust_no = 1001; "
              "create table project2 (proj_id char(5), proj_name varchar(20), proj_desc blob sub_type text, "
              "team_leader smallint, product varchar(12)); commit;")
    errors = run(folder, "e.sql", """
OUTPUT 'customer.sql' AS INSERT;
SELECT * FROM CUSTOMER;
OUTPUT 'salary.sql' AS INSERT;
SELECT * FROM SALARY_HISTORY;
OUTPUT 'project.sql' AS INSERT INTO PROJECT2;
SELECT * FROM PROJECT;
OUTPUT;
""", connect(emp))
    # SALARY_HISTORY has timestamps, decimals, doubles and a computed column
    tables = "set list on; select * from customer order by cust_no; " \
             "select * from salary_history order by emp_no, change_date;"
    before = isql(emp, tables)
    isql(emp, "delete from sales; delete from customer; delete from salary_history; commit;")
    for name in ("customer.sql", "salary.sql"):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            isql(emp, f.read())
    after = isql(emp, tables)
    check("OUTPUT AS INSERT of CUSTOMER and SALARY_HISTORY replayed by isql-fb gives the same rows",
          before == after and "<null>" in before and "O'Neil's" in before and not errors,
          (errors, before[:300], after[:300]))
    with open(os.path.join(folder, "project.sql"), encoding="utf-8") as f:
        text = f.read()
    errors = run(folder, "replay.sql", text, connect(emp))
    blobs = "set list on; set blobdisplay all; select proj_id, proj_name, proj_desc, team_leader, product from "
    original = re.sub(r"PROJ_DESC\s+\S+", "", isql(emp, blobs + "project order by 1;"))
    copy = re.sub(r"PROJ_DESC\s+\S+", "", isql(emp, blobs + "project2 order by 1;"))
    check("OUTPUT AS INSERT with text blobs through the side file, replayed by our engine",
          original == copy and "SET BLOBFILE 'project.lob';" in text and "Integrate" in copy and not errors,
          (errors, original[:300], copy[:300]))


def insertex(folder):
    db = os.path.join(folder, "c.fdb")
    rows = [["1", "plain", "x"], ["2", "has,comma", 'has "quotes"'], ["3", "", ""],
            ["4", "  lead", "trail  "], ["5", "ünïcödé", "semi;colon"], ["6", '"', ","]]
    path = os.path.join(folder, "data.csv")
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)   # CR LF line ends, minimal quoting
        w.writerow(["id", "name", "note"])
        w.writerows(rows)
    with open(path, newline="", encoding="utf-8") as f:
        expected = [r for r in csv.reader(f)][1:]
    errors = run(folder, "c.sql", create(db) + "INSERTEX INTO LOADED FROM CSV 'data.csv' QUOTECHAR '\"' SKIP 1;\n")
    # an empty field is NULL in the table, as the empty text is in Python
    out = isql(db, "select '@' || coalesce(\"f_1\", '') || '|' || coalesce(\"f_2\", '') || '|' || "
                   "coalesce(\"f_3\", '') || '#' from loaded order by \"f_1\";")
    got = [l[l.index("@") + 1:l.rindex("#")].split("|") for l in out.splitlines() if "@" in l and "#" in l]
    check("INSERTEX of a CSV from Python's csv module gives the values Python reads",
          got == expected and not errors, (got, expected, errors))


def input_run(folder, name, sub, settings, after):
    """A script that sets settings, inserts 1, INPUTs sub and then runs after: the ids of T, the
    tables and the errors."""
    db = os.path.join(folder, name + ".fdb")
    with open(os.path.join(folder, name + "_sub.sql"), "w") as f:
        f.write(sub)
    errors = run(folder, name + ".sql", create(db) + "CREATE TABLE T (ID INTEGER);\n" + settings +
                 f"INSERT INTO T VALUES (1);\nINPUT '{name}_sub.sql';\n" + after)
    ids = re.findall(r"^\s*(\d+)\s*$", isql(db, "select id from t order by id;"), re.M)
    return ids, isql(db, "show tables;").split(), errors


def input_transaction(folder):
    ids, _, errors = input_run(folder, "i", "INSERT INTO T VALUES (2);\n", "SET AUTODDL OFF;\n",
                               "ROLLBACK;\nINSERT INTO T VALUES (3);\n")
    check("INPUT leaves the transaction to its caller: ROLLBACK after it takes both rows back",
          ids == ["3"] and not errors, (ids, errors))
    # The included script starts with the default settings: its DDL commits (AUTODDL), and it goes
    # on past its own error (no STOPONERROR) before its caller stops.
    ids, tables, errors = input_run(folder, "i2", "CREATE TABLE U (ID INTEGER);\nINSERT INTO T VALUES ('x');\n"
                                    "CREATE TABLE V (ID INTEGER);\n", "SET AUTODDL OFF;\nSET STOPONERROR ON;\n",
                                    "INSERT INTO T VALUES (3);\n")
    check("INPUT starts with the default settings: its DDL commits the caller's row, it goes on past its "
          "error, then the caller stops", ids == ["1"] and "V" in tables and len(errors) == 1, (ids, tables, errors))


def keyword_columns(folder):
    db = os.path.join(folder, "k.fdb")
    with open(os.path.join(folder, "k.csv"), "w") as f:
        f.write("1,a\n2,b\n")
    errors = run(folder, "k.sql", create(db) + """
CREATE TABLE KW ("ROWS" INTEGER, "CASE" VARCHAR(10), "LEADING" INTEGER, "RETURNING" INTEGER, "CROSS" INTEGER);
INSERT INTO KW VALUES (1, 'x', 2, 3, 4);
INSERT INTO KW VALUES (5, NULL, 6, 7, 8);
OUTPUT 'kw.sql' AS INSERT;
SELECT * FROM KW;
OUTPUT;
INSERTEX INTO LOADED (ROWS, CASE) FROM CSV 'k.csv';
CREATE TABLE "Kw Copy" ("ROWS" INTEGER NOT NULL PRIMARY KEY, "CASE" VARCHAR(10), "LEADING" INTEGER,
  "RETURNING" INTEGER, "CROSS" INTEGER);
OUTPUT 'kc.sql' AS UPDATE OR INSERT INTO "Kw Copy";
SELECT * FROM KW;
OUTPUT;
""")
    rows = "set list on; select * from kw order by 1;"
    before = isql(db, rows)
    isql(db, "delete from kw; commit;")
    with open(os.path.join(folder, "kw.sql"), encoding="utf-8") as f:
        isql(db, f.read())
    check("OUTPUT AS INSERT of columns named ROWS, CASE, LEADING, RETURNING, CROSS replays in isql-fb",
          before == isql(db, rows) and "RETURNING" in before and not errors, (errors, before))
    with open(os.path.join(folder, "kc.sql"), encoding="utf-8") as f:
        isql(db, f.read())
    check('OUTPUT AS UPDATE OR INSERT INTO "Kw Copy" replays into that table in isql-fb',
          isql(db, 'set list on; select * from "Kw Copy" order by 1;') == before, before)
    loaded = isql(db, 'set list on; select "ROWS", "CASE" from loaded order by 1;')
    check("INSERTEX creates a table whose columns are keywords",
          re.findall(r"^\w+\s+(\S+)\s*$", loaded, re.M) == ["1", "a", "2", "b"], (loaded, errors))


def describe(folder):
    db = os.path.join(folder, "x.fdb")
    errors = run(folder, "x.sql", create(db) + """
CREATE TABLE ORDERS (ID INTEGER);
CREATE PROCEDURE CALC (P1 INTEGER) AS BEGIN END;
DESCRIBE TABLE orders 'All orders';
DESCRIBE FIELD id TABLE orders 'The key''s column';
DESCRIBE PARAMETER p1 PROCEDURE calc 'Input';
""")
    ddl = subprocess.run(["isql-fb", "-x", "-user", "SYSDBA", "-password", "masterkey", db],
                         capture_output=True, text=True, timeout=60).stdout
    ddl = re.sub(r"[ \t]+", " ", ddl)
    want = ["COMMENT ON TABLE ORDERS IS 'All orders';", "COMMENT ON COLUMN ORDERS.ID IS 'The key''s column';",
            "COMMENT ON PROCEDURE PARAMETER CALC.P1 IS 'Input';"]
    check("DESCRIBE shows as COMMENT ON lines in isql-fb -x",
          all(w in ddl for w in want) and not errors, ([l for l in ddl.splitlines() if "COMMENT" in l], errors))


def dialect1_win1251(folder):
    """A dialect 1 database used over a WIN1251 connection, as old scripts keep them."""
    db = os.path.join(folder, "w.fdb")
    subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", "-password", "masterkey"], text=True, timeout=120,
                   capture_output=True, check=True,
                   input=f"SET SQL DIALECT 1; CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' "
                         "DEFAULT CHARACTER SET WIN1251;\n"
                         "CREATE TABLE T (ID INTEGER, NAME VARCHAR(5));\nCOMMIT;\n")
    # Letters of both halves of the code page: 0xA8 and 0xB8 (Ё ё) are no UTF-8 lead bytes.
    long_name = "ЁёЖжЯяЩ"
    with open(os.path.join(folder, "w.csv"), "wb") as f:
        f.write(("1,%s\r\n2,ёж\r\n" % long_name).encode("cp1251"))
    errors = run(folder, "w.sql", """DESCRIBE TABLE t 'All rows';
DESCRIBE FIELD name TABLE t 'The name';
INSERTEX INTO T FROM CSV 'w.csv';
OUTPUT 'w.txt';
SELECT ID, NAME FROM T ORDER BY ID;
OUTPUT;
""", f"db_name={db};user_name=SYSDBA;password=masterkey;lc_ctype=WIN1251")
    out = subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", "-password", "masterkey", "-ch", "UTF8", db],
                         input="set list on; select '@' || cast(rdb$description as varchar(20)) || '#' d from rdb$relations "
                               "where rdb$relation_name = 'T'; select '@' || cast(rdb$description as varchar(20)) "
                               "|| '#' d from rdb$relation_fields where rdb$field_name = 'NAME';"
                               "select '@' || name || '#' n from t order by id;",
                         text=True, capture_output=True, timeout=120).stdout
    check("DESCRIBE on a dialect 1 database sets the descriptions isql-fb reads",
          re.findall(r"^D\s+@(.*)#\s*$", out, re.M) == ["All rows", "The name"], (out, errors))
    names = re.findall(r"^N\s+@(.*)#\s*$", out, re.M)
    check("INSERTEX over WIN1251 cuts a long text to the column's five letters",
          names == [long_name[:5], "ёж"] and not errors, (names, errors))
    with open(os.path.join(folder, "w.txt"), "rb") as f:
        lines = f.read().decode("utf-8").split("\r\n")
    check("OUTPUT's fixed-width columns over WIN1251 are UTF-8, five letters and a blank wide",
          lines[:2] == ["%11d %s " % (1, long_name[:5]), "%11d %-5s " % (2, "ёж")], lines)


def piped_script(folder):
    """tarnwick-run - and /dev/stdin read the script from a pipe, as isql-fb -i does."""
    for i, name in enumerate(("-", "/dev/stdin")):
        db = os.path.join(folder, "p%d.fdb" % i)
        script = create(db) + "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (7);\nOUTPUT 'p%d.txt';\n" \
                              "SELECT ID FROM T;\nOUTPUT;\n" % i
        p = subprocess.run([RUNNER, name], input=script, cwd=folder, capture_output=True, text=True, timeout=120)
        rows = re.findall(r"^\s*(\d+)\s*$", isql(db, "select id from t;"), re.M)
        check(f"tarnwick-run {name} runs a piped script; its OUTPUT file lands in the current folder",
              p.returncode == 0 and rows == ["7"] and os.path.exists(os.path.join(folder, "p%d.txt" % i)),
              (p.returncode, rows, p.stderr[-1500:]))


def cyrillic_folder_any_locale(folder):
    """A database in a folder with Cyrillic letters opens whatever locale tarnwick-run starts under."""
    sub = os.path.join(folder, "Книги и заказы")
    os.makedirs(sub, exist_ok=True)
    db = os.path.join(sub, "база.fdb")
    script = create(db) + "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (3);\nCOMMIT;\n"
    with open(os.path.join(sub, "c.sql"), "w", encoding="utf-8") as f:
        f.write(script)
    for env in ({"LC_ALL": "C"}, {}, {"LANG": "ru_RU.KOI8-R"}):
        if os.path.exists(db):
            os.remove(db)
        p = subprocess.run([RUNNER, "c.sql"], cwd=sub, capture_output=True, text=True, timeout=120,
                           env={"PATH": os.environ["PATH"], **env})
        rows = re.findall(r"^\s*(\d+)\s*$", isql(db, "select id from t;"), re.M) if os.path.exists(db) else []
        check(f"tarnwick-run makes and fills a database in a Cyrillic folder under {env or 'no locale'}",
              p.returncode == 0 and rows == ["3"], (p.returncode, rows, p.stderr[-1500:]))


def shutdown(folder):
    db = os.path.join(folder, "s.fdb")
    run(folder, "s0.sql", create(db) + "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (1);\nSHUTDOWN;\n")
    down = subprocess.run(["fbstat", "-h", db], capture_output=True, text=True).stdout
    errors = run(folder, "s1.sql", "ONLINE;\n", connect(db))
    up = subprocess.run(["fbstat", "-h", db], capture_output=True, text=True).stdout
    attr = lambda s: re.search(r"Attributes\s+(.*)", s).group(1)
    check("SHUTDOWN and ONLINE show in fbstat -h",
          "shutdown" in attr(down) or "maintenance" in attr(down), attr(down))
    check("after ONLINE the database is on line with its rows",
          "shutdown" not in attr(up) and "maintenance" not in attr(up) and not errors
          and re.search(r"^\s+1\s*$", isql(db, "select id from t;"), re.M), (attr(up), errors))


def main():
    with tempfile.TemporaryDirectory(prefix="tw_language_") as folder:
        for case in (directives, data_files, insertex, input_transaction, keyword_columns, describe, dialect1_win1251,
                     piped_script, cyrillic_folder_any_locale, shutdown,
                     employee):
            try:
                case(folder)
            except Exception as e:   # a broken case is a failed case
                check(case.__name__, False, repr(e))
    print(f"{len(checks) - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
