"""The round trips a schema goes through, each a function (runner, case, folder, rnd) that raises
Failure at the first difference. A case is a schema's script in the corpus form (SET SQL DIALECT,
SET NAMES, CREATE DATABASE '%DB%', the objects) with the connection set the pipelines use."""
import collections
import os
import random
import re

from tools import (NOTE, Failure, build, column_sets, connection, copy, extract, first_difference, isql_errors, isql_file,
                   names, rows, run, statements, tables_needing_blobs, tables_reading,
                   text_of)
from changes import WIDENED
from oracle import fill, has_blobs, row_statements, rows_for, same_answers


class Case:
    """A schema script and what the pipelines need to know of it (read from its head)."""

    def __init__(self, script, conn_charset=None):
        self.script = script
        m = re.search(r"^SET SQL DIALECT (\d);", script, re.M)
        self.dialect = int(m.group(1)) if m else 3
        m = re.search(r"^SET NAMES (\w+);", script, re.M)
        self.build_charset = m.group(1) if m else "NONE"
        m = re.search(r"DEFAULT CHARACTER SET (\w+)", script)
        self.db_charset = m.group(1) if m else "NONE"
        m = re.search(r"connection (\w+|without NAMES)\.", script)
        self.conn_charset = conn_charset if conn_charset is not None else (
            "" if not m or m.group(1).startswith("without") else m.group(1))
        self.changed = None  # the changed copy's script, for the comparison with a changed copy
        self.inactive_index = re.search(r"^ALTER INDEX .* INACTIVE;", script, re.M) is not None
        # Checks left out (a kept case's "-- Skip: answers", a seed's skip=answers): a known fault.
        m = re.search(r"^-- Skip: (.*)$", script, re.M)
        self.skip = set(m.group(1).replace(",", " ").split()) if m else set()

    def asks(self, check):
        return check not in self.skip

    def head(self, dialect=None, owner="SYSDBA"):
        """The statements up to CREATE DATABASE: an empty database of the same kind."""
        h = self.script[:self.script.index(";", self.script.index("CREATE DATABASE")) + 1] + "\n"
        if dialect and dialect != self.dialect:
            h = h.replace("SET SQL DIALECT %d;" % self.dialect, "SET SQL DIALECT %d;" % dialect)
        return h.replace("USER 'SYSDBA'", "USER '%s'" % owner)

    def rows_charset(self):
        return "NONE" if self.db_charset == "NONE" else "UTF8"


def make(case, folder, name, full=True, dialect=None, owner="SYSDBA"):
    path = os.path.join(folder, name + ".fdb")
    errors = build(folder, case.script if full else case.head(dialect, owner), path, case.build_charset, name)
    if errors:
        raise Failure("building " + name + " (a generator fault when it is the schema)", errors[:1500])
    return path


def ddl(db):
    return statements(text_of(extract(db)))


def single_grants(st):
    """Each GRANT of a privilege list as one statement a privilege, each once: what one grantor
    granted twice is one right, and a right granted plain and with grant option keeps the option."""
    out = collections.Counter()
    for x, n in st.items():
        m = re.match(r"GRANT (.+?) ON (.*)$", x)
        if not m or not re.fullmatch(r"(?:[A-Z]+(?: \([^)]*\))?)(?:, [A-Z]+(?: \([^)]*\))?)*", m.group(1)):
            out[x] += n
            continue
        for p in re.findall(r"[A-Z]+(?: \([^)]*\))?", m.group(1)):
            out["GRANT %s ON %s" % (p, m.group(2))] = 1
    for x in [x for x in out if x + " WITH GRANT OPTION" in out]:
        del out[x]
    return out


def own_defaults_as_domains(st):
    """A column's own default equal to its domain's reads as none: the comparer reads it so (the
    domain supplies the same default) and leaves a target's column as it finds it."""
    defaults = {}
    for x in st:
        m = re.match(r"CREATE DOMAIN (%s) AS .*? DEFAULT (.+?)(?: NOT NULL| CHECK \(| COLLATE |$)" % NAME, x)
        if m:
            defaults[m.group(1)] = m.group(2)
    if not defaults:
        return st
    def plain(x):
        if not x.startswith(("CREATE TABLE ", "CREATE GLOBAL TEMPORARY TABLE ", "ALTER TABLE ")):
            return x
        for d, v in defaults.items():
            x = re.sub(r"(?<= %s) DEFAULT %s(?=,|\)| NOT NULL| CONSTRAINT | COLLATE |$)" % (re.escape(d), re.escape(v)),
                       "", x)
        return x
    return sum((collections.Counter({plain(x): n}) for x, n in st.items()), collections.Counter())


