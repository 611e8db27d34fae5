"""Changes a changed copy makes to objects both sides keep, each a random choice and several at once:
types widened under rows, collations, defaults, checks, computed expressions, NOT NULL, column order
and a column added mid-table, foreign key rules, view bodies, routine, trigger and package bodies,
trigger position, events and activity, index columns, sequence increments and exception messages,
a column's character set, a view's column list, a routine's parameters (outputs too) and a packaged
routine's parameters.

Every change keeps the rows valid both ways. A type is only widened (Firebird converts no narrower
type under rows): the new type carries a mark, WIDENED, from which the copy as a target takes its
first type back."""
import copy
import re

from schema import Part

# "NEW /* widened from OLD */": the copy as a master has NEW, as a target OLD.
WIDENED = re.compile(r"(?:DOUBLE PRECISION|\S+) /\* widened from ([^*]+?) \*/")
WIDER = [("SMALLINT", "INTEGER"), ("INTEGER", "BIGINT"), ("NUMERIC(4,", "NUMERIC(9,"), ("DECIMAL(4,", "DECIMAL(9,"),
         ("NUMERIC(9,", "NUMERIC(18,"), ("DECIMAL(9,", "DECIMAL(18,"), ("FLOAT", "DOUBLE PRECISION")]
COLLATIONS = {"UNICODE_CI": "UNICODE_CI_AI", "UNICODE_CI_AI": "UNICODE_CI", "WIN1251_UA": "PXW_CYRL",
              "PXW_CYRL": "WIN1251_UA"}
RULES = ["", " ON DELETE CASCADE", " ON DELETE SET NULL", " ON UPDATE CASCADE", " ON DELETE NO ACTION"]


def own(schema, i):
    """The copy's own copy of object i (the original's objects stay as they were)."""
    o = copy.copy(schema.objects[i])
    o.parts = [copy.copy(p) for p in o.parts]
    schema.objects[i] = o
    return o


def retext(o, fn):
    f = o.fmt
    o.fmt = lambda ps, f=f: fn(f(ps))


def column_parts(o):
    return [p for p in o.parts if p.col is not None and p.key]


def widen(o, r, dialect):
    for p in r.sample(column_parts(o), len(column_parts(o))):
        c = p.col
        head = "%s %s" % (c["name"].sql, c["type"].sql)
        if c["computed"] or " REFERENCES " in p.text or " IDENTITY" in p.text or not p.text.startswith(head):
            continue
        old = c["type"].sql
        if old.startswith(("VARCHAR(", "CHAR(")) and " CHARACTER SET " not in old:
            n = int(re.search(r"\((\d+)\)", old).group(1))
            new = old.replace("(%d)" % n, "(%d)" % (n + 25))
        else:
            new = next((old.replace(a, b, 1) for a, b in WIDER if old.startswith(a)), None)
            if not new or (dialect == 1 and "BIGINT" in new) or "(18," in new and dialect == 1:
                continue
        # The mark follows the type's last word, so that WIDENED takes it whole.
        p.text = "%s %s /* widened from %s */%s" % (c["name"].sql, new, old, p.text[len(head):])
        return True
    return False


def positional(schema, o):
    """Whether a body inserts into the table without a column list (its count of values is fixed)."""
    name = o.fmt(o.parts).split("(", 1)[0].split(None, 2)[2].strip()
    return any("INSERT INTO %s VALUES (" % name in x.text() for x in schema.objects if x is not o)


def referenced(schema, o):
    """Whether a foreign key of another table reads this one (its columns' types must stay)."""
    name = o.fmt(o.parts).split("(", 1)[0].split(None, 2)[2].strip()
    return any(" REFERENCES %s" % name in x.text() for x in schema.objects)


def reads_ahead(o):
    """Whether a computed column or a column's own check reads a column that stands after it
    (Firebird refuses the table: "Column unknown")."""
    def named(name, text):
        return re.search(r"(?<![\w$])%s(?![\w$])" % re.escape(name), text) is not None
    for k, q in enumerate(o.parts):
        if q.col is None:
            continue
        expr = q.text.split(" COMPUTED BY ", 1)[-1] if q.col["computed"] else \
            q.text.split(" CHECK ", 1)[1] if " CHECK " in q.text else ""
        if expr and any(x.col is not None and named(str(x.col["name"]), expr) for x in o.parts[k + 1:]):
            return True
    return False


