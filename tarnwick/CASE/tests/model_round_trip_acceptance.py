#!/usr/bin/python3
"""A database with quoted and mixed-case names, defaults, checks, a procedure with parameter
defaults and domains, and a view WITH CHECK OPTION over a view that sorts after it: model_from_db
makes its model, uvac_CreateModelScript (tarnwick-run) its script, isql-fb runs the script into a
fresh database without an error, and `isql-fb -x` of both databases is the same, statement for
statement (comments and generator values aside: a model holds neither)."""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testdata"))
from isql_checks import ENV, Checks, create_db, isql  # noqa: E402

checks = Checks()
check = checks.check

SCHEMA = """CREATE DOMAIN "My Dom" AS INTEGER DEFAULT 5 CHECK (VALUE >= 0);
CREATE DOMAIN D_NAME AS VARCHAR(20) NOT NULL;
CREATE GENERATOR "seq Lower";
CREATE GENERATOR GEN_UP;
CREATE EXCEPTION "Err Mixed" 'it''s wrong';
CREATE TABLE "Order" ("Key" INTEGER NOT NULL, "Qty" "My Dom", NAME D_NAME, "Note" VARCHAR(30) DEFAULT 'none',
  PRICE NUMERIC(10,2) DEFAULT 0 CHECK (PRICE >= 0), CONSTRAINT "pk Order" PRIMARY KEY ("Key"),
  CONSTRAINT "Qty positive" CHECK ("Qty" > 0));
CREATE TABLE "Line" (ID INTEGER NOT NULL PRIMARY KEY, "Order Key" INTEGER REFERENCES "Order" ("Key") ON DELETE CASCADE,
  AMOUNT INTEGER DEFAULT 1 NOT NULL, "Total" COMPUTED BY (AMOUNT * 2));
CREATE UNIQUE INDEX "ix Note" ON "Order" ("Note");
CREATE DESCENDING INDEX LINE_AMOUNT ON "Line" (AMOUNT);
CREATE VIEW "Z Base" ("Key", "Qty") AS SELECT "Key", "Qty" FROM "Order";
CREATE VIEW "A Checked" ("Key", "Qty") AS SELECT "Key", "Qty" FROM "Z Base" WHERE "Qty" > 10 WITH CHECK OPTION;
SET TERM ^ ;
CREATE PROCEDURE "Get Orders" ("Min Key" "My Dom" = 0, LIMIT_N INTEGER NOT NULL = 10)
RETURNS ("Key" INTEGER, Q TYPE OF "My Dom")
AS
BEGIN
  FOR SELECT "Key", "Qty" FROM "Order" WHERE "Key" >= :"Min Key" ROWS :LIMIT_N INTO :"Key", :Q DO SUSPEND;
END^
CREATE TRIGGER "Order BI" FOR "Order" ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW."Key" IS NULL) THEN NEW."Key" = GEN_ID("seq Lower", 1);
  IF (NEW."Key" < 0) THEN EXCEPTION "Err Mixed";
END^
SET TERM ; ^
COMMIT;
"""


def statements(ddl):
    """The statements of an `isql-fb -x` output, comments dropped and blanks folded, sorted."""
    ddl = re.sub(r"/\*.*?\*/", " ", ddl, flags=re.S)
    ddl = re.sub(r"^SET TERM .*$", "", ddl, flags=re.M)
    out = []
    for s in re.split(r";|\^", ddl):
        s = " ".join(s.split())
        if s and not s.upper().startswith(("SET SQL DIALECT", "COMMIT WORK", "SET AUTODDL")):
            out.append(s)
    return sorted(out)


def main():
    runner = os.path.abspath(sys.argv[1])
    model_from_db = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="tw_model_round_") as folder:
        src = os.path.join(folder, "src.fdb")
        create_db(src)
        isql(src, SCHEMA)
        model = os.path.join(folder, "src.model")
        p = subprocess.run([model_from_db, src, model], capture_output=True, text=True, env=ENV, timeout=300)
        check("model_from_db makes the model without a warning", p.returncode == 0 and not p.stderr, p.stderr)
        script = os.path.join(folder, "script.sql")
        block = os.path.join(folder, "block.sql")
        with open(block, "w") as f:
            f.write(f"EXECUTE UVABLOCK AS BEGIN uvac_CreateModelScript('{model}', '{script}', 0); END;\n")
        p = subprocess.run([runner, block], capture_output=True, text=True, env=ENV, timeout=300)
        check("uvac_CreateModelScript writes the script", p.returncode == 0 and os.path.exists(script),
              (p.stdout + p.stderr)[-2000:])
        fresh = os.path.join(folder, "fresh.fdb")
        create_db(fresh)
        r = subprocess.run(["isql-fb", "-q", "-bail", "-user", "SYSDBA", fresh, "-i", script], capture_output=True,
                           text=True, env=ENV, timeout=300)
        check("isql-fb runs the model's script without an error", r.returncode == 0 and not r.stderr.strip(),
              r.stdout + r.stderr)
        a = statements(isql(src, "", extra=["-x"]))
        b = statements(isql(fresh, "", extra=["-x"]))
        check("isql-fb -x: the fresh database equals the source", a == b,
              "\n".join("- " + s if s in a else "+ " + s for s in sorted(set(a) ^ set(b))))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
