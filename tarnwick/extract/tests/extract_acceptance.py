#!/usr/bin/python3
"""uvac_ExtractMetadata and uvac_GetViewRecreateScript run by tarnwick-run, judged by isql-fb:
- Firebird's employee database (built by isql-fb, an array column filled through a blob side file)
  extracted with descriptions as COMMENT ON, privileges, generator values and all rows: isql-fb
  replays the script into a fresh database without an error, isql-fb -x of both is equal as
  sorted statements, the rows (but blobs and arrays, which the options leave out) and the
  generator values are equal;
- the same database and testdata/extract/awkward.sql (quoted and keyword names, OCTETS,
  NUMERIC(18,4) and DOUBLE extremes, ten-thousandths, WIN1251 and UTF8 texts, 70 KB blobs,
  identity, temporary tables, database and view triggers, a view on a view, a UDF, roles) with
  blobs, REINSERT and DESCRIBE, replayed by tarnwick-run: schema, rows, blobs and array elements
  equal;
- MaxFileSize=1 over 20,000 rows with blobs: every script and blob file at most 1,000,000 bytes,
  every numbered script file starts with a full INSERT, the .all.sql list replayed by tarnwick-run
  gives equal rows; SeparateFiles likewise with runme.all.sql;
- an exception message in a WIN1251 client's bytes extracted over a UTF8 connection: isql-fb and
  tarnwick-run replay it, isql-fb -x -ch WIN1251 equal;
- the recreate script of a view used by a view, a procedure, a table trigger and a check: the
  progress texts in order, isql-fb runs it, isql-fb -x unchanged."""
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

EMPLOYEE = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"
HERE = os.path.dirname(os.path.abspath(__file__))
AWKWARD = os.path.join(HERE, "..", "..", "..", "testdata", "extract", "awkward.sql")
ENV = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
failed = 0


def check(name, ok, detail=""):
    global failed
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)[:3000]))
    failed += 0 if ok else 1


def isql(db, sql, charset="NONE", extra=(), allow_errors=False):
    p = subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", "-ch", charset, *extra, db], input=sql, text=True,
                       capture_output=True, timeout=300, env=ENV, errors="replace")
    if not allow_errors and (p.returncode != 0 or p.stderr.strip()):
        raise SystemExit(f"isql-fb failed on {db}: {p.stderr[:2000]}")
    return p


def create_db(path, charset="NONE"):
    """A new database without forced writes: a busy machine's fsyncs would dominate the run."""
    isql_run = subprocess.run(["isql-fb", "-q"], input=f"CREATE DATABASE '{path}' USER 'SYSDBA' "
                              f"DEFAULT CHARACTER SET {charset};\n", text=True, capture_output=True, env=ENV)
    if isql_run.returncode != 0:
        raise SystemExit(isql_run.stderr)
    subprocess.run(["gfix", "-write", "async", "-user", "SYSDBA", path], check=True, env=ENV)


def ddl(db, charset):
    """isql-fb -x as sorted statements; the file name and tab expansion aside."""
    out = isql(db, "", charset, extra=["-x"]).stdout
    out = re.sub(r"(?m)^/\*[^\n]*\*/[ \t]*$", "", out).replace("\t", "  ")
    statements, current, term = [], [], ";"
    for line in out.splitlines():
        m = re.match(r"\s*SET TERM (\S+) (\S+)", line)
        if m:
            term = m.group(1)
            continue
        current.append(line.rstrip())
        if line.rstrip().endswith(term):
            statements.append("\n".join(current).strip())
            current = []
    if current:
        statements.append("\n".join(current).strip())
    return sorted(s for s in statements if s)


GENERATORS = """SET TERM ^ ;
EXECUTE BLOCK RETURNS (G VARCHAR(200)) AS DECLARE N VARCHAR(63); DECLARE V BIGINT; BEGIN
  FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO BEGIN
    EXECUTE STATEMENT 'SELECT GEN_ID("' || REPLACE(N, '"', '""') || '", 0) FROM RDB$DATABASE' INTO :V;
    G = N || ':' || V; SUSPEND; END END^
SET TERM ; ^
"""


