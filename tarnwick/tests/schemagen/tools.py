"""The tools a pipeline drives: isql-fb (building, extracting, reading rows), tarnwick-run (blocks and
script files) and model_from_db. A failed step raises Failure with the step and what it said."""
import collections
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testdata"))
from isql_checks import isql_statements  # noqa: E402

ENV = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
ISQL = "/usr/bin/isql-fb"
TIMEOUT = 600


class Failure(Exception):
    """A pipeline step that went wrong: the step's name and the first difference or error."""

    def __init__(self, step, detail):
        super().__init__("%s: %s" % (step, detail))
        self.step, self.detail = step, detail


def codec(charset):
    return "cp1251" if charset == "WIN1251" else "utf-8"


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, env=ENV, timeout=TIMEOUT, **kw)


def text_of(data):
    """A tool's output as text: UTF-8, any other byte as \\xNN. Bytes of no set (rows of a NONE database,
    8-bit texts) stay apart from each other, and a failure's text can be written in any set."""
    return data.decode("utf-8", errors="backslashreplace")


def isql_errors(out):
    """isql-fb's output without the warnings dialect 1 gives for DATE, and without the "Rolling back work."
    it says when a script that CONNECTs ends (the transaction that CONNECT opened, whatever it did)."""
    lines = [l for l in out.splitlines() if l.strip() and "warning code = 301" not in l and
             "DATE data type is now called" not in l and l.strip() != "Rolling back work."]
    return "\n".join(lines)


def isql_file(path, database=None, charset=None, bail=True):
    """Runs a script file; '' when it ran cleanly, else isql-fb's output."""
    cmd = [ISQL, "-q"] + (["-b"] if bail else []) + ["-user", "SYSDBA"]
    if charset:
        cmd += ["-ch", charset]
    cmd += ["-i", path] + ([database] if database else [])
    p = run(cmd, stdin=subprocess.DEVNULL)
    out = isql_errors(text_of(p.stdout + p.stderr))
    return out if (p.returncode or out) else ""


def build(folder, script, path, charset, name="build"):
    """A database from a schema's script (UTF-8 text, %DB% for the file), the script given to isql-fb
    in the bytes of its SET NAMES."""
    text = script.replace("%DB%", path)
    file = os.path.join(folder, name + ".sql")
    # A head comment (a found case's error) may quote what the set lacks: only there it becomes "?".
    # A SET NAMES in the middle (statements written over another connection) changes the bytes after it.
    out, current = [], charset
    for l in text.splitlines(True):
        m = re.match(r"SET NAMES (\w+);", l)
        if m:
            current = m.group(1)
        out.append(l.encode(codec(current), errors="replace" if l.startswith("--") else "strict"))
    data = b"".join(out)
    with open(file, "wb") as f:
        f.write(data)
    return isql_file(file, charset=charset)


def extract(db, charset=None):
    """isql-fb -x of a database, its file named 'DB'."""
    cmd = [ISQL, "-x", "-user", "SYSDBA"] + (["-ch", charset] if charset else []) + [db]
    p = run(cmd)
    return re.sub(rb"/\* CREATE DATABASE '[^']*'", b"/* CREATE DATABASE 'DB'", p.stdout)


def statements(ddl, drop=()):
    """The statements of an isql-fb -x text as a multiset, comments gone, blanks folded; a
    dialect 1 default between double quotes read as the literal it is."""
    out = []
    for s in isql_statements(ddl):
        s = re.sub(r'DEFAULT "((?:[^"]|"")*)"', lambda m: "DEFAULT '%s'" % m.group(1).replace('""', '"')
                   .replace("'", "''"), s)
        if not any(s.upper().startswith(d) for d in drop):
            out.append(s)
    return collections.Counter(out)


def first_difference(a, b, label_a="source", label_b="copy"):
    only_a = sorted((a - b).elements())
    only_b = sorted((b - a).elements())
    if not only_a and not only_b:
        return None
    lines = ["only in %s: %s" % (label_a, s) for s in only_a[:3]] + ["only in %s: %s" % (label_b, s) for s in only_b[:3]]
    return "\n".join(l[:600] for l in lines)


