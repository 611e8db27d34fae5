#!/usr/bin/python3
"""Recompiling and PSQL parsing over Firebird's example employee database (built by isql-fb) plus a
procedure whose parameters use a domain, TYPE OF, TYPE OF COLUMN, NOT NULL, defaults, character
sets and collations, with parameter descriptions:
- uvac_RecompileProcedure and uvac_RecompileTrigger of everything give the empty text; `isql-fb -x`
  differs in white space at most; RDB$PROCEDURE_PARAMETERS reads the same (descriptions too);
- a recompile that fails gives the bare message for one name, 78 "=" blocks for all;
- each procedure's CREATE text with its body commented out by uvac_psql_CommentBody runs in
  isql-fb as an ALTER, and uvac_psql_UnCommentBody gives the source back;
- uvac_psql_UsedObjects lists the tables and procedures that RDB$DEPENDENCIES holds for it;
- a UTF-8 block recompiles a procedure and a trigger of Cyrillic names over a WIN1251 connection."""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

EMPLOYEE = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"

EXTRA = """CREATE DOMAIN D_CODE AS VARCHAR(10) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_CI;
CREATE DOMAIN D_AMOUNT AS NUMERIC(15,2) DEFAULT 0;
CREATE TABLE "Mixed" (ID INTEGER);
SET TERM ^ ;
CREATE PROCEDURE FULL_PARAMS (
    A D_CODE,
    C TYPE OF COLUMN EMPLOYEE.LAST_NAME,
    D VARCHAR(20) CHARACTER SET WIN1251 COLLATE PXW_CYRL,
    E INTEGER NOT NULL,
    G BLOB SUB_TYPE 1 CHARACTER SET UTF8,
    B TYPE OF D_AMOUNT = 5,
    F NUMERIC(18,4) DEFAULT 1.5)
RETURNS (R VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE, S TYPE OF COLUMN EMPLOYEE.SALARY NOT NULL,
    T D_AMOUNT)
AS
BEGIN
  R = A || C;
  S = 1;
  T = B;
  SUSPEND;
END^
CREATE PROCEDURE P_MIXED RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM "Mixed" INTO :N; SUSPEND; END^
CREATE TRIGGER T_MIXED FOR "Mixed" BEFORE INSERT AS BEGIN NEW.ID = (SELECT COUNT(*) FROM "Mixed"); END^
SET TERM ; ^
COMMENT ON PARAMETER FULL_PARAMS.A IS 'the code';
COMMENT ON PARAMETER FULL_PARAMS.R IS 'it''s the result';
COMMIT;
"""

PARAMS = """select p.rdb$procedure_name, p.rdb$parameter_name, p.rdb$parameter_type, p.rdb$parameter_number,
 p.rdb$parameter_mechanism, p.rdb$null_flag, cast(p.rdb$default_source as varchar(100)), p.rdb$collation_id,
 cast(p.rdb$description as varchar(100)),
 case when p.rdb$field_source starting 'RDB$' then '' else p.rdb$field_source end,
 p.rdb$relation_name, p.rdb$field_name, f.rdb$field_type, f.rdb$field_length, f.rdb$field_scale,
 f.rdb$field_sub_type, f.rdb$character_set_id, f.rdb$collation_id, f.rdb$null_flag, f.rdb$field_precision,
 cast(f.rdb$default_source as varchar(100))
from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name = p.rdb$field_source order by 1, 3, 4;
"""


def isql(db, sql, extract=False):
    args = ["isql-fb", "-q", "-u", "SYSDBA", "-p", "masterkey", "-ch", "UTF8"] + (["-x"] if extract else []) + [db]
    out = subprocess.run(args, input=None if extract else sql, capture_output=True, text=True, timeout=120)
    return out


def unescape(text):
    return text.replace("\\r", "\r").replace("\\n", "\n").replace("\\t", "\t")


def squeeze(text):
    return re.sub(r"\s+", "", text)


def procedures_of(script):
    """The CREATE PROCEDURE statements of an isql script, by name (SET TERM followed)."""
    out, term, buf = {}, ";", ""
    for line in script.splitlines(keepends=True):
        m = re.match(r"\s*SET\s+TERM\s+(\S+)\s+(\S+)", line, re.I)
        if m:
            buf = ""
            term = m.group(1)
            continue
        buf += line
        if buf.rstrip().endswith(term):
            st = buf.rstrip()[: -len(term)].strip()
            buf = ""
            m = re.match(r"(?:/\*.*?\*/\s*)*(CREATE\s+PROCEDURE\s+(\w+).*)", st, re.I | re.S)
            if m:
                out[m.group(2).upper()] = m.group(1)
    return out