def meta(db, charset):
    """One isql-fb run: table -> [(column, is_blob, is_array, computed)] of every user table (OCTETS texts
    count as blobs: compared by length and hash), the first dimension's bounds of every array column,
    and the generators with their values."""
    out = isql(db, "SET LIST ON; SELECT TRIM(RF.RDB$RELATION_NAME) || '|' || TRIM(RF.RDB$FIELD_NAME) || '|' || "
                   "IIF(F.RDB$CHARACTER_SET_ID = 1, 261, F.RDB$FIELD_TYPE) || '|' || COALESCE(F.RDB$DIMENSIONS, 0) || '|' || "
                   "IIF(F.RDB$COMPUTED_SOURCE IS NULL, 0, 1) AS C FROM RDB$RELATION_FIELDS RF "
                   "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE JOIN RDB$RELATIONS R ON "
                   "R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME WHERE R.RDB$SYSTEM_FLAG = 0 AND R.RDB$VIEW_BLR IS NULL "
                   "AND COALESCE(R.RDB$RELATION_TYPE, 0) NOT IN (4, 5) ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION;"
                   "SELECT TRIM(RF.RDB$RELATION_NAME) || '|' || TRIM(RF.RDB$FIELD_NAME) || '|' || "
                   "D.RDB$LOWER_BOUND || '|' || D.RDB$UPPER_BOUND AS B FROM RDB$RELATION_FIELDS RF "
                   "JOIN RDB$FIELD_DIMENSIONS D ON D.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE D.RDB$DIMENSION = 0;\n"
               + GENERATORS, charset).stdout
    tables, bounds, gens = {}, {}, []
    for line in out.splitlines():
        if line.startswith("C "):
            table, column, ftype, dims, computed = line[2:].strip().split("|")
            tables.setdefault(table, []).append((column, ftype == "261", dims != "0", computed == "1"))
        elif line.startswith("B "):
            t, c, lo, hi = line[2:].strip().split("|")
            bounds[(t, c)] = (int(lo), int(hi))
        elif line.startswith("G "):
            gens.append(line[2:].strip())
    return tables, bounds, sorted(gens)


def quoted(name):
    return '"' + name.replace('"', '""') + '"'


def rows(db, charset, with_lobs, known=None):
    """Every table's rows as sorted texts; blobs as length and hash, arrays element by element."""
    tables, bounds, _ = known or meta(db, charset)
    text = ""
    for table, cols in tables.items():
        parts = []
        for column, is_blob, is_array, computed in cols:
            if (is_blob or is_array) and not with_lobs:
                continue
            q = quoted(column)
            if is_blob:
                parts.append(f"COALESCE(OCTET_LENGTH({q}) || ':' || HASH({q}), 'NULL')")
            elif is_array:
                lo, hi = bounds[(table, column)]
                parts.extend(f"COALESCE(CAST({q}[{i}] AS VARCHAR(60)), 'NULL')" for i in range(lo, hi + 1))
            else:
                parts.append(f"COALESCE(CAST({q} AS VARCHAR(400)), 'NULL')")
        joined = " || '|' || ".join(parts)
        text += f"SELECT '@@ {table}' FROM RDB$DATABASE;\nSELECT {joined} FROM {quoted(table)};\n"
    result, current = {}, None
    for line in isql(db, "SET HEADING OFF;\n" + text, charset).stdout.splitlines():
        if line.startswith("@@ "):
            current = result.setdefault(line[3:].strip(), [])
        elif current is not None and line.strip():
            current.append(line.rstrip())
    return {t: sorted(v) for t, v in result.items()}


def run(runner, args, timeout=600):
    p = subprocess.run([runner, *args], capture_output=True, text=True, timeout=timeout, env=ENV, errors="replace")
    out = p.stdout + p.stderr
    errors = [l for l in out.splitlines() if l.startswith(("error", "fatal")) or "FAILED" in l]
    return p.returncode, out, errors


def extract(runner, folder, db, names, script, options, charset="NONE"):
    block = (f"EXECUTE UVABLOCK AS\nDECLARE S VARIANT;\nBEGIN\n"
             f"  S = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey;NAMES={names}');\n"
             f"  uvac_ExtractMetadata(S, '{script}', '{options}', '');\nEND;\n")
    path = os.path.join(folder, "extract_block.sql")
    with open(path, "w") as f:
        f.write(block)
    code, out, errors = run(runner, [path])
    if code != 0:
        raise SystemExit("extraction failed:\n" + out[-3000:])