def same_ddl(step, a, b, drop=(), la="source", lb="copy", owners=None, one_grantor=False, omitted=(), before=None,
             norm=None, loose=False):
    """owners: (a's owner, b's owner) when they differ: isql-fb -x names a grantor only when it is not
    the database's owner, so each side's GRANTED BY the other's owner is read as unnamed.
    one_grantor: the two owners' grants are one (a script master's grants that name no grantor are
    the target owner's), so a right both granted is one right.
    norm: each statement as compared (two default character sets). loose: b holds only what a or
    before holds (kinds left out whose objects a plan may still make or leave)."""
    def read(db, grantor):
        st = own_defaults_as_domains(statements(text_of(extract(db)), drop))
        if norm:
            st = sum((collections.Counter({norm(x): n}) for x, n in st.items()), collections.Counter())
        if not grantor:
            return st
        st = sum((collections.Counter({x.replace(" GRANTED BY %s" % grantor, ""): n}) for x, n in st.items()),
                 collections.Counter())
        return single_grants(st) if one_grantor else st
    x, y = read(a, owners and owners[1]), read(b, owners and owners[0])
    if loose:
        known = set(x) | set(read(before, owners and owners[0]))
        if loose == "PrimaryKeys":
            # isql-fb -x writes a primary key inside its CREATE TABLE: a table may stand without it.
            def keyless(st):
                return re.sub(r",\s*(CONSTRAINT %s )?PRIMARY KEY \([^)]*\)(?=\)( ON COMMIT (PRESERVE|DELETE) ROWS)?$)"
                              % NAME, "", st) \
                    if st.startswith(("CREATE TABLE ", "CREATE GLOBAL TEMPORARY TABLE ")) else st
            known |= {keyless(st) for st in known}
            y = collections.Counter({keyless(st): n for st, n in y.items()})
        foreign = sorted(s for s in y if s not in known)
        if foreign:
            raise Failure(step, "\n".join("only in %s: %s" % (lb, s[:600]) for s in foreign[:3]))
        return
    if omitted:
        # What the comparison leaves out stays in the target as it was before.
        def split(st, left_out):
            return collections.Counter({s: n for s, n in st.items() if any(o(s) for o in omitted) == left_out})
        x = split(x, False) + split(read(before, owners and owners[0]), True)
    d = first_difference(x, y, la, lb)
    if d:
        raise Failure(step, d)


def literal_limit(case, error):
    """A NONE database's check, trigger or routine whose sources were replayed over another set than
    the 8-bit one they were written in refused 8-bit bytes ("Malformed string" raised inside it): a
    named limit of the scripts (README). A value the script itself holds is no such case."""
    return case.db_charset == "NONE" and "Malformed string" in error and \
        re.search(r"At (trigger|procedure|function) ", error) is not None


FLOATING = re.compile(r"-?\d+\.\d+(?:e[+-]\d+)?")


def float_digits(v):
    """A FLOAT the comparison widened to DOUBLE PRECISION shows more digits of the same value: a
    floating value counts by a FLOAT's seven digits."""
    return "%.6e" % float(v) if FLOATING.fullmatch(v) else v


def padded_line(line):
    # 'TABLE: a|b|...': the table's name is no value, the first value follows it.
    table, sep, values = line.partition(": ")
    return table + sep + "|".join(float_digits(v.rstrip(" ")) for v in values.split("|"))


def same_rows(step, a, b, case, columns=None, blobs=True, padded=False):
    """padded: a CHAR the comparison lengthened pads its kept values further, a FLOAT widened shows
    more digits; blanks at the end of a value do not count."""
    ra, rb = (rows(db, case.rows_charset(), case.dialect, columns, blobs) for db in (a, b))
    if padded:
        ra, rb = ([padded_line(l) for l in r] for r in (ra, rb))
    if ra != rb:
        only_a = [l for l in ra if l not in rb][:2]
        only_b = [l for l in rb if l not in ra][:2]
        raise Failure(step, "rows differ: %s / %s" % ([l[:300] for l in only_a], [l[:300] for l in only_b]))


# Extraction.
DEFAULT_OPTIONS = "ExtractDescriptions;UseComment;ExtractPrivileges;SetGenerators;DataTables=ALL"
OPTION_FLAGS = ["ExtractDescriptions", "UseComment", "ExtractPrivileges", "SetGenerators", "DataTables=ALL",
                "DescriptionsAsUpdate", "GenerateCreate", "ExtractBLOBs", "DontUseSetTerm"]


def random_options(rnd):
    # An empty option text writes the header alone, by design: some option is always given.
    return ";".join(f for f in OPTION_FLAGS if rnd.random() < 0.5) or "SetGenerators"


