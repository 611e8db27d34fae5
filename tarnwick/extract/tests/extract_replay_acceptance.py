#!/usr/bin/python3
"""uvac_ExtractMetadata on a schema with one object of each kind and the forms that used to break a
replay, run by tarnwick-run, replayed by isql-fb (or tarnwick-run for its own statements):
- procedures with TYPE OF COLUMN and TYPE OF domain parameters, user collations and a character
  set's changed default collation, a computed column reading a column declared after it and one
  reading another table's computed column, a packaged procedure sharing a standalone one's name,
  a database comment: isql-fb replays the script, isql-fb -x and the rows are equal;
- VCSFiles with descriptions and data: described generators and roles extract; each data file
  holds rows only; a view trigger's file creates it;
- sets of user options that hold each pair of options together: the call
  completes, the script replays without an error, and where nothing is left out, equal."""
import itertools
import os
import random
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import extract_acceptance as ea  # noqa: E402

check = ea.check

SCHEMA = """CREATE COLLATION UNICODE_NOCASE FOR UTF8 FROM EXTERNAL ('UNICODE') CASE INSENSITIVE;
CREATE COLLATION W_NOPAD FOR WIN1251 FROM WIN1251 NO PAD;
ALTER CHARACTER SET WIN1251 SET DEFAULT COLLATION W_NOPAD;
CREATE DOMAIN DM_TEST VARCHAR(10) COLLATE UNICODE_NOCASE;
CREATE DOMAIN D_QTY INTEGER CHECK (VALUE >= 0);
CREATE TABLE T (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(20), C DM_TEST, W VARCHAR(5) CHARACTER SET WIN1251);
CREATE TABLE T2 (ID INTEGER NOT NULL PRIMARY KEY, D INTEGER);
ALTER TABLE T2 ADD C2 COMPUTED BY (D + 1);
ALTER TABLE T2 ALTER C2 POSITION 2;
CREATE TABLE A_T3 (ID INTEGER NOT NULL PRIMARY KEY, T_ID INTEGER REFERENCES T, Y COMPUTED BY ((SELECT MAX(C2) FROM T2)));
CREATE VIEW V AS SELECT A, B FROM T;
CREATE GENERATOR G1;
SET GENERATOR G1 TO 7;
CREATE EXCEPTION E1 'it''s wrong';
CREATE ROLE R1;
COMMENT ON DATABASE IS 'the test database';
COMMENT ON GENERATOR G1 IS 'counts';
COMMENT ON ROLE R1 IS 'readers';
COMMENT ON TABLE T IS 'main';
COMMENT ON COLUMN T.B IS 'name';
SET TERM ^ ;
CREATE PROCEDURE P_SEL (X TYPE OF COLUMN T.A, Y TYPE OF DM_TEST = 'y') RETURNS (B TYPE OF COLUMN T.B, Q D_QTY)
AS BEGIN FOR SELECT B, 1 FROM T WHERE A = :X INTO :B, :Q DO SUSPEND; END^
CREATE PROCEDURE P_TWIN AS BEGIN EXIT; END^
CREATE TRIGGER T_BI FOR T ACTIVE BEFORE INSERT POSITION 0 AS BEGIN NEW.B = COALESCE(NEW.B, 'none'); END^
CREATE TRIGGER V_BI FOR V ACTIVE BEFORE INSERT POSITION 0 AS BEGIN INSERT INTO T (A, B) VALUES (NEW.A, NEW.B); END^
SET TERM ; ^
COMMENT ON PROCEDURE P_SEL IS 'selects';
COMMENT ON PARAMETER P_SEL.X IS 'key';
GRANT SELECT ON T TO ROLE R1;
GRANT EXECUTE ON PROCEDURE P_SEL TO USER ALICE;
INSERT INTO T VALUES (1, 'one', 'Abc', 'w');
INSERT INTO T VALUES (2, NULL, 'x', NULL);
INSERT INTO T2 (ID, D) VALUES (1, 41);
INSERT INTO A_T3 (ID, T_ID) VALUES (1, 1);
COMMIT;
"""
# Packages are named in the script as not extracted: the copy gets them by hand.
PACKAGE = """SET TERM ^ ;
CREATE PACKAGE PK AS BEGIN PROCEDURE P_TWIN RETURNS (P_TWIN INTEGER); END^
CREATE PACKAGE BODY PK AS BEGIN PROCEDURE P_TWIN RETURNS (P_TWIN INTEGER) AS BEGIN P_TWIN = 1; SUSPEND; END END^
SET TERM ; ^
COMMIT;
"""

