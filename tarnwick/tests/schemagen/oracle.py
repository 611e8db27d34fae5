"""What a database answers, beside what its DDL says: every view and selectable procedure's rows,
every executable procedure's and function's answer on given arguments, the row an INSERT of defaults
makes, and which values each column's checks let in. Two databases of the same schema and rows answer
alike; two of the same DDL may not (a SELECT * bound to an old column order, an 8-bit literal replayed
as other bytes), so the pipelines that end in a database ask both.

Each answer is read twice: over a NONE connection (the stored bytes) and over UTF8 (characters)."""
import re

from tools import ISQL, Failure, run, text_of

# Arguments a routine is called with: no argument, then the same values as the generator's types hold.
ARGUMENTS = ["NULL", "1", "-1"]

META_SQL = """SET LIST ON;
SELECT 'V' || ASCII_CHAR(1) || TRIM(RDB$RELATION_NAME) AS N FROM RDB$RELATIONS
 WHERE RDB$VIEW_BLR IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0;
SELECT 'P' || ASCII_CHAR(1) || COALESCE(TRIM(P.RDB$PACKAGE_NAME), '') || ASCII_CHAR(1) || TRIM(P.RDB$PROCEDURE_NAME)
 || ASCII_CHAR(1) || COALESCE(P.RDB$PROCEDURE_TYPE, 1) || ASCII_CHAR(1) || (SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS A
 WHERE A.RDB$PROCEDURE_NAME = P.RDB$PROCEDURE_NAME AND A.RDB$PACKAGE_NAME IS NOT DISTINCT FROM P.RDB$PACKAGE_NAME
 AND A.RDB$PARAMETER_TYPE = 0) AS N FROM RDB$PROCEDURES P WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0;
SELECT 'F' || ASCII_CHAR(1) || COALESCE(TRIM(F.RDB$PACKAGE_NAME), '') || ASCII_CHAR(1) || TRIM(F.RDB$FUNCTION_NAME)
 || ASCII_CHAR(1) || (SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS A WHERE A.RDB$FUNCTION_NAME = F.RDB$FUNCTION_NAME
 AND A.RDB$PACKAGE_NAME IS NOT DISTINCT FROM F.RDB$PACKAGE_NAME AND A.RDB$ARGUMENT_POSITION > 0) AS N
 FROM RDB$FUNCTIONS F WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$MODULE_NAME IS NULL;
SELECT 'C' || ASCII_CHAR(1) || TRIM(RF.RDB$RELATION_NAME) || ASCII_CHAR(1) || TRIM(RF.RDB$FIELD_NAME) || ASCII_CHAR(1)
 || IIF(F.RDB$COMPUTED_BLR IS NOT NULL, 'computed', IIF(RF.RDB$IDENTITY_TYPE IS NOT NULL, 'identity',
 IIF(F.RDB$DIMENSIONS IS NOT NULL, 'array', F.RDB$FIELD_TYPE))) AS N
 FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME
 JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
 WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL AND R.RDB$RELATION_TYPE = 0
 ORDER BY RF.RDB$FIELD_POSITION;
"""

# A value each column is tried with beside NULL, by its field type: one a check may refuse.
PROBES = {7: "-1", 8: "-1", 16: "-1", 10: "-1", 27: "-1", 37: "''", 14: "''", 23: "FALSE"}


def quoted(name, dialect):
    return name if dialect == 1 else '"%s"' % name.replace('"', '""')


def routine(package, name, dialect):
    return (quoted(package, dialect) + "." if package else "") + quoted(name, dialect)


def metadata(db):
    p = run([ISQL, "-q", "-user", "SYSDBA", "-ch", "UTF8", db], input=META_SQL.encode())
    views, procs, funcs, tables = [], [], [], {}
    for line in text_of(p.stdout).splitlines():
        if not line.startswith("N "):
            continue
        f = line[2:].strip().split("\x01")
        if f[0] == "V":
            views.append(f[1])
        elif f[0] == "P":
            procs.append((f[1], f[2], int(f[3]), int(f[4])))
        elif f[0] == "F":
            funcs.append((f[1], f[2], int(f[3])))
        elif f[0] == "C":
            tables.setdefault(f[1], []).append((f[2], f[3]))
    return sorted(views), sorted(procs), sorted(funcs), tables