def replay_tarnwick(runner, db, script, charset):
    return run(runner, ["-c", f"db_name={db};user_name=SYSDBA;lc_ctype={charset}", script])


def set_arrays(runner, folder, db, charset, updates):
    """Array columns filled through a blob side file: updates = [(sql with :REF, slice bytes)]."""
    lob = os.path.join(folder, "arrays.lob")
    text, offset = f"CONNECT '{db}' USER 'SYSDBA' PASSWORD 'x';\nSET BLOBFILE 'arrays.lob';\n", 0
    with open(lob, "wb") as f:
        for sql, data in updates:
            f.write(data)
            text += sql.replace(":REF", f":h{offset:X}_{len(data):X}") + ";\n"
            offset += len(data)
    path = os.path.join(folder, "arrays.sql")
    with open(path, "w") as f:
        f.write(text + "COMMIT;\n")
    code, out, errors = run(runner, [path])
    if code != 0:
        raise SystemExit("array update failed:\n" + out[-2000:])


def same_database(name, a, b, charset, with_lobs):
    da, db_ = ddl(a, charset), ddl(b, charset)
    check(f"{name}: isql-fb -x equal as sorted statements", da == db_,
          "\n".join(sorted(set(da) ^ set(db_)))[:2500])
    ma, mb = meta(a, charset), meta(b, charset)
    ra, rb = rows(a, charset, with_lobs, ma), rows(b, charset, with_lobs, mb)
    diff = [t for t in ra if ra[t] != rb.get(t)]
    check(f"{name}: rows equal ({sum(len(v) for v in ra.values())} rows)", not diff and ra.keys() == rb.keys(),
          f"{diff}: {[ra[t][:2] for t in diff[:1]]} / {[rb.get(t, [])[:2] for t in diff[:1]]}")
    check(f"{name}: generator values equal ({len(ma[2])})", ma[2] == mb[2], f"{ma[2]} / {mb[2]}")


def employee_scenarios(runner, root):
    folder = os.path.join(root, "emp")
    os.mkdir(folder)
    emp = os.path.join(folder, "employee.fdb")
    create_db(emp)
    with open(os.path.join(folder, "employee.sql"), "w", encoding="latin-1") as f:
        f.write(gzip.open(EMPLOYEE, "rt", encoding="latin-1").read().replace(
            "create database 'employee.fdb';", "connect 'employee.fdb';"))
    p = subprocess.run(["isql-fb", "-q", "-i", "employee.sql"], cwd=folder, env=ENV, capture_output=True, text=True)
    if p.returncode != 0 or p.stderr.strip():
        raise SystemExit("employee.sql failed: " + p.stderr)
    set_arrays(runner, folder, emp, "NONE", [
        ("UPDATE PROJ_DEPT_BUDGET SET QUART_HEAD_CNT = :REF WHERE FISCAL_YEAR = 1994 AND PROJ_ID = 'GUIDE' "
         "AND DEPT_NO = '100'", struct.pack("<4i", 1, -2, 3, 2147483647)),
        ("UPDATE PROJ_DEPT_BUDGET SET QUART_HEAD_CNT = :REF WHERE FISCAL_YEAR = 1994 AND PROJ_ID = 'VBASE' "
         "AND DEPT_NO = '621'", struct.pack("<4i", 0, 0, -7, 8))])

    script = os.path.join(folder, "emp_comment.sql")
    extract(runner, folder, emp, "NONE", script, "ExtractDescriptions;UseComment;ExtractPrivileges;SetGenerators;DataTables=ALL")
    copy = os.path.join(folder, "copy1.fdb")
    create_db(copy)
    p = isql(copy, "", extra=["-i", script], allow_errors=True)
    check("employee: isql-fb replays the script without an error", p.returncode == 0 and not p.stderr.strip(),
          p.stderr[:2000])
    same_database("employee by isql-fb", emp, copy, "NONE", with_lobs=False)

    script = os.path.join(folder, "emp_describe.sql")
    extract(runner, folder, emp, "NONE", script,
            "ExtractDescriptions;ExtractBLOBs;UseReinsert;ExtractPrivileges;SetGenerators;DataTables=ALL")
    with open(script, encoding="latin-1", newline="") as f:
        text = f.read()
    check("employee: REINSERT and SET BLOBFILE (beside the script) in the script",
          "\r\nREINSERT (" in text and "SET BLOBFILE 'emp_describe.lob';" in text)
    copy = os.path.join(folder, "copy2.fdb")
    create_db(copy)
    code, out, errors = replay_tarnwick(runner, copy, script, "NONE")
    check("employee: tarnwick-run replays the script with blobs", code == 0 and not errors, "\n".join(errors[:20]))
    same_database("employee with blobs by tarnwick-run", emp, copy, "NONE", with_lobs=True)