DATA = "DataTables=T,T2,A_T3"
FULL = f"ExtractDescriptions;UseComment;ExtractPrivileges;SetGenerators;{DATA}"


def make_source(folder):
    src = os.path.join(folder, "src.fdb")
    ea.create_db(src, "UTF8")
    ea.isql(src, SCHEMA + PACKAGE, "UTF8")
    return src


def replay(runner, folder, script, name, own_statements):
    """A fresh database with the script run into it (and the packages); the errors of the run."""
    copy = os.path.join(folder, name + ".fdb")
    ea.create_db(copy, "UTF8")
    if own_statements:
        code, out, errors = ea.replay_tarnwick(runner, copy, script, "UTF8")
        problems = errors or ([out[-1500:]] if code != 0 else [])
    else:
        p = ea.isql(copy, "", "UTF8", extra=["-i", script], allow_errors=True)
        problems = [p.stderr.strip()] if p.returncode != 0 or p.stderr.strip() else []
    ea.isql(copy, PACKAGE, "UTF8")
    return copy, problems


def full_script(runner, folder, src):
    script = os.path.join(folder, "full.sql")
    ea.extract(runner, folder, src, "UTF8", script, FULL, "UTF8")
    with open(script, encoding="utf-8", newline="") as f:
        text = f.read()
    copy, problems = replay(runner, folder, script, "full", False)
    check("full: isql-fb replays the script without an error", not problems, problems)
    ea.same_database("full", src, copy, "UTF8", with_lobs=True)
    stub = text[text.find("CREATE PROCEDURE P_SEL"):]
    check("TYPE OF COLUMN parameters: the stub before the tables has the column types, the real head keeps them",
          stub.startswith("CREATE PROCEDURE P_SEL (\r\n    X INTEGER,\r\n    Y TYPE OF DM_TEST = 'y')\r\n"
                          "RETURNS (\r\n    B VARCHAR(20),") and
          "ALTER PROCEDURE P_SEL (\r\n    X TYPE OF COLUMN T.A," in text
          and text.find("CREATE PROCEDURE P_SEL") < text.find("CREATE TABLE T "), stub[:300])
    twin = text[text.find("CREATE PROCEDURE P_TWIN"):][:80]
    check("a standalone procedure keeps its own head beside a packaged twin",
          twin.startswith("CREATE PROCEDURE P_TWIN\r\nAS\r\n"), twin)
    check("the database comment is written", "COMMENT ON DATABASE IS \r\n'the test database';" in text, "")
    order = [text.find(t) for t in ("CREATE COLLATION UNICODE_NOCASE FOR UTF8 FROM EXTERNAL ('UNICODE') CASE "
                                     "INSENSITIVE", "ALTER CHARACTER SET WIN1251 SET DEFAULT COLLATION W_NOPAD;",
                                     "CREATE DOMAIN DM_TEST")]
    check("collations and a changed default collation come before the domains", -1 not in order and order == sorted(order),
          order)
    t2 = text[text.find("CREATE TABLE T2 "):][:200]
    check("a computed column reading a later column is a placeholder in its table, altered after the views",
          "C2  BIGINT COMPUTED BY (NULL)" in t2 and
          text.find("ALTER TABLE T2 ALTER C2 TYPE BIGINT COMPUTED BY (D + 1);") > text.find("CREATE VIEW V"), t2)