def probes(db, dialect, defaults=True, checks=True, routines=True):
    """The questions, as an isql-fb script each statement of which ends its own answer."""
    views, procs, funcs, tables = metadata(db)
    q = ["SET LIST ON;", "SET BLOB ALL;", "SET ECHO ON;"]
    for v in views:
        q.append("SELECT * FROM %s;" % quoted(v, dialect))
    for package, name, kind, n in procs:
        for a in ARGUMENTS if routines else ["NULL"]:
            args = "(%s)" % ", ".join([a] * n) if n else ""
            if kind == 1:
                q.append("SELECT * FROM %s%s;" % (routine(package, name, dialect), args))
            elif routines:
                q.append("EXECUTE PROCEDURE %s%s;" % (routine(package, name, dialect), args))
            if not n:
                break
    if routines:
        for package, name, n in funcs:
            for a in ARGUMENTS:
                q.append("SELECT %s(%s) AS R FROM RDB$DATABASE;" % (routine(package, name, dialect),
                                                                   ", ".join([a] * n)))
                if not n:
                    break
    for t, cols in sorted(tables.items()):
        names = [c for c, _ in cols]
        if "ID" not in names:
            continue
        tq = quoted(t, dialect)
        if defaults:
            shown = [quoted(c, dialect) for c, kind in cols if kind not in ("identity", "array")]
            q.append("INSERT INTO %s (ID) VALUES (-77);" % tq)
            q.append("SELECT %s FROM %s WHERE ID = -77;" % (", ".join(shown), tq))
            q.append("ROLLBACK;")
        if checks:
            for c, kind in cols:
                if c == "ID" or kind in ("computed", "identity", "array"):
                    continue
                for v in ["NULL"] + ([PROBES[int(kind)]] if kind.isdigit() and int(kind) in PROBES else []):
                    q.append("INSERT INTO %s (ID, %s) VALUES (-78, %s);" % (tq, quoted(c, dialect), v))
                    q.append("ROLLBACK;")
    q.append("ROLLBACK;")
    return "\n".join(q) + "\n"


# Names the server gives differ between two databases of one schema; a blob's id too.
GIVEN = [(re.compile(r"\bINTEG_\d+\b"), "INTEG_n"), (re.compile(r"\bCHECK_\d+\b"), "CHECK_n"),
         (re.compile(r"\bRDB\$(PRIMARY|FOREIGN|INDEX_)\d+\b"), r"RDB$\1n"),
         (re.compile(r"^(.*\s)[0-9a-f]+:[0-9a-f]+$", re.M), r"\1<blob>"),  # a column's name may hold blanks
         # Of two NOT NULL columns a row leaves empty, the server names the first by its order of
         # creation, which no DDL sets (a column added later keeps its place after POSITION).
         (re.compile(r'^(validation error for column "(?:[^"]|"")*")\."(?:[^"]|"")*"(, value "\*\*\* null \*\*\*")$', re.M),
          r"\1.<column>\2"),
         # So with two checks that refuse a row: the one made first is named (the DDL compares names).
         (re.compile(r"^(Operation violates CHECK constraint ).* (on view or table .*)$", re.M), r"\1<check> \2")]


def sections(out):
    """{statement: answer}: records of a query sorted, as a query without ORDER BY has no order."""
    parts = re.split(r"^((?:SELECT|INSERT|EXECUTE PROCEDURE|ROLLBACK)\b.*;)$", out, flags=re.M)
    res, seen = {}, {}
    for i in range(1, len(parts), 2):
        stmt, body = parts[i], parts[i + 1]
        for rx, to in GIVEN:
            body = rx.sub(to, body)
        records = sorted(r.strip() for r in re.split(r"\n\s*\n", body) if r.strip())
        seen[stmt] = seen.get(stmt, 0) + 1
        res["%s #%d" % (stmt, seen[stmt])] = records
    return res


def answers(db, dialect, script, charset):
    p = run([ISQL, "-q", "-m", "-user", "SYSDBA", "-ch", charset, db], input=script.encode("utf-8"))
    return sections(text_of(p.stdout + p.stderr))


# What a NONE database's 8-bit literal replayed over UTF8 may raise: its letters are other bytes there,
# two to a letter (a default then longer than its column).
LITERAL_ERRORS = ("Malformed string", "string right truncation")


