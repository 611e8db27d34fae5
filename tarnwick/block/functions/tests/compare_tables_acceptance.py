#!/usr/bin/python3
"""uvac_CompareTables run by tarnwick-run on two copies of Firebird's example employee database
(built by isql-fb), the target changed by inserted, deleted and updated rows, plus a fixture table
with NULLs, BOOLEAN, NUMERIC(18,4), a double, Cyrillic texts with quotes and blobs of 0 and 70,000
bytes:
- the result codes are 1 + 2 + 4 as designed, the callback block sees every compared record;
- the scripts run by isql-fb (no blobs) and tarnwick-run (blobs) make every row equal, as isql-fb
  reads them (blobs in hexadecimal); a second comparison gives 0 and an empty script;
- 'SALES,CUSTOMER' against 'SALES; CUSTOMER' gives one script with CUSTOMER's INSERTs before SALES'
  and SALES' DELETEs before CUSTOMER's, which isql-fb applies with the foreign keys in place;
  no temporary file is left;
- OmitDeletes bare drops DELETEs, OmitDeletes=1 does not, ProcessDELETEs=0 does; UseUpdateOrInsert
  writes UPDATE OR INSERT; the password appears only with IncludePassword;
- a missing table, a table without primary key, a UNICODE_CI key, 'A,B' against 'A' and a NULL
  handle each raise their error inside TRY/EXCEPT and leave the script file as it was;
- a table and columns with Cyrillic names in WIN1251 databases, read through WIN1251 and UTF8
  connections both ways (and through two WIN1251 ones from a block written in CP1251): the script, run by tarnwick-run and by isql-fb, makes the rows equal and a
  second comparison gives 0."""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from acceptance_checks import Checks, run_script  # noqa: E402

EMPLOYEE = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"

SHARED_DDL = """CREATE TABLE FIX (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40) CHARACTER SET UTF8, FLAG BOOLEAN,
  AMOUNT NUMERIC(18,4), RATIO DOUBLE PRECISION, NOTE BLOB SUB_TYPE 0);
CREATE TABLE NOPK (ID INTEGER);
CREATE TABLE CIKEY (K VARCHAR(10) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_CI, CONSTRAINT PK_CIKEY PRIMARY KEY (K));
COMMIT;
"""

SALE = ("INSERT INTO SALES (PO_NUMBER, CUST_NO, SALES_REP, ORDER_STATUS, ORDER_DATE, QTY_ORDERED, TOTAL_VALUE, "
        "DISCOUNT, ITEM_TYPE) VALUES ('{po}', {cust}, 11, 'new', '2020-01-01 10:00:00.1234', 1, 100, 0, 'software');\n")

BIG_BLOB = """SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE B BLOB SUB_TYPE 0 = '';
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < {chunks}) DO BEGIN
    B = B || X'00FF' || ASCII_CHAR(MOD(I, 200) + 32) || '{tail}';
    I = I + 1;
  END
  UPDATE OR INSERT INTO FIX (ID, NAME, NOTE) VALUES (4, 'big', :B);
END^
SET TERM ; ^
"""

MASTER_CHANGES = ("""INSERT INTO SALARY_HISTORY (EMP_NO, CHANGE_DATE, UPDATER_ID, OLD_SALARY, PERCENT_CHANGE)
  VALUES (2, '2022-02-03 04:05:06.0007', 'master', 2000, 2);
INSERT INTO CUSTOMER (CUST_NO, CUSTOMER, COUNTRY) VALUES (2001, 'Master only', 'USA');
""" + SALE.format(po="V9100001", cust=2001) + """
INSERT INTO FIX VALUES (1, 'Иванов ''Ваня'' и «ёлка»', TRUE, 12345678901234.5678, 0.1, X'00FF41');
INSERT INTO FIX VALUES (2, NULL, NULL, NULL, NULL, NULL);
INSERT INTO FIX VALUES (3, 'пустой blob', FALSE, -0.0001, 1.7976931348623157e308, '');
""" + BIG_BLOB.format(chunks=700, tail="x" * 97) + "COMMIT;\n")