def awkward_scenario(runner, root):
    folder = os.path.join(root, "awk")
    os.mkdir(folder)
    src = os.path.join(folder, "awkward.fdb")
    create_db(src, "UTF8")
    with open(AWKWARD, encoding="utf-8") as f:
        text = re.sub(r"CREATE DATABASE '%DB%'[^;]*;", f"CONNECT '{src}' USER 'SYSDBA';", f.read())
    with open(os.path.join(folder, "awkward.sql"), "w", encoding="utf-8") as f:
        f.write(text)
    p = subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-i", "awkward.sql"], cwd=folder, env=ENV,
                       capture_output=True, text=True)
    if p.returncode != 0 or p.stderr.strip():
        raise SystemExit("awkward.sql failed: " + p.stderr)
    set_arrays(runner, folder, src, "UTF8", [
        ('UPDATE "Order" SET NUMS = :REF WHERE "Key" = 1', struct.pack("<3i", -2147483648, 0, 42)),
        ('UPDATE "Order" SET NUMS = :REF WHERE "Key" = 4', struct.pack("<3i", 5, 6, 7))])
    script = os.path.join(folder, "awk out.sql")
    extract(runner, folder, src, "UTF8", script,
            "ExtractDescriptions;ExtractBLOBs;UseReinsert;ExtractPrivileges;SetGenerators;DataTables=ALL")
    copy = os.path.join(folder, "copy.fdb")
    create_db(copy, "UTF8")
    code, out, errors = replay_tarnwick(runner, copy, script, "UTF8")
    check("awkward: tarnwick-run replays the script", code == 0 and not errors, "\n".join(errors[:20]))
    same_database("awkward", src, copy, "UTF8", with_lobs=True)
    with open(script, "rb") as f:
        data = f.read()
    check("awkward: exact value texts", all(t in data for t in [
        b"922337203685477.5807", b"1.7976931348623157e+308", b"'29-FEB-2024 12:34:56.1234'", b"X'00270A5C0DFF'",
        b"GENERATED BY DEFAULT AS IDENTITY", "'Ёжик в тумане'".encode(), b"ON COMMIT DELETE ROWS",
        b"DECLARE EXTERNAL FUNCTION ABS_UDF", b"ON CONNECT", b"DESCRIBE PARAMETER MIN_KEY PROCEDURE",
        b"DESCRIBE FIELD \"select\" TABLE \"Order\"", b"DESCRIBE TABLE \"Order\"", b"SET BLOBFILE 'awk out.lob';"]), "")


FUNCTIONS_BLOCK = """EXECUTE UVABLOCK AS
DECLARE S VARIANT;
DECLARE R VARIANT;
DECLARE W VARIANT;
DECLARE CB VARCHAR(200) = 'EXECUTE UVABLOCK (M VARIANT) AS BEGIN uvac_Progress(''cb '' || M); END';
BEGIN
  S = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey;NAMES=UTF8');
  R = uvac_GetObjectScript(S, 'DETAIL', 2, 'ExtractPrimaryKeys;ExtractIndices=0');
  uvac_SaveToFile('{folder}/detail.sql', R, 0);
  R = uvac_GetObjectScript(S, 'Get Orders', 3, '');
  uvac_SaveToFile('{folder}/proc.sql', R, 0);
  R = uvac_GetObjectScript(S, 'V_BASE_BU', 5, '');
  uvac_SaveToFile('{folder}/view_trigger.sql', R, 0);
  W[0] = 'DETAIL=WHERE ID > 1';
  uvac_ExtractMetadata(S, '{folder}/part.sql', 'Tables=DETAIL;Domains=NONE;Views=NONE;Procedures=NONE;'
    || 'Triggers=NONE;Generators=NONE;Exceptions=NONE;UDFs=NONE;Roles=NONE;DataTables=DETAIL;WhereVar=W', CB);
  uvac_ExtractMetadata(S, '{folder}/empty.sql', '', NULL);
  TRY
    uvac_ExtractMetadata(12345, '{folder}/never.sql', '', NULL);
  EXCEPT
    uvac_Progress('refused: ' || uvac_err_Message());
  END
END;
"""