def as_meant(line):
    """A line of answers with 8-bit bytes (\\xNN) read as the WIN1251 a NONE database's schema is
    written in, blanks at the end left out: a literal of that schema replayed over UTF8 holds the
    same letters in UTF-8 (the named limit), a CHAR then one blank shorter."""
    line = re.sub(r"\\x([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]).decode("cp1251", "replace"), line)
    return "\n".join(l.rstrip(" ") for l in line.split("\n"))


def same_answers(step, a, b, dialect, la="source", lb="copy", literal_sets=False, **kinds):
    """a's and b's answers to a's questions (the views, routines and tables a holds), by bytes and by
    characters. literal_sets: b is a NONE database whose sources were replayed over another set than
    the 8-bit one a's were written in, so a literal meeting 8-bit bytes may refuse them ("Malformed
    string"), or hold the same letters in other bytes (a default then maybe too long); a named limit
    of the scripts, whose rows are compared apart)."""
    script = probes(a, dialect, **kinds)
    for charset in ("NONE", "UTF8"):
        x, y = answers(a, dialect, script, charset), answers(b, dialect, script, charset)
        for k in x:
            if literal_sets and any(e in l for e in LITERAL_ERRORS for l in y.get(k, [])) and \
                    not any(e in l for e in LITERAL_ERRORS for l in x[k]):
                continue
            if literal_sets and k in y and [as_meant(l) for l in x[k]] == [as_meant(l) for l in y[k]]:
                continue
            if x[k] != y.get(k):
                raise Failure("%s: answers over %s" % (step, charset),
                              "%s\n  %s: %s\n  %s: %s" % (k[:300], la, "\n".join(x[k])[:500], lb,
                                                         "\n".join(y.get(k, ["<no answer>"]))[:500]))


def has_blobs(db):
    return any(kind == "261" for cols in metadata(db)[3].values() for _, kind in cols)


def row_statements(script):
    """The INSERTs of a schema's script, as its rows are written (one line each)."""
    return re.findall(r"^INSERT INTO .*;$", script, re.M)


def fill(case, folder, db, inserts=None):
    """The schema's rows written into db (a database of the same tables), in the bytes and set the
    schema was built with."""
    import os
    from tools import codec, isql_file
    inserts = row_statements(case.script) if inserts is None else inserts
    if not inserts:
        return
    path = os.path.join(folder, "rows.sql")
    text = "SET SQL DIALECT %d;\nSET NAMES %s;\nCONNECT '%s' USER 'SYSDBA';\n%s\nCOMMIT;\n" % (
        case.dialect, case.build_charset, db, "\n".join(inserts))
    with open(path, "wb") as f:
        f.write(text.encode(codec(case.build_charset)))
    err = isql_file(path, charset=case.build_charset)
    if err:
        raise Failure("the schema's rows written into %s" % os.path.basename(db), err[:1500])


def split_top(text):
    """A list of names or values split at the commas outside quotes."""
    out, cur, quote = [], "", None
    for ch in text:
        if quote:
            cur += ch
            if ch == quote:
                quote = None
        elif ch in "'\"":
            quote = ch
            cur += ch
        elif ch == ",":
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    out.append(cur.strip())
    return out


def raw_name(sql):
    return sql[1:-1].replace('""', '"') if sql.startswith('"') else sql.upper()


def rows_for(inserts, columns, nulls=None, dialect=3):
    """INSERTs cut to the tables and columns of columns ({table: {column}}): another schema's rows in
    this one, where a column this one adds takes its default, or NULL where nulls ({table: {column}})
    names it."""
    out = []
    for s in inserts:
        m = re.match(r"INSERT INTO (.+?) \((.*?)\) VALUES \((.*)\);$", s)
        if not m or raw_name(m.group(1)) not in columns:
            continue
        have = columns[raw_name(m.group(1))]
        pairs = [(c, v) for c, v in zip(split_top(m.group(2)), split_top(m.group(3))) if raw_name(c) in have]
        # Dialect 1 has no quoted names (the generator gives it none).
        pairs += [('"%s"' % c.replace('"', '""') if dialect == 3 else c, "NULL")
                  for c in sorted((nulls or {}).get(raw_name(m.group(1)), ()))]
        if pairs:
            out.append("INSERT INTO %s (%s) VALUES (%s);" % (m.group(1), ", ".join(c for c, _ in pairs),
                                                            ", ".join(v for _, v in pairs)))
    return out