def vcs_files(runner, folder, src):
    out = os.path.join(folder, "vcs")
    block = os.path.join(folder, "vcs_block.sql")
    with open(block, "w") as f:
        f.write("EXECUTE UVABLOCK AS\nDECLARE S VARIANT;\nBEGIN\n"
                f"  S = uvac_CreateConnection(2, 'DBName={src};user=SYSDBA;password=masterkey;NAMES=UTF8');\n"
                f"  uvac_ExtractMetadata(S, '{out}', 'VCSFiles;ExtractDescriptions;UseComment;{DATA}', '');\nEND;\n")
    code, text, errors = ea.run(runner, [block])
    check("VCSFiles with descriptions of a generator and a role completes", code == 0 and not errors, text[-1500:])

    def read(name):
        path = os.path.join(out, name)
        return open(path, encoding="utf-8").read() if os.path.exists(path) else ""
    check("VCSFiles: the generators' file holds the generator's description",
          "CREATE GENERATOR G1;" in read("Generators.gen") and "COMMENT ON GENERATOR G1 IS" in read("Generators.gen"),
          read("Generators.gen"))
    check("VCSFiles: a role's file creates it and holds its description",
          read("R1.role").startswith("CREATE ROLE R1;") and "'readers'" in read("R1.role"), read("R1.role"))
    data = [read(n) for n in ("T.sql", "T2.sql", "A_T3.sql")]
    extra = [line for d in data for line in d.splitlines()
             if line.strip() and not line.startswith(("INSERT INTO", "COMMIT WORK", "SET BLOBFILE"))]
    check("VCSFiles: each data file holds rows only", all(data) and not extra, extra[:10])
    trigger = read("V_BI.trg")
    check("VCSFiles: a view trigger's file creates it with its body",
          trigger.startswith("CREATE TRIGGER V_BI FOR V") and "INSERT INTO T (A, B)" in trigger, trigger)
    check("VCSFiles: the collations have their file", "CREATE COLLATION UNICODE_NOCASE" in read("Collations.coll"), "")


# The options of uvac_ExtractMetadata a user turns on or off: (option text, leaves something out,
# needs tarnwick-run to replay).
OPTIONS = [
    ("ExtractDescriptions", False, True), ("UseComment", False, False), ("DescriptionsAsUpdate", False, False),
    ("ExtractPrivileges", False, False), ("OnlySelectedPrivileges", True, False), ("SetGenerators", False, False),
    ("IncludeCharset", False, False), ("SeparateComputedBy", False, False), ("DecodeDomains", False, False),
    ("UseSEQUENCE", False, False), ("UseCreateOrAlter", False, False), ("UseReinsert", False, True),
    ("TrimStrings", True, False), ("DontUseSetTerm", False, True), ("DDLOnly", False, False),
    ("SupressComments", False, False), ("ExtractBLOBs", False, False), ("ExtractIndices=0", True, False),
    ("ExtractReferences=0", True, False), ("ExtractChecks=0", True, False), ("ExtractPrimaryKeys=0", True, False),
    ("ExcludeUVA", False, False), ("ExcludeTMP", False, False), (DATA, False, False),
]


def combinations():
    """Random sets of half the options until every pair of options has been on together."""
    sets = []
    missing = set(itertools.combinations(range(len(OPTIONS)), 2))
    rng = random.Random(52)
    while missing:
        chosen = sorted(rng.sample(range(len(OPTIONS)), len(OPTIONS) // 2))
        pairs = set(itertools.combinations(chosen, 2))
        if pairs & missing:
            sets.append(chosen)
            missing -= pairs
    return sets


def option_combinations(runner, folder, src):
    # Descriptions are written as DESCRIBE without UseComment: isql-fb cannot run them.
    failures, unequal, count = [], [], 0
    reference = None
    for n, chosen in enumerate(combinations()):
        options = ";".join(OPTIONS[i][0] for i in chosen)
        lossy = any(OPTIONS[i][1] for i in chosen) or DATA not in options
        own = any(OPTIONS[i][2] for i in chosen) and "UseComment" not in options or "UseReinsert" in options \
            or "DontUseSetTerm" in options
        script = os.path.join(folder, f"combo{n}.sql")
        ea.extract(runner, folder, src, "UTF8", script, options, "UTF8")
        copy, problems = replay(runner, folder, script, f"combo{n}", own)
        count += 1
        if problems:
            failures.append(f"{options}: {problems[:3]}")
        elif not lossy:
            if reference is None:
                reference = (ea.ddl(src, "UTF8"), ea.rows(src, "UTF8", True))
            if (ea.ddl(copy, "UTF8"), ea.rows(copy, "UTF8", True)) != reference \
                    and "ExtractDescriptions" in options and "ExtractPrivileges" in options:
                unequal.append(options)
        os.remove(copy)
    check(f"option combinations: all {count} extract and replay without an error", not failures, "\n".join(failures))
    check("option combinations that keep everything replay equal", not unequal, unequal)


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="tw_extract_replay_") as folder:
        src = make_source(folder)
        full_script(runner, folder, src)
        vcs_files(runner, folder, src)
        option_combinations(runner, folder, src)
    print("FAILED" if ea.failed else "all passed")
    return 1 if ea.failed else 0


if __name__ == "__main__":
    sys.exit(main())