def change_column(o, r, dialect, schema):
    """One change to one column or clause of a table."""
    cols = column_parts(o)
    what = r.choice(["widen", "collate", "default", "check", "computed", "not_null", "move", "add", "rule",
                     "table_check", "charset"])
    if what == "charset" and schema.db_charset == "WIN1251" and not referenced(schema, o):
        # Rows of a WIN1251 column are letters UTF8 holds too, and back.
        for p in r.sample(cols, len(cols)):
            c = p.col
            head = "%s %s" % (c["name"].sql, c["type"].sql)
            if c["computed"] or c["type"].kind != "text" or not c["type"].sql.startswith("VARCHAR(") or \
                    " CHARACTER SET " in p.text or " COLLATE " in p.text or " REFERENCES " in p.text or \
                    "PRIMARY KEY" in p.text or not p.text.startswith(head) or "/* " in p.text:
                continue
            p.text = head + " CHARACTER SET UTF8" + p.text[len(head):]
            return True
    if what == "widen":
        return widen(o, r, dialect)
    if what == "collate":
        for p in cols:
            m = re.search(r" COLLATE (\w+)$", p.text)
            if m and m.group(1) in COLLATIONS:
                p.text = p.text[:m.start()] + " COLLATE " + COLLATIONS[m.group(1)]
                return True
    if what == "default":
        for p in r.sample(cols, len(cols)):
            m = re.search(r" DEFAULT ('(?:[^']|'')*'|[^\s,]+)", p.text)
            if m and " IDENTITY" not in p.text:
                others = [v for v in p.col["type"].values if v not in ("NULL", m.group(1))]
                # Another value of its type, or none (the default dropped).
                p.text = p.text[:m.start()] + (" DEFAULT " + r.choice(others) if others and r.random() < 0.7
                                               else "") + p.text[m.end():]
                return True
            if not m and not p.col["computed"] and not p.col["notnull"] and " IDENTITY" not in p.text and \
                    " REFERENCES " not in p.text and p.col["type"].kind not in ("blob_text", "blob_bin", "array"):
                vals = [v for v in p.col["type"].values if v != "NULL"]
                if vals:
                    head = "%s %s" % (p.col["name"].sql, p.col["type"].sql)
                    if p.text.startswith(head) and "/* widened" not in p.text:
                        p.text = head + " DEFAULT " + vals[0] + p.text[len(head):]
                        return True
    if what == "check":
        for p in cols:
            m = re.search(r" CHECK \((.*) IS NULL OR (.*) = (.*)\)", p.text)
            if m:
                # A check that refuses what the first let in (no row has a negative ID).
                was = p.text
                p.text = p.text[:m.start()] + " CHECK ((%s IS NULL OR %s = %s) AND ID <> -78)" % m.groups() + \
                    p.text[m.end():]
                if reads_ahead(o):
                    p.text = was
                    return False
                return True
    if what == "table_check":
        for p in o.parts:
            if " OR ID > 0)" in p.text:
                p.text = p.text.replace(" OR ID > 0)", " OR ID > -100)")
                return True
    if what == "computed":
        for p in cols:
            if " COMPUTED BY (" in p.text:
                for a, b in [("ID + 1)", "ID + 2)"), ("ID * 1.5)", "ID * 2.5)"), ("ID / 2)", "ID / 4)"),
                             ("|| '-')", "|| '+')")]:
                    if p.text.endswith(a):
                        p.text = p.text[:-len(a)] + b
                        return True
    if what == "not_null":
        for p in cols:
            # Only a NOT NULL without a name: no DDL names one added to a column that stands, so the
            # copy as a target could not be given the original's name back (a designed refusal).
            m = re.search(r'( CONSTRAINT (?:"(?:[^"]|"")*"|\S+))? NOT NULL', p.text)
            if m and not m.group(1) and " IDENTITY" not in p.text:
                p.text = p.text[:m.start()] + p.text[m.end():]
                p.copy_keeps = False
                return True
    if what == "move" and len(cols) >= 2:
        # A column to another place among the columns, a computed or checked one still after those it reads.
        p = r.choice(cols)
        before = list(o.parts)
        i = o.parts.index(p)
        o.parts.pop(i)
        slots = [k for k, q in enumerate(o.parts) if q.col is not None and k != i] + [
            max(k for k, q in enumerate(o.parts) if q.col is not None) + 1]
        o.parts.insert(r.choice(slots), p)
        if reads_ahead(o):
            o.parts[:] = before
            return False
        return True
    if what == "add" and cols and not positional(schema, o):
        # A column added mid-table, with a default its rows take.
        name = "ADDED%d" % r.randint(1, 999)
        if any(name in p.text for p in o.parts):
            return False
        i = o.parts.index(r.choice(cols))
        o.parts.insert(i, Part("%s INTEGER DEFAULT 7" % name, "C:added:%s" % name))
        return True
    if what == "rule":
        for p in cols:
            if " REFERENCES " in p.text:
                m = re.search(r"( ON (?:DELETE|UPDATE) .*)?$", p.text)
                old = m.group(1) or ""
                p.text = p.text[:m.start()] + r.choice([x for x in RULES if x != old])
                return True
    return False