def extraction(runner, case, folder, rnd, options=DEFAULT_OPTIONS):
    src = make(case, folder, "source")
    out = os.path.join(folder, "extracted.sql")
    row_columns = None
    if "DataTables=ALL" in options and "ExtractBLOBs" not in options:
        # Without ExtractBLOBs a NOT NULL blob column cannot be filled (the INSERTs leave blobs out, by
        # design): such tables are left out of the data by name, which also tries the list's quoting.
        held = tables_needing_blobs(src)
        # A table whose keys or checks read a left-out table cannot take its rows either.
        reading = tables_reading(src)
        while True:
            more = {a for a, b in reading if b in held and a not in held}
            if not more:
                break
            held |= more
        if held:
            row_columns = {t: cs for t, cs in column_sets(src).items() if t not in held}
            listed = ", ".join(t if re.fullmatch(r"[A-Z][A-Z0-9_$]*", t) else '"%s"' % t for t in sorted(row_columns))
            options = options.replace("DataTables=ALL", "DataTables=" + (listed or "NONE"))
    out_rows = "DataTables=ALL" in options or row_columns is not None
    runner.block(folder, connection("M", src, case.conn_charset) +
                 "  uvac_ExtractMetadata(M, '%s', '%s', '');\n" % (out, options.replace("'", "''")))
    drop = []
    if "ExtractPrivileges" not in options:
        drop.append("GRANT")
    if "ExtractDescriptions" not in options:
        drop.append("COMMENT ON")
    tools = ["tarnwick-run"] + ([] if "ExtractBLOBs" in options or "DontUseSetTerm" in options else ["isql-fb"])
    # A script extracted over a connection without a set (NONE, no NAMES) is UTF-8: it is replayed over UTF8
    # (over NONE, Firebird 3 stores every 8-bit character of a source or description it is sent as "?").
    replay_charset = case.conn_charset if case.conn_charset not in ("", "NONE") else "UTF8"
    script = open(out, "rb").read()
    for tool in tools:
        replay = os.path.join(folder, "replay_%s.fdb" % tool)
        text = script
        if "GenerateCreate" in options:
            text = text.replace(src.encode(), replay.encode())
        else:
            make(case, folder, "replay_" + tool, full=False)
        tool_drop = drop
        if tool == "isql-fb" and describes(options):
            # isql-fb knows no DESCRIBE: the descriptions are tarnwick-run's to replay.
            text = without_describe(text)
            tool_drop = drop + ["COMMENT ON"]
        file = os.path.join(folder, "replay_%s.sql" % tool)
        with open(file, "wb") as f:
            f.write(text)
        if tool == "tarnwick-run":
            params = "" if "GenerateCreate" in options else \
                "db_name=%s;user_name=SYSDBA;sql_dialect=%d;lc_ctype=%s" % (replay, case.dialect, replay_charset)
            err = runner.script(file, params)
        else:
            err = isql_file(file, None if "GenerateCreate" in options else replay, replay_charset)
        limited = bool(err) and literal_limit(case, err) and \
            err.count("Malformed string") >= err.count("Statement failed") + err.count("error:")
        if err and not limited:
            raise Failure("extraction [%s] replayed by %s" % (options, tool), err[:1500])
        same_ddl("extraction [%s] replayed by %s: isql-fb -x" % (options, tool), src, replay, tool_drop)
        if out_rows and not limited:
            # Without ExtractBLOBs the INSERTs leave blob columns out.
            same_rows("extraction [%s] replayed by %s" % (options, tool), src, replay, case, columns=row_columns,
                      blobs="ExtractBLOBs" in options)
            if case.asks("answers") and row_columns is None and ("ExtractBLOBs" in options or not has_blobs(src)):
                same_answers("extraction [%s] replayed by %s" % (options, tool), src, replay, case.dialect,
                             literal_sets=case.db_charset == "NONE" and replay_charset != case.build_charset)


DESCRIBE_STATEMENT = r"(^|\n)DESCRIBE [^\n]*(\r?\n[^\n]*?)*?;(?=\r?\n|$)"


def without_describe(text):
    """A script (text or bytes) without its DESCRIBE statements, which isql-fb does not know."""
    if isinstance(text, bytes):
        return re.sub(DESCRIBE_STATEMENT.encode(), b"\\1", text)
    return re.sub(DESCRIBE_STATEMENT, "\\1", text)


def describes(options):
    """Whether the extraction writes its descriptions as DESCRIBE statements."""
    return "ExtractDescriptions" in options and "UseComment" not in options and "DescriptionsAsUpdate" not in options


def extraction_random(runner, case, folder, rnd):
    extraction(runner, case, folder, rnd, random_options(rnd))


