#!/usr/bin/python3
"""The block's letter and character functions over UTF8, WIN1251, NONE and no-NAMES connections to a
WIN1251 database, through tarnwick-run: case (also of letters outside A to Z and of the bytes
0x80-0xBF of CP1251: Ё, ё, Ђ, ђ), case-blind replacing, length, cutting, searching, turning, codes;
a text upper-cased and stored is read back by isql-fb as the letters it should hold. The script is
in CP1251 over WIN1251, in UTF-8 elsewhere."""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from acceptance_checks import Checks  # noqa: E402

ISQL = ["isql-fb", "-q", "-u", "SYSDBA", "-p", "masterkey"]

SOURCE = """CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET WIN1251;
CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(40));
INSERT INTO T VALUES (1, 'Ёлка ёж Ђђ');
COMMIT;
"""

SCRIPT = """EXECUTE UVABLOCK AS
DECLARE V VARIANT;
DECLARE U VARIANT;
BEGIN
  SELECT NAME FROM T WHERE ID = 1 INTO :V;
  U = uvac_AnsiUpperCase(V);
  uvac_Progress('upper <' || U || '>');
  uvac_Progress('lower <' || uvac_AnsiLowerCase('ЁЛКА Ёж ЂЋ') || '>');
  uvac_Progress('replace <' || uvac_StringReplace(V, 'ЁЖ', 'Ёрш', 3) || '|' || uvac_StringReplace(V, 'ЁЖ', 'x', 1) || '>');
  uvac_Progress('length ' || uvac_Length(V) || ' ' || uvac_Length('ёЁ'));
  uvac_Progress('copy <' || uvac_Copy(V, 6, 2) || '>');
  uvac_Progress('pos ' || uvac_Pos('ёж', V));
  uvac_Progress('turn <' || uvac_StringTurn('ёжик') || '>');
  uvac_Progress('chr <' || uvac_Chr(184) || uvac_Chr(168) || uvac_Chr(65) || '>');
  uvac_Progress('ord ' || uvac_Ord('ё') || ' ' || uvac_Ord(V) || ' ' || uvac_Ord('A'));
  INSERT INTO T (ID, NAME) VALUES (2, :U);
END;
"""

WANT = [
    "upper <ЁЛКА ЁЖ ЂЂ>",
    "lower <ёлка ёж ђћ>",
    "replace <Ёлка Ёрш Ђђ|Ёлка ёж Ђђ>",
    "length 10 2",
    "copy <ёж>",
    "pos 6",
    "turn <кижё>",
    "chr <ёЁA>",
    "ord 184 168 65",
]

CONNECTIONS = [("UTF8", "UTF8"), ("WIN1251", "WIN1251"), ("NONE", "NONE"), ("nonames", "")]


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    with tempfile.TemporaryDirectory(prefix="tw_letters_") as out:
        for k, names in CONNECTIONS:
            db = "{}/{}.fdb".format(out, k)
            r = subprocess.run(ISQL + ["-ch", "UTF8"], input=SOURCE.format(db=db).encode(), capture_output=True)
            checks.check(k + ": database", r.returncode == 0 and not r.stderr, r.stderr)
            path = "{}/{}.sql".format(out, k)
            with open(path, "w", encoding="cp1251" if names == "WIN1251" else "utf-8") as f:
                f.write(SCRIPT)
            params = "db_name={};user_name=SYSDBA;password=masterkey".format(db) + (";lc_ctype=" + names if names else "")
            r = subprocess.run([runner, "-c", params, path], env=env, capture_output=True, timeout=600)
            log = r.stderr.decode("utf-8", "replace")
            got = [l[len("progress: "):] for l in log.splitlines() if l.startswith("progress: ")]
            checks.check(k + ": the functions read the texts' letters", got == WANT,
                         "\n".join("want %s, got %s" % (w, g) for w, g in zip(WANT, got + [""] * len(WANT)) if w != g)
                         or log)
            r = subprocess.run(ISQL + ["-ch", "UTF8", db], capture_output=True,
                               input=b"SET HEADING OFF;\nSELECT '<' || NAME || '>' FROM T WHERE ID = 2;\n")
            text = r.stdout.decode("utf-8", "replace")
            checks.check(k + ": the upper-cased text is stored as its letters",
                         re.findall(r"<(.*)>", text) == ["ЁЛКА ЁЖ ЂЂ"], (text, r.stderr))
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
