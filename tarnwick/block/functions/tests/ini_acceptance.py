#!/usr/bin/python3
"""uvac_ini_ run by tarnwick-run, judged by Python's configparser:
- a block's change to an ini file with comment lines reads back in configparser, comments kept;
- a file that did not exist is made with its one section and value; a change closed without
  uvac_ini_UpdateFile leaves the file as it was;
- ReadString of a missing name gives Default; names and sections ignore case; GetStrings gives
  CR LF lines; Close of NULL or 0 does nothing; a handle of another kind is an error."""
import configparser
import os
import sys
import tempfile

from acceptance_checks import Checks, run_script

SCRIPT = """EXECUTE UVABLOCK AS
DECLARE H VARIANT;
DECLARE N VARIANT;
DECLARE F VARIANT;
BEGIN
  H = uvac_ini_Open('{folder}/a.ini');
  uvac_Progress('read: ' || uvac_ini_ReadString(H, 'MAIN', 'NAME', 'def'));
  uvac_Progress('missing: ' || uvac_ini_ReadString(H, 'Main', 'Nope', 'def'));
  uvac_Progress('cyrillic: ' || uvac_ini_ReadString(H, 'РАЗДЕЛ', 'ключ', 'def'));
  uvac_ini_EraseSection(H, 'раздел');
  uvac_ini_WriteString(H, 'Main', 'Name', 'changed');
  uvac_ini_WriteString(H, 'New', 'Count', '42');
  uvac_ini_EraseSection(H, 'gone');
  uvac_ini_UpdateFile(H);
  uvac_Progress('strings: ' || uvac_StringReplace(uvac_ini_GetStrings(H), uvac_Chr(13) || uvac_Chr(10), '|', 1));
  uvac_ini_Close(H);
  N = uvac_ini_Open('{folder}/new.ini');
  uvac_ini_WriteString(N, 'S', 'K', 'v');
  uvac_ini_UpdateFile(N);
  uvac_ini_WriteString(N, 'S', 'K', 'not saved');
  uvac_ini_Close(N);
  uvac_ini_Close(NULL);
  uvac_ini_Close(0);
  F = uvac_fs_OpenFile('{folder}/new.ini', 0);
  uvac_ini_ReadString(F, 'S', 'K', '');
END;
"""

INI = """; a comment kept
[Main]
# another comment
Name = first
Other=x

[Раздел]
Ключ=2

[Gone]
A=1
"""


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    check = checks.check

    with tempfile.TemporaryDirectory(prefix="tw_ini_") as folder:
        with open(os.path.join(folder, "a.ini"), "w", encoding="utf-8") as f:
            f.write(INI)
        progress, out = run_script(runner, folder, "s.sql", SCRIPT.format(folder=folder))
        check("read ignores case", "read: first" in progress, progress)
        check("a missing name gives Default", "missing: def" in progress, progress)
        check("Cyrillic sections and names ignore case", "cyrillic: 2" in progress, progress)
        check("GetStrings as CR LF lines",
              "strings: ; a comment kept||[Main]|# another comment|Name=changed|Other=x||[New]|Count=42||" in progress,
              progress)
        text = open(os.path.join(folder, "a.ini"), encoding="utf-8").read()
        check("comments kept in the file", "; a comment kept" in text and "# another comment" in text, text)
        cp = configparser.ConfigParser()
        cp.read(os.path.join(folder, "a.ini"), encoding="utf-8")
        check("configparser reads the change", cp.get("Main", "name") == "changed" and cp.get("New", "count") == "42"
              and cp.get("Main", "other") == "x" and not cp.has_section("Gone"), text)
        cp = configparser.ConfigParser()
        cp.read(os.path.join(folder, "new.ini"))
        check("a new file with its one value, unsaved change dropped",
              cp.sections() == ["S"] and cp.get("S", "k") == "v", open(os.path.join(folder, "new.ini")).read())
        check("no temporary file left", sorted(os.listdir(folder)) == ["a.ini", "new.ini", "s.sql"], os.listdir(folder))
        check("a file stream handle is no ini handle", "is no handle of an open ini file" in out, out[-2000:])
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