def functions_scenario(runner, root):
    """The three functions' option handling on the awkward database (made by awkward_scenario)."""
    folder = os.path.join(root, "awk")
    path = os.path.join(folder, "functions.sql")
    with open(path, "w") as f:
        f.write(FUNCTIONS_BLOCK.format(db=os.path.join(folder, "awkward.fdb"), folder=folder))
    code, out, errors = run(runner, [path])
    progress = [l[10:] for l in out.splitlines() if l.startswith("progress: ")]
    check("functions: the block runs", code == 0, out[-2000:])

    def read(name):
        with open(os.path.join(folder, name), encoding="utf-8", newline="") as f:
            return f.read()
    detail = read("detail.sql")
    check("GetObjectScript: one table with its primary key, no header or indices",
          detail.startswith("\r\n\r\nCREATE TABLE DETAIL (") and "ALTER TABLE DETAIL ADD PRIMARY KEY (ID);" in detail
          and "Generated by" not in detail and "CREATE UNIQUE" not in detail and "ORDERS" not in detail, detail)
    proc = read("proc.sql")
    check("GetObjectScript: a procedure as its stub after SET TERM, then altered to its body",
          proc.startswith('SET TERM ^ ;\r\n\r\nCREATE PROCEDURE "Get Orders" (\r\n    MIN_KEY INTEGER = 0)\r\nRETURNS (')
          and '\r\nSET TERM ^ ;\r\n\r\nALTER PROCEDURE "Get Orders"' in proc and "FOR SELECT K, S FROM" in proc, proc)
    trigger = read("view_trigger.sql")
    check("GetObjectScript: a view trigger with its real body",
          trigger.startswith("CREATE TRIGGER V_BASE_BU FOR V_BASE\r\nACTIVE BEFORE UPDATE POSITION 0\r\n")
          and 'UPDATE "Order" SET "select" = NEW.S WHERE "Key" = OLD.K;' in trigger and "DUMMY_EVENT" not in trigger,
          trigger)
    part = read("part.sql")
    check("ExtractMetadata: NONE lists, one table and the rows its WhereVar clause selects",
          "CREATE TABLE DETAIL" in part and '"Order"' not in part.split("ALTER TABLE DETAIL")[0]
          and "VALUES (2, 4, 'second');" in part and "(1, 1, 'first')" not in part, part[-1500:])
    check("ExtractMetadata: the callback block hears each object with its prefix",
          "cb Extracting tables: DETAIL" in progress and "cb Extracting data from DETAIL" in progress, progress)
    empty = read("empty.sql")
    check("ExtractMetadata: an empty option text writes the header alone",
          "Generated by Vessmark" in empty and "CREATE" not in empty, empty)
    check("ExtractMetadata: a Database argument that is no connection is refused",
          any(p.startswith("refused: Wrong value specified as connection") for p in progress), progress)