def read_by_others(schema, o):
    """Whether another object or clause reads o or one of its columns."""
    keys = o.keys() | {"C:%s" % k[2:] for k in o.keys()}
    prefix = "C:%s." % o.key[2:]
    return any(x is not o and any(d in keys or d.startswith(prefix) for d in x.deps | set().union(
        *[p.deps for p in x.parts])) for x in schema.objects)


def change_params(o, r, schema, dialect):
    """A routine's parameters: one more input with a default (its callers pass as many as before),
    the type of the last one widened, or an output parameter retyped, added or renamed."""
    t = o.fmt(o.parts)
    if o.kind == "function":
        retext(o, lambda x: x.replace("(X INTEGER) RETURNS INTEGER", "(X INTEGER, X2 INTEGER = 5) RETURNS INTEGER", 1))
        return "(X INTEGER) RETURNS INTEGER" in t
    if "^\nCREATE VIEW " in t:
        return False  # a view over it between its two statements
    head = t.split("\n", 1)[0]
    # Any outputs (an earlier change may have added one), so that the inputs never run into them.
    m = re.match(r"CREATE PROCEDURE (\"(?:[^\"]|\"\")*\"|\S+)( \((.*?)\))?( RETURNS \(.*\))?$", head)
    if not m:
        return False
    params = m.group(3)
    if m.group(4) == " RETURNS (ID INTEGER, S VARCHAR(100))" and r.random() < 0.35:
        # An output parameter retyped, added, or renamed (where nothing reads the procedure).
        outs = [", S VARCHAR(120))", ", S INTEGER)", ", S VARCHAR(100), ADDED_O INTEGER)"] + (
            [", S_R VARCHAR(100))"] if not read_by_others(schema, o) else [])
        new_head = head[:-len(", S VARCHAR(100))")] + r.choice(outs)
        retext(o, lambda x, head=head, new_head=new_head: x.replace(head, new_head, 1))
        return True
    if params and r.random() < 0.5:
        last = params.rsplit(", ", 1)[-1]
        if last.endswith(" INTEGER") and " TYPE OF " not in last:
            new = params[:len(params) - len(last)] + last[:-len(" INTEGER")] + (
                " BIGINT" if dialect == 3 else " DOUBLE PRECISION")
        else:
            return False
    elif params and "ADDED_P " in params:
        return False  # added once already
    else:
        new = (params + ", " if params else "") + "ADDED_P INTEGER = 3"
    new_head = "CREATE PROCEDURE %s (%s)%s" % (m.group(1), new, m.group(4) or "")
    retext(o, lambda x, head=head, new_head=new_head: x.replace(head, new_head, 1))
    return True


def change_package(o, r, schema, dialect):
    """A packaged routine's parameters, in the header and the body alike: the procedure's input
    widened or an output added, the function's argument or result widened."""
    i = next((k for k, x in enumerate(schema.objects) if x.key == "PKB:" + o.key[3:]), None)
    if i is None:
        return False
    t = o.fmt(o.parts)
    subs = [(a, b) for a, b in [(" (A INTEGER) RETURNS (ID INTEGER)", " (A BIGINT) RETURNS (ID INTEGER)"),
                                (" RETURNS (ID INTEGER);", " RETURNS (ID INTEGER, ADDED_O INTEGER);"),
                                (" (X INTEGER) RETURNS INTEGER", " (X BIGINT) RETURNS INTEGER"),
                                (" (X INTEGER) RETURNS INTEGER", " (X INTEGER) RETURNS BIGINT")] if a in t]
    if not subs:
        return False
    a, b = r.choice(subs)
    if dialect == 1:
        b = b.replace("BIGINT", "DOUBLE PRECISION")  # dialect 1 has no BIGINT
    body = own(schema, i)
    a2, b2 = a.rstrip(";"), b.rstrip(";")
    for x in (o, body):
        retext(x, lambda text, a2=a2, b2=b2: text.replace(a2, b2, 1))
    return True