# Comparison.
def apply_script(runner, case, target, script_path, dialect, step):
    """The comparison's script run whole by tarnwick-run on the target and by isql-fb on a copy;
    both must end without a failed statement and make the same database."""
    twin = copy(target, target[:-4] + "_isql.fdb")
    err = runner.script(script_path, "db_name=%s;user_name=SYSDBA;lc_ctype=UTF8;sql_dialect=%d" % (target, dialect))
    if err:
        raise Failure(step + ": tarnwick-run applies the script", err[:1500])
    text = open(script_path, encoding="utf-8", errors="replace").read()
    text = text.replace("CONNECT '%s'" % target, "CONNECT '%s'" % twin)
    text = re.sub(r"(^|\n)RECONNECT;", "\\1COMMIT;\nCONNECT '%s' USER 'SYSDBA';" % twin, text)
    # isql-fb knows no DESCRIBE: descriptions are left to tarnwick-run.
    text = without_describe(text)
    isql_path = script_path[:-4] + "_isql.sql"
    with open(isql_path, "w", encoding="utf-8") as f:
        f.write(text)
    connects = "\nCONNECT '%s'" % twin in text
    p = run(["/usr/bin/isql-fb", "-q", "-b", "-user", "SYSDBA", "-ch", "UTF8", "-i", isql_path] +
            ([] if connects else [twin]), stdin=-3)
    err = isql_errors(text_of(p.stdout + p.stderr))
    if p.returncode or err:
        raise Failure(step + ": isql-fb applies the script", err[:1500])
    same_ddl(step + ": tarnwick-run and isql-fb make the same database", target, twin, ("COMMENT ON",), la="tarnwick-run",
             lb="isql-fb")


def utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def head_only(script):
    tail = script.split("SET AUTODDL ON;", 1)[1] if "SET AUTODDL ON;" in script else script
    # What the target cannot hold is named in a comment each time, by design.
    return all(l.startswith("/*") and NOTE in l for l in tail.strip().splitlines())


def compare_round(runner, case, folder, master, target, kind, step, itself=False, expect=None, notes_ok=False,
                  owner="SYSDBA", fill_rows=False, options="", norm=None):
    """master: a database (kind 'db') or its isql-fb -x script (kind 'script'); target a database.
    expect: the database the target must read as afterwards (the master database). False when the
    master is refused by design (nothing compared)."""
    def master_arg():
        if kind == "db":
            return connection("M", master, "UTF8"), "M"
        path = os.path.join(folder, "master_x.sql")
        with open(path, "wb") as f:
            f.write(extract(master, case.db_charset if case.db_charset != "NONE" else None))
        return "", "'%s'" % path

    dialect = target_dialect(target)
    pre, arg = master_arg()
    out = os.path.join(folder, "compare1.sql")
    if kind == "script" and case.db_charset == "NONE" and not utf8(open(os.path.join(folder, "master_x.sql"), "rb").read()):
        # isql-fb -x of a NONE database writes names in UTF-8 and 8-bit texts in their own bytes: a
        # script of two sets, refused by design with the line to name a set for.
        try:
            runner.block(folder, pre + connection("T", target, "UTF8") +
                         "  uvac_CompareMetadata(%s, T, '%s', '%s', '');\n" % (arg, out, options))
        except Failure as f:
            if "Script not read in its character set" in f.detail:
                return False
            raise
        raise Failure(step + ": a script of two character sets is refused", "it was read")
    runner.block(folder, pre + connection("T", target, "UTF8") + "  uvac_CompareMetadata(%s, T, '%s', '%s', '');\n" % (
        arg, out, options), notes_ok=notes_ok)
    first = open(out, encoding="utf-8", errors="replace").read()
    # isql-fb -x (3.0) writes no INACTIVE: its script master holds every index active (a known limit).
    limit = kind == "script" and case.inactive_index
    if itself and not head_only(first) and not limit:
        raise Failure(step + ": against itself, the head only", body_of(first))
    apply_script(runner, case, target, out, dialect, step)
    pre, arg = master_arg()
    out2 = os.path.join(folder, "compare2.sql")
    runner.block(folder, pre + connection("T", target, "UTF8") + "  uvac_CompareMetadata(%s, T, '%s', '%s', '');\n" % (
        arg, out2, options), notes_ok=notes_ok)
    second = open(out2, encoding="utf-8", errors="replace").read()
    if not head_only(second):
        raise Failure(step + ": a second comparison writes the head only", body_of(second))
    if expect and target_dialect(expect) == dialect:
        # A right granted by one side's owner keeps its grantor on the other side, another user's database.
        # A script master tells no owner: its grants that name no grantor are the target owner's.
        omitted = omitted_kinds(options)
        same_ddl(step + ": isql-fb -x of the target reads as the master's",
                 expect, target, la="master", lb="target", owners=("SYSDBA", owner) if owner != "SYSDBA" else None,
                 one_grantor=kind == "script", omitted=omitted, before=copy_before(folder), norm=norm,
                 loose=loosely_omitted(options))
    # The rows of the tables and columns both sides hold are as they were.
    masters = column_sets(expect) if expect else {}
    kept = {t: cs & masters.get(t, set()) for t, cs in column_sets(copy_before(folder)).items() if t in masters}
    if any(kept.values()):
        same_rows(step + ": rows of kept tables kept", copy_before(folder), target, case, kept, padded=True)
    if fill_rows and expect and target_dialect(expect) == dialect and case.asks("answers") and \
            not omitted_kinds(options) and not loosely_omitted(options):
        # The target holds the master's schema: with the master's rows it answers as the master.
        try:
            fill(case, folder, target)
        except Failure as e:
            if literal_limit(case, e.detail):
                return True
            raise
        same_answers(step + ": the target with the master's rows", expect, target, dialect, "master", "target",
                     literal_sets=case.db_charset == "NONE")
    return True