TARGET_CHANGES = ("""UPDATE CUSTOMER SET CITY = 'Changed' WHERE CUST_NO = 1001;
DELETE FROM SALES WHERE CUST_NO = 1015;
DELETE FROM CUSTOMER WHERE CUST_NO = 1015;
INSERT INTO CUSTOMER (CUST_NO, CUSTOMER, COUNTRY) VALUES (3001, 'Target only', 'USA');
""" + SALE.format(po="V9200001", cust=3001) + """
UPDATE SALARY_HISTORY SET PERCENT_CHANGE = 7.5 WHERE EMP_NO = 28;
DELETE FROM SALARY_HISTORY WHERE EMP_NO = 2;
INSERT INTO SALARY_HISTORY (EMP_NO, CHANGE_DATE, UPDATER_ID, OLD_SALARY, PERCENT_CHANGE)
  VALUES (4, '2021-05-06 07:08:09.1234', 'target', 1000, 1);
DELETE FROM EMPLOYEE_PROJECT WHERE EMP_NO = 144 AND PROJ_ID = 'DGPII';
INSERT INTO EMPLOYEE_PROJECT SELECT FIRST 1 E.EMP_NO, P.PROJ_ID FROM EMPLOYEE E, PROJECT P
  WHERE NOT EXISTS (SELECT 1 FROM EMPLOYEE_PROJECT X WHERE X.EMP_NO = E.EMP_NO AND X.PROJ_ID = P.PROJ_ID);
INSERT INTO FIX VALUES (1, 'Иванов ''Ваня'' и «ёлка»', TRUE, 12345678901234.5678, 0.1, X'00FF41');
INSERT INTO FIX VALUES (2, 'было', TRUE, 1, 2, X'01');
INSERT INTO FIX VALUES (5, 'лишняя', NULL, NULL, NULL, NULL);
""" + BIG_BLOB.format(chunks=10, tail="y" * 97) + "COMMIT;\n")

CALLBACK = "EXECUTE UVABLOCK (N VARIANT) AS BEGIN uvac_Progress(''cb '' || N); END"

COMPARE = """EXECUTE UVABLOCK AS
DECLARE M VARIANT;
DECLARE S VARIANT;
DECLARE R VARIANT;
BEGIN
  M = uvac_CreateConnection(2, 'DBName={m};user=SYSDBA;password=masterkey;NAMES=UTF8');
  S = uvac_CreateConnection(2, 'DBName={t};user=SYSDBA;password=masterkey;NAMES=UTF8');
  R = uvac_CompareTables(M, S, 'customer', 'CUSTOMER', '{f}/cust.sql', '', '{callback}');
  uvac_Progress('CUSTOMER ' || R);
  {pairs}
  {extra}
END;
"""

PAIR = """R = uvac_CompareTables(M, S, '{table}', '{table}', '{f}/{name}.sql', '{options}', NULL);
  uvac_Progress('{name} ' || R);
"""

ERRORS = """R = uvac_CompareTables(M, S, 'SALES,CUSTOMER', 'SALES; CUSTOMER', '{f}/multi.sql', '', NULL);
  IF (R IS NULL) THEN uvac_Progress('multi NULL');
  R = uvac_CompareTables(M, S, 'SALES,CUSTOMER', 'SALES; CUSTOMER', '{f}/multi_fresh.sql', 'AppendMode', NULL);
  TRY R = uvac_CompareTables(M, S, 'NOSUCH', 'NOSUCH', '{f}/keep.sql', '', NULL);
  EXCEPT uvac_Progress('err missing: ' || uvac_err_Message()); END
  TRY R = uvac_CompareTables(M, S, 'NOPK', 'NOPK', '{f}/keep.sql', '', NULL);
  EXCEPT uvac_Progress('err nopk: ' || uvac_err_Message()); END
  TRY R = uvac_CompareTables(M, S, 'CIKEY', 'CIKEY', '{f}/keep.sql', '', NULL);
  EXCEPT uvac_Progress('err collation: ' || uvac_err_Message()); END
  TRY R = uvac_CompareTables(M, S, 'FIX,CUSTOMER', 'FIX', '{f}/keep.sql', '', NULL);
  EXCEPT uvac_Progress('err count: ' || uvac_err_Message()); END
  TRY R = uvac_CompareTables(NULL, S, 'FIX', 'FIX', '{f}/keep.sql', '', NULL);
  EXCEPT uvac_Progress('err handle: ' || uvac_err_Message()); END
"""