def block_text(procedures):
    lines = ["CONNECT '{db}' USER 'SYSDBA' PASSWORD 'masterkey';",
             "EXECUTE UVABLOCK AS",
             "DECLARE R VARIANT; DECLARE H VARIANT; DECLARE O VARIANT; DECLARE K VARIANT; DECLARE N INTEGER;",
             "DECLARE I INTEGER; DECLARE S VARCHAR(32000); DECLARE D1 VARIANT;",
             "BEGIN",
             "  R = uvac_RecompileProcedure(NULL, '');  uvac_Progress('procedures: [' || R || ']');",
             "  R = uvac_RecompileTrigger(0, '');  uvac_Progress('triggers: [' || R || ']');",
             "  D1 = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey;SQLDialect=1');",
             "  R = uvac_RecompileProcedure(D1, 'P_MIXED');  uvac_Progress('one: [' || R || ']');",
             "  R = uvac_RecompileTrigger(D1, '');  uvac_Progress('all: [' || R || ']');"]
    for name, text in procedures.items():
        lines += ["  S = '" + text.replace("'", "''") + "';",
                  "  H = uvac_psql_Parse(S, 3, 13);",
                  f"  uvac_Progress('errors {name}: ' || uvac_psql_ErrorCount(H));",
                  f"  S = uvac_psql_CommentBody(H);  uvac_Progress('commented {name}: ' || S);",
                  "  uvac_psql_Free(H);  H = uvac_psql_Parse(S, 3, 13);",
                  f"  uvac_Progress('uncommented {name}: ' || uvac_psql_UnCommentBody(H));",
                  "  uvac_psql_Free(H);",
                  "  H = uvac_psql_Parse(S, 3, 13);",
                  "  H = uvac_psql_Parse('" + text.replace("'", "''") + "', 3, 13);",
                  "  N = uvac_psql_UsedObjects(H, O, K);  S = '';",
                  "  FOR I = 0 TO N - 1 DO S = S || O[I] || ':' || K[I] || ' ';",
                  f"  uvac_Progress('used {name}: ' || S);"]
    lines += ["END;", ""]
    return "\n".join(lines)