# A name as isql-fb -x writes it: plain, or quoted (blanks and doubled quotes inside).
NAME = r'(?:"(?:[^"]|"")*"|\S+)'

# Kinds a comparison may leave out, each with the isql-fb -x statements it makes.
OMITTED = {
    "Descriptions": lambda s: s.startswith("COMMENT ON"),
    "Grants": lambda s: s.startswith("GRANT"),
    # An index's description and activity go with it.
    "Indices": lambda s: re.match(r"CREATE (UNIQUE )?((ASC|DESC)(ENDING)? )?INDEX |COMMENT ON INDEX |ALTER INDEX ",
                                  s) is not None,
    "Checks": lambda s: re.match(r"ALTER TABLE .* ADD (CONSTRAINT %s )?CHECK " % NAME, s) is not None,
}
# Kinds whose objects a plan may still make (what a new object reads) or must leave (what the
# master drops and makes again): the target then holds nothing but the master's or its own.
LOOSELY_OMITTED = ["Domains", "Tables", "Views", "Triggers", "Procedures", "Generators", "Exceptions", "UDFs",
                   "Roles", "UserGrants", "RoleGrants", "ObjectGrants", "PrimaryKeys", "ForeignKeys", "Uniques"]
SERVER_VERSIONS = ["", "ServerVersion=FB30", "ServerVersion=fb30", "ServerVersion=UNKNOWN", "ServerVersion=FB25",
                   "ServerVersion=FB21"]


def comparer_options(rnd, case, kind, no_omit=False):
    """A random option set: kinds left out (as Omit<Kind> or <Kind>=0), a server version, and the
    character set of a script master's bytes."""
    # Later choices draw from their own generator, seeded by rnd's state, so that a kept case's
    # earlier choices stay as they were when it was found.
    more = random.Random(repr(rnd.getstate()))
    opts = [o for o in [rnd.choice(SERVER_VERSIONS)] if o]
    if opts and opts[0] == "ServerVersion=FB21":
        # Servers before 2.1 (against a Firebird 3 target a server of ODS 12 whatever is named).
        opts[0] = "ServerVersion=" + more.choice(["FB21", "FB20", "FB15", "fb1x", "IB75", "IB6X"])
    for k in [] if no_omit else list(OMITTED):
        if rnd.random() < 0.2:
            opts.append(rnd.choice(["Omit" + k, k + "=0"]))
    if not no_omit and rnd.random() < 0.25:
        k = rnd.choice(LOOSELY_OMITTED)
        opts.append(rnd.choice(["Omit" + k, k + "=0"]))
        if more.random() < 0.5:
            # Several kinds at once.
            for k2 in more.sample([x for x in LOOSELY_OMITTED if x != k], more.randint(1, 2)):
                opts.append(more.choice(["Omit" + k2, k2 + "=0"]))
    if kind == "script" and case.db_charset != "NONE" and rnd.random() < 0.3:
        opts.append("ScriptCharset=" + case.db_charset)
    rnd.shuffle(opts)
    return ";".join(opts)


def omitted_kinds(options):
    out = []
    for item in options.split(";"):
        k = item[4:] if item.startswith("Omit") else item[:-2] if item.endswith("=0") else None
        if k in OMITTED:
            out.append(OMITTED[k])
    return out


def loosely_omitted(options):
    """Whether a kind is left out whose objects a plan may still make; "PrimaryKeys" when that is one."""
    items = options.split(";")
    if "OmitPrimaryKeys" in items or "PrimaryKeys=0" in items:
        return "PrimaryKeys"
    return any(item in ["Omit" + k for k in LOOSELY_OMITTED] + [k + "=0" for k in LOOSELY_OMITTED] for item in items)


def copy_before(folder):
    return os.path.join(folder, "target_before.fdb")


def body_of(script):
    tail = script.split("SET AUTODDL ON;", 1)[1] if "SET AUTODDL ON;" in script else script
    return tail.strip()[:1500]