OPTIONS = {"o_omit": "OmitDeletes", "o_omit1": "OmitDeletes=1", "o_process0": "ProcessDELETEs=0",
           "o_uoi": "UseUpdateOrInsert", "o_pass": "IncludePassword"}

TABLES = {"CUSTOMER": "CUST_NO", "SALES": "PO_NUMBER", "SALARY_HISTORY": "EMP_NO, CHANGE_DATE, UPDATER_ID",
          "EMPLOYEE_PROJECT": "EMP_NO, PROJ_ID",
          "FIX": "ID"}


def isql(db, sql):
    out = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", db], input=sql, capture_output=True, text=True, timeout=120)
    return out.stdout, out.stderr


def dump(db, table):
    if table == "FIX":
        chunks = ", ".join("CAST(SUBSTRING(NOTE FROM %d FOR 30000) AS VARCHAR(30000) CHARACTER SET OCTETS)" % (1 + 30000 * i)
                           for i in range(3))
        select = "SELECT ID, NAME, FLAG, AMOUNT, CAST(RATIO AS VARCHAR(40)), OCTET_LENGTH(NOTE), %s FROM FIX" % chunks
    else:
        select = "SELECT * FROM " + table
    out, err = isql(db, "SET LIST ON;\n%s ORDER BY %s;\n" % (select, TABLES[table]))
    return out + err


CYRILLIC = """EXECUTE UVABLOCK AS
DECLARE M VARIANT;
DECLARE S VARIANT;
BEGIN
  M = uvac_CreateConnection(2, 'DBName={m};user=SYSDBA;password=masterkey;NAMES={mn}');
  S = uvac_CreateConnection(2, 'DBName={t};user=SYSDBA;password=masterkey;NAMES={tn}');
  uvac_Progress('result ' || uvac_CompareTables(M, S, 'Товары', 'Товары', '{f}/{name}.sql', '', NULL));
END;
"""