def main():
    runner = os.path.abspath(sys.argv[1])
    failed = 0

    def check(name, ok, detail=""):
        nonlocal failed
        print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + str(detail)[:3000]))
        failed += 0 if ok else 1

    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    with tempfile.TemporaryDirectory(prefix="tw_empcode_") as folder:
        script = gzip.open(EMPLOYEE, "rt", encoding="latin-1").read()
        with open(os.path.join(folder, "employee.sql"), "w", encoding="latin-1") as f:
            f.write(script)
        subprocess.run(["isql-fb", "-q", "-i", "employee.sql"], cwd=folder, env=env, capture_output=True, timeout=300)
        db = os.path.join(folder, "employee.fdb")
        out = subprocess.run(["isql-fb", "-q", db], input=EXTRA, env=env, capture_output=True, text=True, timeout=60)
        check("the fixture builds", os.path.exists(db) and not out.stderr, out.stderr)
        procedures = procedures_of(script)
        procedures.update(procedures_of(EXTRA))
        extract_before = isql(db, None, True).stdout
        params_before = isql(db, PARAMS).stdout
        deps = {}
        for name in procedures:
            rows = isql(db, "SET HEADING OFF; SELECT DISTINCT TRIM(RDB$DEPENDED_ON_NAME) || ':' || "
                            "IIF(RDB$DEPENDED_ON_TYPE = 5, 3, 2) FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_NAME = "
                            f"'{name}' AND RDB$DEPENDED_ON_TYPE IN (0, 5);").stdout.split()
            deps[name] = sorted(rows)
        pristine = os.path.join(folder, "pristine.fdb")
        shutil.copyfile(db, pristine)

        with open(os.path.join(folder, "t.sql"), "w", encoding="utf-8") as f:
            f.write(block_text(procedures).replace("{db}", db))
        run = subprocess.run([runner, os.path.join(folder, "t.sql")], env=env, capture_output=True, text=True,
                             timeout=300)
        progress = {}
        for line in run.stderr.splitlines():
            if line.startswith("progress: "):
                key, _, value = line[10:].partition(": ")
                progress[key] = unescape(value)
        check("tarnwick-run ends well", run.returncode == 0, run.stderr[-3000:])
        check("recompiling all procedures gives the empty text", progress.get("procedures") == "[]", progress.get("procedures"))
        check("recompiling all triggers gives the empty text", progress.get("triggers") == "[]", progress.get("triggers"))
        one, every = progress.get("one", ""), progress.get("all", "")
        check("one failing procedure: the bare message", one.startswith("[") and not one.startswith("[=") and len(one) > 2, one)
        check("all triggers, one failing: 78 '=' blocks", every.startswith("[" + "=" * 78 + "\r\nTrigger: T_MIXED"), every)

        extract_after = isql(db, None, True).stdout
        norm = lambda t: [squeeze(x) for x in t.splitlines() if x.strip()]
        check("isql-fb -x differs in white space at most", norm(extract_before) == norm(extract_after),
              "\n".join(l for l in subprocess.run(["diff", "-wB", "-", os.devnull], input="", capture_output=True,
                                                  text=True).stdout.splitlines()))
        check("RDB$PROCEDURE_PARAMETERS reads the same", params_before == isql(db, PARAMS).stdout)
        check("descriptions kept", "it's the result" in params_before)

        for name, text in procedures.items():
            check(f"{name} parses without errors", progress.get(f"errors {name}") == "0", progress.get(f"errors {name}"))
            commented = progress.get(f"commented {name}", "")
            alter = re.sub(r"^\s*CREATE\s+PROCEDURE", "ALTER PROCEDURE", commented, flags=re.I)
            out = subprocess.run(["isql-fb", "-q", pristine], input="SET TERM ^ ;\n" + alter + "^\nCOMMIT^\n", env=env,
                                 capture_output=True, text=True, timeout=60)
            check(f"{name} with its body commented out runs as an ALTER", "/*$$UVA$$" in commented and not out.stderr,
                  out.stderr + commented)
            check(f"{name} uncommented gives the body back",
                  squeeze(progress.get(f"uncommented {name}", "")) == squeeze(text), progress.get(f"uncommented {name}"))
            used = sorted(x for x in progress.get(f"used {name}", "").split() if x.endswith((":2", ":3")))
            check(f"{name} uses what RDB$DEPENDENCIES holds", used == deps[name], f"{used} / {deps[name]}")
        # A DDL trigger logs what is altered: the names reach the WIN1251 connection in its set.
        cyr = os.path.join(folder, "cyr.fdb")
        subprocess.run(["isql-fb", "-q"], input=f"CREATE DATABASE '{cyr}';\n", env=env, capture_output=True, text=True)
        isql(cyr, "CREATE TABLE LOG_T (N VARCHAR(31) CHARACTER SET UTF8);\nSET TERM ^ ;\n"
                  "CREATE PROCEDURE \"Проц\" AS BEGIN END^\n"
                  "CREATE TRIGGER \"Триг\" FOR LOG_T BEFORE INSERT AS BEGIN END^\n"
                  "CREATE TRIGGER LOGDDL AFTER ALTER PROCEDURE OR ALTER TRIGGER AS BEGIN\n"
                  "  INSERT INTO LOG_T VALUES (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME')); END^\nSET TERM ; ^\nCOMMIT;\n")
        with open(os.path.join(folder, "cyr.sql"), "w", encoding="utf-8") as f:
            f.write("EXECUTE UVABLOCK AS\nDECLARE D VARIANT;\nBEGIN\n"
                    f"  D = uvac_CreateConnection(2, 'DBName={cyr};user=SYSDBA;password=masterkey;NAMES=WIN1251');\n"
                    "  uvac_RecompileProcedure(D, 'Проц');\n  uvac_RecompileTrigger(D, 'Триг');\nEND;\n")
        run = subprocess.run([runner, os.path.join(folder, "cyr.sql")], env=env, capture_output=True, text=True,
                             timeout=300)
        logged = isql(cyr, "SET HEADING OFF;\nSELECT N FROM LOG_T ORDER BY N;\n").stdout.split()
        check("Cyrillic names of a UTF-8 block recompile over a WIN1251 connection",
              run.returncode == 0 and logged == ["Проц", "Триг"], (logged, run.stderr[-1500:]))
    print("%d failed" % failed)
    sys.exit(1 if failed else 0)


main()