def eight_bit_message_scenario(runner, root):
    """An exception made by a WIN1251 client keeps its WIN1251 bytes; extracted over a UTF8 connection,
    the script holds them as X'...' and replays (isql-fb, tarnwick-run) into an equal database."""
    folder = os.path.join(root, "win1251")
    os.mkdir(folder)
    src = os.path.join(folder, "src.fdb")
    create_db(src, "WIN1251")
    message = "Неверный товар"
    sql = (f"CREATE EXCEPTION E_RU '{message}';\nCREATE TABLE T (ID INTEGER);\nSET TERM ^ ;\n"
           "CREATE PROCEDURE P_CHECK (K INTEGER) AS BEGIN IF (K < 0) THEN EXCEPTION E_RU; END^\nSET TERM ; ^\n")
    made = os.path.join(folder, "make.sql")   # a file: isql-fb reads a pipe in the locale's character set
    with open(made, "wb") as f:
        f.write(sql.encode("cp1251"))
    isql(src, "", "WIN1251", extra=["-i", made])

    def extracted(db):
        out = subprocess.run(["isql-fb", "-x", "-ch", "WIN1251", "-user", "SYSDBA", db], capture_output=True,
                             env=ENV).stdout
        return b"\n".join(l for l in out.splitlines() if b"CREATE DATABASE" not in l)
    script = os.path.join(folder, "utf8.sql")
    extract(runner, folder, src, "UTF8", script, "ExtractPrivileges")
    with open(script, "rb") as f:
        text = f.read()
    literal = b"CREATE EXCEPTION E_RU X'" + message.encode("cp1251").hex().upper().encode() + b"';"
    check("8-bit message over UTF8: written as its bytes", literal in text, text[text.find(b"EXCEPTION"):][:200])
    for tool in ("isql-fb", "tarnwick-run"):
        copy = os.path.join(folder, tool + ".fdb")
        create_db(copy, "WIN1251")
        if tool == "isql-fb":
            p = isql(copy, "", "UTF8", extra=["-i", script], allow_errors=True)
            problems = [p.stderr.strip()] if p.returncode != 0 or p.stderr.strip() else []
        else:
            code, out, problems = replay_tarnwick(runner, copy, script, "UTF8")
        check(f"8-bit message over UTF8: {tool} replays the script", not problems, problems)
        check(f"8-bit message over UTF8: isql-fb -x after {tool} equal", extracted(src) == extracted(copy),
              extracted(copy).decode("cp1251", "replace")[-600:])


def split_scenarios(runner, root):
    folder = os.path.join(root, "split")
    os.mkdir(folder)
    src = os.path.join(folder, "big.fdb")
    create_db(src, "UTF8")
    isql(src, "CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), NOTE BLOB SUB_TYPE 1);\n"
              "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20000) DO BEGIN "
              "INSERT INTO BIG VALUES (:I, 'Имя номер ' || :I || ' ' || RPAD('', MOD(:I, 40), 'x'), "
              "RPAD('', 40 + MOD(:I, 30), 'заметка ')); I = I + 1; END END^\nSET TERM ; ^\nCOMMIT;\n", "UTF8")
    expected = rows(src, "UTF8", True)
    for name, options, listed in [
            ("MaxFileSize=1", "MaxFileSize=1;ExtractBLOBs;DataTables=BIG", "big_out.all.sql"),
            ("SeparateFiles", "SeparateFiles;MaxFileSize=1;ExtractBLOBs;DataTables=BIG", "runme.all.sql")]:
        out_dir = os.path.join(folder, name.split("=")[0])
        os.mkdir(out_dir)
        extract(runner, folder, src, "UTF8", os.path.join(out_dir, "big_out.sql"), options)
        files = sorted(os.listdir(out_dir))
        sizes = {f: os.path.getsize(os.path.join(out_dir, f)) for f in files}
        scripts = [f for f in files if f.endswith(".sql") and not f.endswith(".all.sql")]
        check(f"{name}: several files, each at most 1,000,000 bytes",
              len(scripts) >= 3 and max(sizes.values()) <= 1000000 and listed in files, str(sizes))
        starts = []
        for f in scripts:
            if re.search(r"\.\d{4}\.sql$", f) or (name == "SeparateFiles" and f.startswith("BIG")):
                with open(os.path.join(out_dir, f), encoding="utf-8") as h:
                    body = h.read()
                first = [l for l in body.splitlines() if l.strip() and not l.startswith(("SET BLOBFILE", "COMMIT"))]
                starts.append(first[0].startswith("INSERT INTO BIG ") if first else False)
        check(f"{name}: every data file starts with a full INSERT", starts and all(starts), str(starts))
        copy = os.path.join(out_dir, "copy.fdb")
        create_db(copy, "UTF8")
        code, out, errors = replay_tarnwick(runner, copy, os.path.join(out_dir, listed), "UTF8")
        check(f"{name}: tarnwick-run replays the list file", code == 0 and not errors, "\n".join(errors[:10]))
        check(f"{name}: rows equal", expected == rows(copy, "UTF8", True) and len(expected["BIG"]) == 20000)