def cyrillic_names(runner, folder, check):
    """Names the block gives in UTF-8 reach a WIN1251 connection in its own set, either side."""
    def made(name, rows):
        db = os.path.join(folder, name + ".fdb")
        ddl = (f"CREATE DATABASE '{db}' DEFAULT CHARACTER SET WIN1251;\n"
               "CREATE TABLE \"Товары\" (\"Код\" INTEGER NOT NULL PRIMARY KEY, \"Название\" VARCHAR(20));\n"
               "COMMIT;\n" + "".join(f"INSERT INTO \"Товары\" VALUES ({k}, '{v}');\n" for k, v in rows) + "COMMIT;\n")
        path = os.path.join(folder, name + ".ddl")
        with open(path, "wb") as f:   # a file: isql-fb reads a pipe in the locale's character set
            f.write(ddl.encode("cp1251"))
        run = subprocess.run(["isql-fb", "-q", "-ch", "WIN1251", "-i", path], capture_output=True, timeout=120)
        check("the WIN1251 database " + name + " builds", run.returncode == 0 and not run.stderr, run.stderr)
        return db

    def rows(db):
        out = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", db], input='SELECT * FROM "Товары" ORDER BY 1;\n',
                             capture_output=True, text=True, timeout=120)
        return out.stdout + out.stderr

    def compare(name, block, encoding):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(block.encode(encoding))
        p = subprocess.run([runner, path], capture_output=True, timeout=120, cwd=folder)
        whole = (p.stdout + p.stderr).decode(encoding, "replace")
        return [l[10:] for l in whole.splitlines() if l.startswith("progress: ")], whole

    master = made("cyr_master", [(1, "Книга"), (2, "Ёж")])
    # The last pair's block is written in CP1251, as a script of WIN1251 connections may be.
    for mn, tn, encoding in (("WIN1251", "UTF8", "utf-8"), ("UTF8", "WIN1251", "utf-8"),
                             ("WIN1251", "WIN1251", "cp1251")):
        for tool in ("tarnwick-run", "isql-fb"):
            name = f"cyr_{mn}_{tn}_{tool}"
            target = made(name, [(1, "Книжка"), (3, "Жук")])
            block = CYRILLIC.format(m=master, t=target, mn=mn, tn=tn, f=folder, name=name)
            progress, whole = compare(name + "_cmp.sql", block, encoding)
            check(f"{mn} to {tn}: the Cyrillic table is compared", progress == ["result 7"], whole[-1500:])
            command = [runner, name + ".sql"] if tool == "tarnwick-run" else ["isql-fb", "-q", "-i", name + ".sql"]
            run = subprocess.run(command, cwd=folder, capture_output=True, text=True, timeout=120, errors="replace")
            check(f"{mn} to {tn}: {tool} runs the script", run.returncode == 0 and "failed" not in run.stdout + run.stderr,
                  (run.stdout + run.stderr)[-1500:])
            check(f"{mn} to {tn} by {tool}: rows equal", rows(master) == rows(target) and "Ёж" in rows(target), rows(target))
            progress, whole = compare(name + "_again.sql", block.replace(name + ".sql", name + "_again.sql"), encoding)
            check(f"{mn} to {tn} by {tool}: a second comparison gives 0", progress == ["result 0"], whole[-1500:])


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    check = checks.check
    os.environ.update(ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    with tempfile.TemporaryDirectory(prefix="tw_cmptables_") as folder:
        with open(os.path.join(folder, "employee.sql"), "w", encoding="latin-1") as f:
            f.write(gzip.open(EMPLOYEE, "rt", encoding="latin-1").read())
        subprocess.run(["isql-fb", "-q", "-i", "employee.sql"], cwd=folder, capture_output=True, timeout=300)
        employee = os.path.join(folder, "employee.fdb")
        out, err = isql(employee, SHARED_DDL)
        check("the employee database builds", os.path.exists(employee) and not err, err)
        master, target = os.path.join(folder, "master.fdb"), os.path.join(folder, "target.fdb")
        shutil.copyfile(employee, master)
        shutil.copyfile(employee, target)
        for db, changes in ((master, MASTER_CHANGES), (target, TARGET_CHANGES)):
            out, err = isql(db, changes)
            check("changes of " + os.path.basename(db), not err, err)
        with open(os.path.join(folder, "keep.sql"), "w") as f:
            f.write("kept as it was\n")
        with open(os.path.join(folder, "multi_fresh.sql"), "w") as f:
            f.write("-- an old script\n")

        pairs = "".join(PAIR.format(table=t, name=t, f=folder, options="")
                        for t in ("SALARY_HISTORY", "EMPLOYEE_PROJECT", "FIX"))
        pairs += "".join(PAIR.format(table="FIX", name=n, f=folder, options=o) for n, o in OPTIONS.items())
        script = COMPARE.format(m=master, t=target, f=folder, callback=CALLBACK, pairs=pairs,
                                extra=ERRORS.format(f=folder))
        progress, whole = run_script(runner, folder, "compare.sql", script)
        results = dict(line.split(" ", 1) for line in progress if not line.startswith(("cb ", "err ")))
        check("result codes as designed",
              results == {"CUSTOMER": "7", "SALARY_HISTORY": "7", "EMPLOYEE_PROJECT": "5", "FIX": "7",
                          "o_omit": "3", "o_omit1": "7", "o_process0": "3", "o_uoi": "7", "o_pass": "7",
                          "multi": "NULL"}, whole[-3000:])
        callbacks = [line for line in progress if line.startswith("cb ")]
        customers = int(isql(master, "SET HEADING OFF; SELECT COUNT(*) FROM CUSTOMER;")[0].split()[0])
        check("the callback sees every compared record", callbacks == ["cb %d" % (i + 1) for i in range(customers + 1)],
              callbacks)
        errors = [line for line in progress if line.startswith("err ")]
        expected = ["err missing: There is no NOSUCH table in Master database!",
                    "err nopk: There is no primary key in master table!",
                    "err count: Number of master and target tables doesn't match",
                    "err handle: Invalid master or target database"]
        check("errors named", all(e in errors for e in expected) and
              any(e.startswith("err collation: ") and "CIKEY" in e and "UNICODE_CI" in e for e in errors), errors)
        check("the script file is unchanged after the errors",
              open(os.path.join(folder, "keep.sql")).read() == "kept as it was\n")

        def text(name):
            with open(os.path.join(folder, name + ".sql"), encoding="utf-8") as f:
                return f.read()

        check("OmitDeletes bare drops the DELETEs", "DELETE FROM" not in text("o_omit") and "INSERT INTO" in text("o_omit"))
        check("OmitDeletes=1 keeps them", "DELETE FROM" in text("o_omit1"))
        check("ProcessDELETEs=0 drops them", "DELETE FROM" not in text("o_process0"))
        check("UseUpdateOrInsert", "UPDATE OR INSERT INTO FIX" in text("o_uoi") and "\nUPDATE FIX" not in text("o_uoi"))
        check("no password without IncludePassword",
              all("masterkey" not in text(n) for n in ("cust", "FIX", "multi", "o_omit")) and "CONNECT '" in text("FIX"))
        check("the password with IncludePassword", "PASSWORD 'masterkey'" in text("o_pass"), text("o_pass")[:300])
        multi = text("multi")
        at = multi.find
        check("CUSTOMER's INSERTs before SALES', SALES' DELETEs before CUSTOMER's",
              -1 < at("INSERT INTO CUSTOMER") < at("INSERT INTO SALES") and
              -1 < at("DELETE FROM SALES") < at("DELETE FROM CUSTOMER") and multi.count("CONNECT ") == 1, multi)
        fresh = text("multi_fresh")
        check("several pairs with AppendMode: a fresh script with one head",
              "an old script" not in fresh and fresh.count("CONNECT ") == 1 and "INSERT INTO CUSTOMER" in fresh
              and "DELETE FROM SALES" in fresh,
              fresh[:300])
        left = [n for n in os.listdir(folder) if n.startswith(".")]
        check("no temporary file is left", not left, left)
        check("blobs written to the side file", os.path.getsize(os.path.join(folder, "FIX.lob")) == 70000,
              os.path.getsize(os.path.join(folder, "FIX.lob")))

        before = {t: dump(target, t) for t in TABLES}
        for name in ("multi", "SALARY_HISTORY", "EMPLOYEE_PROJECT"):
            run = subprocess.run(["isql-fb", "-q", "-i", name + ".sql"], cwd=folder, capture_output=True, text=True,
                                 timeout=120)
            check("isql-fb runs " + name, run.returncode == 0 and not run.stderr, run.stderr)
        run = subprocess.run([runner, os.path.join(folder, "FIX.sql")], cwd=folder, capture_output=True, text=True,
                             timeout=120)
        check("tarnwick-run runs FIX with its blobs", run.returncode == 0, run.stderr[-3000:])
        for t in TABLES:
            m, a = dump(master, t), dump(target, t)
            check("rows equal in " + t, m == a and m != before[t] and "Statement failed" not in m,
                  "\n".join(l for l in subprocess.run(["diff", "-", os.devnull], input="", capture_output=True,
                                                       text=True).stdout.splitlines()) or m[-1500:] + "\n--\n" + a[-1500:])

        pairs = "".join(PAIR.format(table=t, name="again_" + t, f=folder, options="") for t in TABLES)
        script = COMPARE.format(m=master, t=target, f=folder, callback="", pairs=pairs, extra="")
        progress, whole = run_script(runner, folder, "again.sql", script)
        check("a second comparison gives 0", sorted(progress) == sorted(["CUSTOMER 0"] + ["again_%s 0" % t for t in TABLES]),
              whole[-3000:])
        check("and writes nothing", all(os.path.getsize(os.path.join(folder, "again_%s.sql" % t)) == 0 for t in TABLES))
        cyrillic_names(runner, folder, check)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