# A text blob is read as a blob: several long ones passed the longest string Firebird concatenates.
ROWS_SQL = """SET TERM ^ ;
EXECUTE BLOCK RETURNS (L BLOB SUB_TYPE TEXT CHARACTER SET %s) AS
DECLARE T VARCHAR(63) CHARACTER SET UTF8;
DECLARE C VARCHAR(63) CHARACTER SET UTF8;
DECLARE BIN SMALLINT;
DECLARE TY SMALLINT;
DECLARE SEL VARCHAR(8000) CHARACTER SET UTF8;
DECLARE Q VARCHAR(1) = '%s';
BEGIN
  FOR SELECT TRIM(R.RDB$RELATION_NAME) FROM RDB$RELATIONS R
      WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL AND R.RDB$RELATION_TYPE = 0
      ORDER BY 1 INTO :T DO
  BEGIN
    SEL = '';
    FOR SELECT TRIM(RF.RDB$FIELD_NAME), IIF((F.RDB$FIELD_TYPE = 261 AND F.RDB$FIELD_SUB_TYPE <> 1) OR
        F.RDB$CHARACTER_SET_ID = 1, 1, 0), F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F
        ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
        WHERE RF.RDB$RELATION_NAME = :T AND F.RDB$COMPUTED_BLR IS NULL AND F.RDB$DIMENSIONS IS NULL
        %s
        ORDER BY %s INTO :C, :BIN, :TY DO
      SEL = SEL || IIF(SEL = '', '', ' || ''|'' || ') || 'COALESCE(CAST(' || IIF(BIN = 1, 'HASH(', '') || Q ||
            REPLACE(C, '"', '""') || Q || IIF(BIN = 1, ')', '') ||
            IIF(BIN = 0 AND TY = 261, ' AS BLOB SUB_TYPE TEXT)', ' AS VARCHAR(8000))') || ', ''<null>'')';
    IF (SEL <> '') THEN
      FOR EXECUTE STATEMENT 'SELECT ''' || REPLACE(T, '''', '''''') || ': '' || ' || SEL || ' FROM ' || Q ||
          REPLACE(T, '"', '""') || Q || ' ORDER BY 1' INTO :L DO SUSPEND;
  END
END^
"""


def rows(db, charset, dialect, columns=None, blobs=True):
    """Every table's rows as sorted lines 'TABLE: a|b|...' (blobs as text, or left out without blobs; no
    computed or array columns). columns: {table: set of columns} to read only those."""
    cond = ""
    if columns is not None:
        cond = "AND TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) IN (%s)" % ", ".join(
            "'%s'" % ("%s.%s" % (t, c)).replace("'", "''") for t, cs in columns.items() for c in cs) if any(
            columns.values()) else "AND 1 = 0"
    if not blobs:
        cond += " AND F.RDB$FIELD_TYPE <> 261"
    # Dialect 1 has no quoted names (the generator gives it none).
    # Kept columns are read by name: a comparison may have moved them.
    order = "RF.RDB$FIELD_NAME" if columns is not None else "RF.RDB$FIELD_POSITION"
    sql = "SET LIST ON;\nSET BLOB ALL;\n" + (ROWS_SQL % ("NONE" if charset == "NONE" else "UTF8",
                                                        '"' if dialect == 3 else "", cond, order))
    p = run([ISQL, "-q", "-user", "SYSDBA", "-ch", charset or "NONE", db], input=sql.encode("utf-8"))
    err = isql_errors(text_of(p.stderr))
    if err:
        raise Failure("reading rows", err[:1000])
    out = [l for l in text_of(p.stdout).splitlines() if l.strip()]
    return sorted(l for l in out if not re.match(r"^L\s+[0-9a-f]+:[0-9a-f]+\s*$", l))


def column_sets(db, nullable=False):
    """{table: {column}} of the columns of every table; nullable: only the stored columns that take
    NULL (no identity)."""
    # Names may hold dots and blanks: split on a character no generated name holds.
    sql = ("SET LIST ON;\nSELECT TRIM(RF.RDB$RELATION_NAME) || ASCII_CHAR(1) || TRIM(RF.RDB$FIELD_NAME) AS N FROM "
           "RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
           "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
           "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL" +
           (" AND F.RDB$COMPUTED_BLR IS NULL AND RF.RDB$IDENTITY_TYPE IS NULL AND COALESCE(RF.RDB$NULL_FLAG, 0) = 0 "
            "AND COALESCE(F.RDB$NULL_FLAG, 0) = 0" if nullable else "") + ";\n")
    p = run([ISQL, "-q", "-user", "SYSDBA", "-ch", "UTF8", db], input=sql.encode())
    out = collections.defaultdict(set)
    for l in text_of(p.stdout).splitlines():
        if l.startswith("N "):
            t, _, c = l[2:].strip().partition("\x01")
            out[t].add(c)
    return out


def tables_needing_blobs(db):
    """Tables with a NOT NULL blob or array column: without ExtractBLOBs their INSERTs cannot be written."""
    sql = ("SET LIST ON;\nSELECT DISTINCT TRIM(RF.RDB$RELATION_NAME) AS N FROM RDB$RELATION_FIELDS RF "
           "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
           "WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$COMPUTED_BLR IS NULL "
           "AND (F.RDB$FIELD_TYPE = 261 OR F.RDB$DIMENSIONS IS NOT NULL) "
           "AND (RF.RDB$NULL_FLAG = 1 OR F.RDB$NULL_FLAG = 1);\n")
    p = run([ISQL, "-q", "-user", "SYSDBA", "-ch", "UTF8", db], input=sql.encode())
    return {l[2:].strip() for l in text_of(p.stdout).splitlines() if l.startswith("N ")}