def target_dialect(db):
    p = run(["/usr/bin/isql-fb", "-q", "-user", "SYSDBA", db], input=b"SET LIST ON;\nSELECT MON$SQL_DIALECT AS D FROM "
            b"MON$DATABASE;\n")
    m = re.search(r"D\s+(\d)", text_of(p.stdout))
    return int(m.group(1)) if m else 3


SETS = ["UTF8", "WIN1251", "NONE"]


def of_set(case, charset):
    """The case's empty database of another default character set."""
    head = case.head()
    cs = "" if charset == "NONE" else " DEFAULT CHARACTER SET " + charset
    head = re.sub(r" DEFAULT CHARACTER SET \w+", "", head)
    return Case(head.replace(" PAGE_SIZE 8192", " PAGE_SIZE 8192" + cs), case.conn_charset)


def sets_alike(a, b):
    """A statement as either default set reads it: a text type of either set writes no set."""
    pattern = re.compile(r" CHARACTER SET (?:%s)\b" % "|".join({a, b}))
    return lambda s: pattern.sub("", s)


def compare_pipeline(sides, kind, cross=False, other_set=False):
    def pipeline(runner, case, folder, rnd):
        dialect = None
        owner = "SYSDBA"
        if cross:
            dialect = rnd.choice([1, 3])
            owner = rnd.choice(["SYSDBA", "ANN"])
        step = "comparison %s, %s master%s" % (sides, "database" if kind == "db" else "isql-fb -x script",
                                               " (target dialect %s, owner %s)" % (dialect, owner) if cross else "")
        src = make(case, folder, "master")
        options = ""
        if case.asks("compare_options"):
            # An empty master drops the tables whose descriptions, grants and indices an Omit keeps.
            options = comparer_options(rnd, case, kind, no_omit=sides == "empty master")
            if options:
                step += " [%s]" % options
        if other_set:
            # A target of another default character set: the master's texts keep their own.
            charset = rnd.choice([c for c in SETS if c != case.db_charset])
            target = make(of_set(case, charset), folder, "target")
            copy(target, copy_before(folder))
            compare_round(runner, case, folder, src, target, kind, step + " (target set %s)" % charset, expect=src,
                          fill_rows=True, options=options, norm=sets_alike(case.db_charset, charset))
        elif sides == "empty target":
            target = make(case, folder, "target", full=False, dialect=dialect, owner=owner)
            copy(target, copy_before(folder))
            # A dialect 1 target cannot hold all a dialect 3 master holds: that is named, not written.
            compare_round(runner, case, folder, src, target, kind, step, expect=src, notes_ok=dialect == 1,
                          owner=owner, fill_rows=True, options=options)
        elif sides == "empty master":
            empty = make(case, folder, "empty", full=False, dialect=dialect, owner=owner)
            copy(src, copy_before(folder))
            compare_round(runner, case, folder, empty, src, kind, step, expect=empty, options=options)
        elif sides == "itself":
            target = copy(src, os.path.join(folder, "target.fdb"))
            copy(target, copy_before(folder))
            compare_round(runner, case, folder, src, target, kind, step, itself=True, expect=src, options=options)
    return pipeline


# A column the changed copy lengthens. Firebird shortens no string (the comparer names that as not
# supported): the copy as a target keeps the column's first length, so either way only lengthens.
LENGTHENED = re.compile(r"VARCHAR\(\d+\) /\* lengthened from (VARCHAR\(\d+\)) \*/")


def changed_pipeline(kind):
    """The schema against a randomly changed copy, both ways: the copy is the schema with objects and
    clauses taken away and others added (regenerated), built into a database of its own."""
    def pipeline(runner, case, folder, rnd):
        if case.changed is None:
            return
        other = Case(case.changed, case.conn_charset)
        other_as_target = Case(WIDENED.sub(r"\1", LENGTHENED.sub(r"\1", case.changed)), case.conn_charset)
        for way in ("master changed", "target changed"):
            m_case, t_case = (other, case) if way == "master changed" else (case, other_as_target)
            master = make(m_case, folder, "master")
            target = make(t_case, folder, "target")
            copy(target, copy_before(folder))
            step = "comparison with a changed copy (%s), %s master" % (way, kind)
            compared = compare_round(runner, case, folder, master, target, kind, step, expect=master)
            if compared and case.asks("answers"):
                # The target answers as the master's schema holding the target's rows (a column the
                # master adds with its default).
                bare = Case(re.sub(r"^INSERT INTO .*;\n", "", m_case.script, flags=re.M), case.conn_charset)
                oracle = make(bare, folder, "oracle")
                # A column ALTER TABLE ADD gives rows that stand is NULL there unless NOT NULL.
                had = column_sets(copy_before(folder))
                added = {t: cs - had[t] for t, cs in column_sets(oracle, nullable=True).items() if t in had}
                t_rows = rows_for(row_statements(t_case.script), column_sets(oracle), added, case.dialect)
                fill(t_case, folder, oracle, t_rows)
                same_answers(step + ": the target as the master's schema with the target's rows", oracle, target,
                             case.dialect, "master's schema", "target", literal_sets=case.db_charset == "NONE")
            for f in os.listdir(folder):
                if f.endswith(".fdb"):
                    os.remove(os.path.join(folder, f))
    return pipeline


