#!/usr/bin/python3
"""uvac_CreateModelScript and the model files, as a new user would (tarnwick-run, modeltool,
isql-fb, xmllint, cmp):
- the employee model (testdata/model/employee.model) with Options 1 gives a script that isql-fb runs
  into a fresh database without an error; its `isql-fb -x` has the source's tables, keys, indices
  and domains (sorted statements; the two array columns aside);
- the model loaded and saved again is byte-identical; its XML export with names holding apostrophes
  and "]]>" passes xmllint, and export, import, export gives the same XML;
- a hook block that upper-cases statements changes every statement but no banner; an
  autoincrement block reading uvac_dbd_GetObjectProp(TBL, 'FormattedName') puts its texts in their
  sections; uvac_dbd_GetObjectProp(12345, 'Name') is NULL;
- a hook that does not parse, a truncated file, a record claiming 2 GB and a missing file each end
  the call with a clear error and leave no script (and no temporary file);
- a link to a missing object is dropped with a warning on the progress callback, and so is a view
  whose query cannot be read written last with one."""
import glob
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile

from acceptance_checks import Checks, run_script

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
MODEL = os.path.join(ROOT, "testdata", "model", "employee.model")
EMPLOYEE = "/usr/share/doc/firebird3.0-examples/examples/employee.sql.gz"
ENV = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")


def isql(*args, stdin=None):
    return subprocess.run(["/usr/bin/isql-fb", "-q", *args], input=stdin, capture_output=True, text=True,
                          env=ENV, timeout=300, encoding="latin-1")


def create_db(path):
    isql(stdin="create database '%s';\n" % path)


def doc_record(model):
    tag, length = struct.unpack_from("<HI", model, 0)
    assert tag == 10
    return model[6:6 + length]


def set_doc_text(model, tag, text):
    """The model with the document record's text record `tag` set (added before the end record)."""
    inner = doc_record(model)
    out, pos, done = b"", 0, False
    payload = text.encode("utf-8")
    while pos + 6 <= len(inner):
        t, n = struct.unpack_from("<HI", inner, pos)
        if t == 0:
            break
        if t == tag:
            out += struct.pack("<HI", tag, len(payload)) + payload
            done = True
        else:
            out += inner[pos:pos + 6 + n]
        pos += 6 + n
    if not done:
        out += struct.pack("<HI", tag, len(payload)) + payload
    out += b"\0" * 6
    return struct.pack("<HI", 10, len(out)) + out


def statements(ddl):
    """The sorted table, key, index and domain statements of an `isql -x` output, blanks folded."""
    ddl = re.sub(r"/\*.*?\*/", " ", ddl, flags=re.S)
    ddl = re.sub(r"\[\d+(:\d+)?\]", "", ddl)  # array dimensions: a model field has none
    out = []
    for s in ddl.split(";"):
        s = " ".join(s.split())
        u = s.upper()
        if u.startswith(("CREATE TABLE", "CREATE DOMAIN")) or re.match(r"CREATE (UNIQUE )?(ASC(ENDING)? |DESC(ENDING)? )?INDEX", u):
            out.append(s)
        elif u.startswith("ALTER TABLE") and re.search(r" ADD (CONSTRAINT \S+ )?(PRIMARY KEY|FOREIGN KEY|UNIQUE)", u):
            out.append(s)
    return sorted(out)


def call(runner, folder, model, script, options=1, name="call.sql"):
    text = "EXECUTE UVABLOCK AS BEGIN uvac_CreateModelScript('%s', '%s', %d); END;\n" % (model, script, options)
    return run_script(runner, folder, name, text)