def tables_reading(db):
    """(table, table it reads) pairs: a foreign key's target, a table a check reads."""
    sql = ("SET LIST ON;\nSELECT TRIM(C.RDB$RELATION_NAME) AS A, TRIM(P.RDB$RELATION_NAME) AS B "
           "FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
           "JOIN RDB$RELATION_CONSTRAINTS P ON P.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ;\n"
           "SELECT DISTINCT TRIM(T.RDB$RELATION_NAME) AS A, TRIM(D.RDB$DEPENDED_ON_NAME) AS B "
           "FROM RDB$CHECK_CONSTRAINTS CC JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME "
           "JOIN RDB$DEPENDENCIES D ON D.RDB$DEPENDENT_NAME = T.RDB$TRIGGER_NAME AND D.RDB$DEPENDED_ON_TYPE = 0;\n")
    p = run([ISQL, "-q", "-user", "SYSDBA", "-ch", "UTF8", db], input=sql.encode())
    pairs, a = [], None
    for line in text_of(p.stdout).splitlines():
        if line.startswith("A "):
            a = line[2:].strip()
        elif line.startswith("B ") and a is not None:
            pairs.append((a, line[2:].strip()))
            a = None
    return pairs


def names(db):
    """The user objects' names (relations, routines, triggers, indices, generators ...)."""
    sql = "SET LIST ON;\n" + "".join(
        "SELECT TRIM(%s) AS N FROM %s WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0;\n" % (f, t) for t, f in [
            ("RDB$RELATIONS", "RDB$RELATION_NAME"), ("RDB$PROCEDURES", "RDB$PROCEDURE_NAME"),
            ("RDB$FUNCTIONS", "RDB$FUNCTION_NAME"), ("RDB$PACKAGES", "RDB$PACKAGE_NAME"),
            ("RDB$TRIGGERS", "RDB$TRIGGER_NAME"), ("RDB$INDICES", "RDB$INDEX_NAME"),
            ("RDB$GENERATORS", "RDB$GENERATOR_NAME"), ("RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME"),
            ("RDB$ROLES", "RDB$ROLE_NAME"), ("RDB$FIELDS", "RDB$FIELD_NAME"),
            ("RDB$RELATION_FIELDS", "RDB$FIELD_NAME")])
    p = run([ISQL, "-q", "-user", "SYSDBA", "-ch", "UTF8", db], input=sql.encode())
    return {l[2:].strip() for l in text_of(p.stdout).splitlines() if l.startswith("N ")}


NOTE = "not supported by DDL, left as it is"


class Runner:
    """tarnwick-run and model_from_db of one build."""

    def __init__(self, tarnwick_run, model_from_db):
        self.tarnwick_run, self.model_from_db = tarnwick_run, model_from_db

    def block(self, folder, body, name="block.sql", notes_ok=False):
        """notes_ok: a comparison that names what the target cannot hold ("not supported by DDL, left
        as it is") reports each as an error, by design; with nothing else failed the block passed."""
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("EXECUTE UVABLOCK AS\nDECLARE M VARIANT;\nDECLARE T VARIANT;\nDECLARE R VARIANT;\nBEGIN\n" + body +
                    "END;\n")
        p = run([self.tarnwick_run, path], cwd=folder)
        if p.returncode != 0:
            out = text_of(p.stdout + p.stderr)
            errors = [l for l in out.splitlines() if l.startswith("error:")]
            if notes_ok and errors and all(NOTE in l for l in errors):
                return
            raise Failure("tarnwick-run block", tail(out))

    def script(self, path, params):
        """Runs a script file; None when no statement failed, else the errors."""
        p = run([self.tarnwick_run] + (["-c", params] if params else []) + [path], cwd=os.path.dirname(path))
        if p.returncode != 0:
            return tail(text_of(p.stdout + p.stderr))
        return None


def tail(text, n=2500):
    errors = [l for l in text.splitlines() if "error" in l.lower() or "fail" in l.lower()]
    return ("\n".join(errors[:8]) if errors else text[-n:])[:n]


def connection(var, db, charset):
    names_ = ";NAMES=%s" % charset if charset else ""
    return "  %s = uvac_CreateConnection(2, 'DBName=%s;user=SYSDBA;password=masterkey%s');\n" % (var, db, names_)


def copy(src, dst):
    shutil.copyfile(src, dst)
    return dst