# Models.
EVENTS = re.compile(r"\b(BEFORE|AFTER) ((?:INSERT|UPDATE|DELETE)(?: OR (?:INSERT|UPDATE|DELETE))+)")


def events_sorted(statement):
    """A model knows a trigger's events, not the order they were written in (its type codes are
    INSERT, UPDATE, DELETE in that order): the events in that order."""
    order = ["INSERT", "UPDATE", "DELETE"]
    return EVENTS.sub(lambda m: m.group(1) + " " + " OR ".join(sorted(m.group(2).split(" OR "), key=order.index)),
                      statement, count=1)


CODECS = {"WIN1251": "cp1251", "WIN1252": "cp1252", "UTF8": "utf-8"}


def hex_as_text(statement, dialect=3):
    """A literal a model keeps in the bytes an 8-bit client gave it (`_WIN1251 x'E4E0'`) as the
    letters the source's text shows ('да'); in dialect 1 (whose names are never quoted) a "..."
    literal as a '...' one."""
    if dialect == 1:
        statement = re.sub(r'"((?:[^"]|"")*)"', lambda m: "'" + m.group(1).replace('""', '"').replace("'", "''") + "'",
                           statement)
    def letters(m):
        try:
            return "'" + bytes.fromhex(m.group(2)).decode(CODECS[m.group(1)]).replace("'", "''") + "'"
        except (KeyError, UnicodeDecodeError):
            return m.group(0)
    statement = re.sub(r"_(\w+) x'([0-9A-F]*)'", letters, statement)
    # The source may have written such a literal as a q-literal (the generator's only delimiters are {}).
    return re.sub(r"q'\{(.*?)\}'", lambda m: "'" + m.group(1).replace("'", "''") + "'", statement)


def model(runner, case, folder, rnd):
    src = make(case, folder, "source")
    path = os.path.join(folder, "source.model")
    p = run([runner.model_from_db, "--keep-going", src, path])
    if p.returncode != 0 or not os.path.exists(path):
        raise Failure("model_from_db", text_of(p.stdout + p.stderr)[-1500:])
    lost_text = text_of(p.stderr)
    # Options: 1 upper-case (unquoted) names where they need no quotes, 2 descriptions (DESCRIBE).
    options = rnd.choice([0, 1, 2, 3]) if case.asks("model_options") else 1
    if any(re.fullmatch(r"[A-Za-z][A-Za-z0-9_$]*", n) and n != n.upper() for n in names(src)):
        # Option 1 writes a plain name unquoted, so the server takes "lower1" as LOWER1 (by design).
        options &= ~1
    script = os.path.join(folder, "model.sql")
    runner.block(folder, "  uvac_CreateModelScript('%s', '%s', %d);\n" % (path, script, options))
    # A name may begin or end with "$" or a blank, where \b finds no edge.
    lost = {n for n in names(src) if re.search(r"(?<![\w$])%s(?![\w$])" % re.escape(n), lost_text)}
    tools = ["isql-fb"] + (["tarnwick-run"] if case.asks("model_tarnwick_run") else [])
    for tool in tools:
        fresh = make(case, folder, "fresh_" + tool, full=False)
        step = "model script (options %d) replayed by %s" % (options, tool)
        if tool == "isql-fb":
            # isql-fb knows no DESCRIBE: the descriptions are tarnwick-run's to replay.
            file = os.path.join(folder, "model_isql.sql")
            with open(file, "wb") as f:
                f.write(without_describe(open(script, "rb").read()))
            err = isql_file(file, fresh, "UTF8")
        else:
            err = runner.script(script, "db_name=%s;user_name=SYSDBA;sql_dialect=%d;lc_ctype=UTF8" % (
                fresh, case.dialect))
        if err:
            raise Failure(step, err[:1500])
        # A model holds no grants nor generator values; descriptions only with option 2, and
        # isql-fb replays none of them.
        drop = ("GRANT", "ALTER SEQUENCE", "ALTER GENERATOR", "SET GENERATOR") + (
            () if options & 2 and tool == "tarnwick-run" and case.asks("model_descriptions") else ("COMMENT ON",))
        a, b = ({events_sorted(hex_as_text(s, case.dialect)) for s in ddl(db) if not s.startswith(drop)}
                for db in (src, fresh))
        differ = [s for s in a ^ b if not any(n in s for n in lost)]
        if differ:
            raise Failure(step + ": isql-fb -x equal but for what model_from_db named",
                          "\n".join(("only in source: " if s in a else "only in model: ") + s[:500]
                                    for s in sorted(differ)[:4]))
        if not lost and case.asks("answers"):
            # The model's database with the source's rows answers as the source.
            fill(case, folder, fresh)
            same_answers(step + ": with the source's rows", src, fresh, case.dialect, "source", "model")