def main():
    runner = sys.argv[1]
    modeltool = os.path.join(os.path.dirname(runner), "modeltool")
    c = Checks()
    with tempfile.TemporaryDirectory(prefix="tw_model_") as tmp:
        # the source database
        src = os.path.join(tmp, "employee.fdb")
        create_db(src)
        script = gzip.open(EMPLOYEE, "rt", encoding="latin-1").read()
        built = script.replace("create database 'employee.fdb'", "connect '%s'" % src, 1)
        with open(os.path.join(tmp, "build.sql"), "w", encoding="latin-1") as f:
            f.write(built)
        isql("-i", os.path.join(tmp, "build.sql"))

        # the model's script run into a fresh database
        out = os.path.join(tmp, "employee_ddl.sql")
        lines, log = call(runner, tmp, MODEL, out)
        c.check("script written", os.path.exists(out) and "after: ok" in log, log)
        fresh = os.path.join(tmp, "fresh.fdb")
        create_db(fresh)
        r = isql("-bail", fresh, "-i", out)
        c.check("isql-fb runs the script without an error", r.returncode == 0 and "Statement failed" not in r.stdout + r.stderr,
                r.stdout + r.stderr)
        a, b = statements(isql("-x", src).stdout), statements(isql("-x", fresh).stdout)
        c.check("tables, keys, indices and domains match the source", a == b and len(a) > 40,
                "\n".join(sorted(set(a) ^ set(b))))

        # load, save: the same bytes
        again = os.path.join(tmp, "again.model")
        subprocess.run([modeltool, "resave", MODEL, again], check=True)
        c.check("load and save give the same file", subprocess.run(["cmp", MODEL, again]).returncode == 0)

        # XML with awkward names: xmllint accepts it; export, import, export is stable
        x1 = os.path.join(tmp, "a.xml")
        subprocess.run([modeltool, "export", MODEL, x1], check=True)
        text = open(x1, encoding="utf-8").read()
        text = text.replace("<![CDATA[COUNTRY]]>", "<![CDATA[it's a]]]]><![CDATA[>b]]>", 1)
        text = text.replace("<![CDATA[CUSTOMER]]>", "<![CDATA[O'Neil's]]>", 1)
        with open(x1, "w", encoding="utf-8") as f:
            f.write(text)
        m2 = os.path.join(tmp, "b.model")
        subprocess.run([modeltool, "import", x1, m2], check=True)
        x2, x3 = os.path.join(tmp, "b.xml"), os.path.join(tmp, "c.xml")
        subprocess.run([modeltool, "export", m2, x2], check=True)
        c.check("names with ' and ]]> survive", "it's a]]" in open(x2, encoding="utf-8").read())
        lint = subprocess.run(["xmllint", "--noout", x2], capture_output=True, text=True)
        c.check("xmllint accepts the export", lint.returncode == 0, lint.stderr)
        subprocess.run([modeltool, "import", x2, m2], check=True)
        subprocess.run([modeltool, "export", m2, x3], check=True)
        c.check("export, import, export gives the same XML", open(x2, "rb").read() == open(x3, "rb").read())

        model = open(MODEL, "rb").read()

        # the hook changes every statement, never a banner
        hooked = os.path.join(tmp, "hook.model")
        with open(hooked, "wb") as f:
            f.write(set_doc_text(model, 35, "EXECUTE UVABLOCK (S VARCHAR(32000)) RETURNS (R VARCHAR(32000)) AS "
                                            "BEGIN R = uvac_AnsiUpperCase(S); END"))
        out2 = os.path.join(tmp, "hook.sql")
        lines, log = call(runner, tmp, hooked, out2)
        s = open(out2, encoding="utf-8").read() if os.path.exists(out2) else ""
        lower = [l for l in s.splitlines() if re.search("[a-z]", l) and not l.startswith("/*")]
        c.check("hooked statements are upper-cased", "'SOFTWARE'" in s and not lower, lower[:5] or log)
        c.check("banners are left alone", "/*" + " " * 34 + "Domains" in s and "Tables and Views" in s)

        # the autoincrement block
        auto = model.replace(b"\x37\x01\x06\x00\x00\x00EMP_NO", b"\x37\x01\x06\x00\x00\x00EMP_NO", 1)
        at = auto.find(b"\x37\x01\x06\x00\x00\x00EMP_NO")
        flag = auto.find(b"\x3c\x01\x01\x00\x00\x00\x00", at)
        auto = auto[:flag + 6] + b"\x01" + auto[flag + 7:]
        auto = set_doc_text(auto, 36, "EXECUTE UVABLOCK (DOC INTEGER, TBL INTEGER, FLD INTEGER) "
                                      "RETURNS (GEN VARCHAR(1000), TRG VARCHAR(1000)) AS BEGIN "
                                      "GEN = 'CREATE GENERATOR GEN_' || uvac_dbd_GetObjectProp(TBL, 'FormattedName') || '_' || "
                                      "uvac_dbd_GetObjectProp(FLD, 'Name') || ';'; "
                                      "TRG = '/* trigger for ' || uvac_dbd_GetObjectProp(TBL, 'FormattedName') || ' */'; "
                                      "IF (uvac_dbd_GetObjectProp(12345, 'Name') IS NULL) THEN uvac_Progress('no such object'); END")
        autofile = os.path.join(tmp, "auto.model")
        with open(autofile, "wb") as f:
            f.write(auto)
        out3 = os.path.join(tmp, "auto.sql")
        lines, log = call(runner, tmp, autofile, out3)
        s = open(out3, encoding="utf-8").read() if os.path.exists(out3) else ""
        gen = s.find("Generators for autoincrement fields")
        trg = s.find("Triggers for autoincrement fields")
        c.check("autoincrement generator in its section",
                gen > 0 and re.search(r"CREATE GENERATOR GEN_\w+_EMP_NO;", s[gen:gen + 400]) is not None, log)
        c.check("autoincrement trigger in its section", trg > gen and "/* trigger for " in s[trg:trg + 400], s[trg:trg + 400])
        c.check("uvac_dbd_GetObjectProp(12345, 'Name') is NULL", "no such object" in lines, lines)

        # failures leave no script
        bad_hook = os.path.join(tmp, "badhook.model")
        with open(bad_hook, "wb") as f:
            f.write(set_doc_text(model, 35, "EXECUTE UVABLOCK AS BEGIN this is no block END"))
        truncated = os.path.join(tmp, "truncated.model")
        with open(truncated, "wb") as f:
            f.write(model[:len(model) // 2])
        huge = os.path.join(tmp, "huge.model")
        inner = doc_record(model)
        with open(huge, "wb") as f:
            f.write(model[:6] + inner[:2] + struct.pack("<I", 0x7FFFFFF0) + inner[6:])
        cases = [("hook that does not parse", bad_hook, "does not parse"),
                 ("truncated file", truncated, "Damaged model file"),
                 ("record claiming 2 GB", huge, "claims 2147483632 bytes"),
                 ("missing file", os.path.join(tmp, "missing.model"), "Cannot open the model file")]
        for name, path, message in cases:
            target = os.path.join(tmp, "none.sql")
            lines, log = call(runner, tmp, path, target, name="fail.sql")
            c.check(name + " fails with its error", "after: failed" in log and message in log, log)
            c.check(name + " leaves no script", not os.path.exists(target) and not glob.glob(target + ".*"))

        # a link to a missing object is dropped with a warning
        dangling = bytearray(model)
        at = dangling.find(b"\xe3\x00\x04\x00\x00\x00")
        dangling[at + 6:at + 10] = struct.pack("<i", 99999)
        dfile = os.path.join(tmp, "dangling.model")
        with open(dfile, "wb") as f:
            f.write(bytes(dangling))
        lines, log = call(runner, tmp, dfile, os.path.join(tmp, "dangling.sql"))
        c.check("a dangling link is dropped with a warning", any("dropped" in l for l in lines) and "after: ok" in log, log)

        # a view whose query cannot be read comes last, with a warning
        xml = os.path.join(tmp, "view.xml")
        subprocess.run([modeltool, "export", MODEL, xml], check=True)
        text = open(xml, encoding="utf-8").read()
        text = re.sub(r"<!\[CDATA\[CREATE VIEW PHONE_LIST.*?\]\]>",
                      "<![CDATA[CREATE VIEW PHONE_LIST (A) AS SELECT A FROM EMPLOYEE WHERE (]]>", text, flags=re.S)
        with open(xml, "w", encoding="utf-8") as f:
            f.write(text)
        vfile = os.path.join(tmp, "view.model")
        subprocess.run([modeltool, "import", xml, vfile], check=True)
        lines, log = call(runner, tmp, vfile, os.path.join(tmp, "view.sql"))
        c.check("a view that cannot be read is written with a warning",
                "after: ok" in log and "progress: The SELECT of view PHONE_LIST cannot be read; it is written after "
                "the other views" in log and "WHERE (;" in open(os.path.join(tmp, "view.sql"), encoding="utf-8").read(),
                log)
    return c.finish()


if __name__ == "__main__":
    sys.exit(main())