RECREATE_DB = """
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));
CREATE TABLE T2 (ID INTEGER, REF INTEGER);
CREATE VIEW V1 (ID, NAME) AS SELECT ID, NAME FROM T WHERE ID > 0;
CREATE VIEW V2 AS SELECT ID FROM V1;
ALTER TABLE T2 ADD CONSTRAINT T2_REF CHECK (REF IS NULL OR REF IN (SELECT ID FROM V1));
SET TERM ^ ;
CREATE PROCEDURE P_COUNT RETURNS (N INTEGER) AS
BEGIN
  SELECT COUNT(*) FROM V1 INTO :N;
  SUSPEND;
END^
CREATE TRIGGER T2_BI FOR T2 ACTIVE BEFORE INSERT POSITION 0 AS
DECLARE N INTEGER;
BEGIN
  SELECT COUNT(*) FROM V1 INTO :N;
  IF (N = 0) THEN NEW.REF = NULL;
END^
SET TERM ; ^
COMMENT ON VIEW V1 IS 'the first view';
GRANT SELECT ON V1 TO PROCEDURE P_COUNT;
INSERT INTO T VALUES (1, 'one');
COMMIT;
"""


def recreate_scenario(runner, root):
    folder = os.path.join(root, "recreate")
    os.mkdir(folder)
    db = os.path.join(folder, "views.fdb")
    create_db(db, "UTF8")
    isql(db, RECREATE_DB, "UTF8")
    before = ddl(db, "UTF8")
    out_path = os.path.join(folder, "recreate.sql")
    block = (f"EXECUTE UVABLOCK AS\nDECLARE S VARIANT;\nDECLARE R VARIANT;\n"
             f"DECLARE P VARCHAR(2000) = 'EXECUTE UVABLOCK (M VARIANT) AS BEGIN uvac_Progress(M[1] || '' '' || M); END';\n"
             f"BEGIN\n  S = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey;NAMES=UTF8');\n"
             f"  R = uvac_GetViewRecreateScript(S, 'V1', 'UseComment', P);\n"
             f"  uvac_SaveToFile('{out_path}', R, 0);\nEND;\n")
    path = os.path.join(folder, "block.sql")
    with open(path, "w") as f:
        f.write(block)
    code, out, errors = run(runner, [path])
    progress = [l[10:] for l in out.splitlines() if l.startswith("progress: ")]
    expected = [
        "101 Analyzing dependencies of views...",
        "101 Extracting triggers for updatable views...",
        "101      No triggers for selected views found.",
        "102 Extracting dependent procedures/triggers...",
        "101      1 table triggers and 1 procedures will be recreated.",
        "103 Extracting dependent check constraints...",
        "101      1 check constraints will be recreated.",
        "104 Deactivating dependent table triggers (ALTER TRIGGER with commented body)...",
        "104      1 table triggers deactivated.",
        "104 Deactivating dependent procedures (ALTER PROCEDURE with commented body)...",
        "104      1 procedures deactivated.",
        "106 Dropping check constraints...",
        "106      1 check constraints dropped.",
        "106 Dropping views...",
        "106      2 views dropped.",
        "106 Creating views...",
        "106      2 views recreated.",
        "106 Restoring dependent check constraints...",
        "106      1 check constraints restored.",
        "106 Restoring dependent procedures...",
        "106      1 procedures restored.",
        "106 Activating dependent table triggers...",
        "106      1 triggers activated.",
        "106 Restoring object descriptions...",
        "106      1 object descriptions restored.",
        "106 Restoring privileges...",
        "106 Done.",
    ]
    check("recreate: progress texts in order", code == 0 and progress == expected,
          "\n".join(progress) + "\n" + out[-1500:])
    p = isql(db, "", "UTF8", extra=["-i", out_path], allow_errors=True)
    check("recreate: isql-fb runs the script", p.returncode == 0 and not p.stderr.strip(), p.stderr[:2000])
    after = ddl(db, "UTF8")
    check("recreate: isql-fb -x unchanged", before == after, "\n".join(sorted(set(before) ^ set(after)))[:2000])


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="tw_extract_") as root:
        for scenario in (employee_scenarios, awkward_scenario, functions_scenario, eight_bit_message_scenario,
                         split_scenarios, recreate_scenario):
            start = time.time()
            scenario(runner, root)
            print(f"     ({scenario.__name__}: {time.time() - start:.1f} s)")
    print("FAILED: %d" % failed if failed else "all passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