def change_object(o, r, dialect, schema):
    if o.kind == "table":
        return change_column(o, r, dialect, schema)
    if o.kind in ("procedure", "function") and r.random() < 0.3:
        return change_params(o, r, schema, dialect)
    if o.kind in ("procedure", "function", "trigger", "package_body"):
        what = r.random()
        if o.kind == "trigger" and what < 0.5:
            t = o.fmt(o.parts)
            subs = []
            if re.search(r"\bPOSITION (\d+)", t):
                subs.append(lambda x: re.sub(r"\bPOSITION (\d+)", lambda m: "POSITION %d" % (int(m.group(1)) + 3), x,
                                             count=1))
            if re.search(r" (ACTIVE|INACTIVE) (BEFORE|AFTER) ", t):
                subs.append(lambda x: re.sub(r" (ACTIVE|INACTIVE) (BEFORE|AFTER) ", lambda m: " %s %s " % (
                    "INACTIVE" if m.group(1) == "ACTIVE" else "ACTIVE", m.group(2)), x, count=1))
            for a, b in [("BEFORE INSERT OR UPDATE ", "BEFORE INSERT "), ("AFTER UPDATE ", "AFTER UPDATE OR DELETE "),
                         ("AFTER DELETE OR INSERT ", "BEFORE DELETE OR INSERT "),
                         ("BEFORE INSERT POSITION", "BEFORE UPDATE OR INSERT POSITION")]:
                if a in t:
                    subs.append(lambda x, a=a, b=b: x.replace(a, b, 1))
            if subs:
                retext(o, r.choice(subs))
                return True
        # A body statement more (a procedure's last parts are its body); none that can overflow (N may
        # hold a generator's value, and a connect trigger may run the body).
        o.parts.append(Part(r.choice(["N = COALESCE(N, 0); /* changed */", "S2 = 'изменено';",
                                      "IF (N > 1) THEN N = 0;"])))
        return True
    if o.kind == "package":
        return change_package(o, r, schema, dialect)
    if o.kind == "view":
        t = o.fmt(o.parts)
        m = re.match(r"CREATE VIEW (.*?) \((.*)\) AS\n", t)
        if m and r.random() < 0.4 and not read_by_others(schema, o):
            # Another column list: the last column renamed (nothing reads it by name).
            cols = m.group(2).rsplit(", ", 1)
            if cols[-1].isidentifier() and len(cols[-1]) < 25:
                cols[-1] += "_R"
                new = "CREATE VIEW %s (%s) AS\n" % (m.group(1), ", ".join(cols))
                retext(o, lambda x, old=m.group(0), new=new: x.replace(old, new, 1))
                return True
        if " WHERE " in t:
            retext(o, lambda x: x.replace(" WHERE ", " WHERE 2 = 2 AND ", 1))
        elif "SELECT * FROM" not in t:
            retext(o, lambda x: x + " WHERE 3 = 3")
        else:
            return False
        return True
    if o.kind == "index":
        t = o.fmt(o.parts)
        m = re.search(r" ON (.*) \((.*)\)(;|$)", t)
        if not m or "COMPUTED BY" in t or t.startswith("CREATE UNIQUE"):
            return False
        cols = m.group(2)
        new = "%s, ID" % cols if ", " not in cols else ", ".join(reversed(cols.split(", ")))
        if new == cols or cols == "ID":
            return False
        retext(o, lambda x, cols=cols, new=new: x.replace("(%s)" % cols, "(%s)" % new, 1))
        return True
    if o.kind == "generator":
        t = o.fmt(o.parts)
        m = re.match(r"CREATE (SEQUENCE|GENERATOR) (.+?);\n", t)
        if not m or " INCREMENT BY " in m.group(2):  # changed once already
            return False
        retext(o, lambda x, m=m: x.replace(m.group(0), "CREATE %s %s INCREMENT BY 5;\n" % m.groups(), 1))
        return True
    if o.kind == "exception":
        retext(o, lambda x: re.sub(r"^(CREATE EXCEPTION .*)'(;?)$", r"\1 (изменено)'\2", x, count=1, flags=re.M))
        return True
    if o.kind == "domain":
        t = o.fmt(o.parts)
        if " CHECK (VALUE IS NULL OR VALUE = VALUE" in t:
            retext(o, lambda x: x.replace(" CHECK (VALUE IS NULL OR VALUE = VALUE", " CHECK (VALUE IS NULL OR "
                                          "VALUE = VALUE OR 4 = 4", 1))
            return True
        # No DDL of Firebird 3 changes a domain's collation (the comparer names it and leaves it).
    return False


KINDS = ("table", "procedure", "function", "trigger", "package_body", "view", "index", "generator", "exception",
         "domain", "package")


def change(schema, r, dialect, n):
    """n changes to random objects of the copy (fewer when none fits); the kinds changed."""
    done = []
    for _ in range(n * 3):
        if len(done) >= n:
            break
        idx = [i for i, o in enumerate(schema.objects) if o.kind in KINDS]
        if not idx:
            break
        i = r.choice(idx)
        saved = schema.objects[i]
        o = own(schema, i)
        if change_object(o, r, dialect, schema):
            done.append(o.kind)
        else:
            schema.objects[i] = saved
    return done