# The view recreate script.
def recreate(runner, case, folder, rnd):
    src = make(case, folder, "live")
    views = [n for n in view_names(src)]
    if not views:
        return
    v = rnd.choice(views)
    out = os.path.join(folder, "recreate.sql")
    name = v  # the stored name: the extractor matches it as it is
    before_ddl, before = ddl(src), answers(src, case)
    kept = copy(src, os.path.join(folder, "before.fdb")) if case.asks("answers") else None
    runner.block(folder, connection("M", src, "UTF8") +
                 "  R = uvac_GetViewRecreateScript(M, '%s', '', NULL);\n  uvac_SaveToFile('%s', R, 0);\n" % (
                     name.replace("'", "''"), out))
    if "CREATE VIEW" not in open(out, encoding="utf-8", errors="replace").read().upper():
        raise Failure("recreate script of %s makes the view" % v, "no CREATE VIEW in the script")
    err = runner.script(out, "db_name=%s;user_name=SYSDBA;lc_ctype=UTF8;sql_dialect=%d" % (src, case.dialect))
    if err:
        raise Failure("recreate script of %s run by tarnwick-run" % v, err[:1500])
    d = first_difference(before_ddl, ddl(src), "before", "after")
    if d:
        raise Failure("recreate script of %s: isql-fb -x unchanged" % v, d)
    after = answers(src, case)
    if after != before:
        diff = [k for k in before if before[k] != after.get(k)]
        raise Failure("recreate script of %s: every view and procedure answers as before" % v, diff[:3])
    if kept:
        same_answers("recreate script of %s" % v, kept, src, case.dialect, "before", "after",
                     literal_sets=case.db_charset == "NONE")


def view_names(db):
    p = run(["/usr/bin/isql-fb", "-q", "-user", "SYSDBA", "-ch", "UTF8", db],
            input=b"SET LIST ON;\nSELECT TRIM(RDB$RELATION_NAME) AS N FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL "
                  b"AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n")
    return [l[2:].strip() for l in text_of(p.stdout).splitlines() if l.startswith("N ")]


def answers(db, case):
    """What each view answers (its row count) and whether each routine is valid."""
    out = {}
    for v in view_names(db):
        q = 'SET LIST ON;\nSELECT COUNT(*) AS C FROM "%s";\n' % v.replace('"', '""')
        if case.dialect == 1:
            q = "SET LIST ON;\nSELECT COUNT(*) AS C FROM %s;\n" % v
        p = run(["/usr/bin/isql-fb", "-q", "-user", "SYSDBA", "-ch", "UTF8", db], input=q.encode("utf-8"))
        out["view " + v] = text_of(p.stdout + p.stderr).strip()
    p = run(["/usr/bin/isql-fb", "-q", "-user", "SYSDBA", "-ch", "UTF8", db],
            input=b"SET LIST ON;\nSELECT TRIM(RDB$PROCEDURE_NAME) || ' ' || COALESCE(RDB$VALID_BLR, 1) AS N FROM "
                  b"RDB$PROCEDURES ORDER BY 1;\nSELECT TRIM(RDB$TRIGGER_NAME) || ' ' || COALESCE(RDB$VALID_BLR, 1) AS N "
                  b"FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n")
    out["modules"] = text_of(p.stdout).strip()
    return out


PIPELINES = {
    "extract": extraction,
    "extract-options": extraction_random,
    "compare-empty-db": compare_pipeline("empty target", "db"),
    "compare-empty-script": compare_pipeline("empty target", "script"),
    "compare-emptymaster-db": compare_pipeline("empty master", "db"),
    "compare-emptymaster-script": compare_pipeline("empty master", "script"),
    "compare-itself-db": compare_pipeline("itself", "db"),
    "compare-itself-script": compare_pipeline("itself", "script"),
    "compare-cross-db": compare_pipeline("empty target", "db", cross=True),
    "compare-cross-script": compare_pipeline("empty target", "script", cross=True),
    "compare-twosets-db": compare_pipeline("empty target", "db", other_set=True),
    "compare-twosets-script": compare_pipeline("empty target", "script", other_set=True),
    "compare-changed-db": changed_pipeline("db"),
    "compare-changed-script": changed_pipeline("script"),
    "model": model,
    "recreate": recreate,
}
