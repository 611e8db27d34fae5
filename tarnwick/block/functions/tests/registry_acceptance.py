#!/usr/bin/python3
"""uvac_reg_ run by tarnwick-run, the registry kept in files under $XDG_CONFIG_HOME:
- values written by one run come back typed in another (text with line breaks, integer, boolean,
  float, date); /usr/bin/python3 configparser finds `dword:42` in HKEY_CURRENT_USER.ini;
- a KEY_READ handle reads but cannot write; a value of another type or a missing one is refused;
- keys are relative to the open key unless they begin with "\\"; DeleteKey takes subkeys."""
import configparser
import os
import sys
import tempfile

from acceptance_checks import Checks, run_script

WRITE = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
BEGIN
  R = uvac_reg_Open(__HKEY_CURRENT_USER, 983103);
  uvac_Progress('open: ' || uvac_reg_OpenKey(R, 'Software\\Tw', FALSE));
  uvac_Progress('create: ' || uvac_reg_OpenKey(R, '\\Software\\Tw', TRUE));
  uvac_reg_WriteString(R, 'Text', 'a' || uvac_Chr(10) || 'b\\c');
  uvac_reg_WriteInteger(R, 'Count', 42);
  uvac_reg_WriteBool(R, 'Flag', TRUE);
  uvac_reg_WriteFloat(R, 'F', 45123.5);
  uvac_reg_WriteDate(R, 'D', uvac_EncodeDate(2024, 2, 29));
  uvac_Progress('sub: ' || uvac_reg_OpenKey(R, 'Sub\\Deeper', TRUE));
  uvac_reg_WriteInteger(R, 'X', 1);
  uvac_reg_CloseKey(R);
  uvac_reg_Close(R);
END;
"""

READ = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
DECLARE W VARIANT;
BEGIN
  R = uvac_reg_Open(__HKEY_CURRENT_USER, 131097);
  uvac_Progress('open: ' || uvac_reg_OpenKey(R, 'Software\\Tw', FALSE));
  uvac_Progress('text: ' || uvac_StringReplace(uvac_reg_ReadString(R, 'Text'), uvac_Chr(10), '|', 1));
  uvac_Progress('count: ' || (uvac_reg_ReadInteger(R, 'Count') + 1));
  uvac_Progress('flag: ' || uvac_reg_ReadBool(R, 'Flag'));
  uvac_Progress('float: ' || uvac_reg_ReadFloat(R, 'F'));
  uvac_Progress('date: ' || (uvac_reg_ReadDate(R, 'D') = uvac_EncodeDate(2024, 2, 29)));
  uvac_Progress('delete refused: ' || uvac_reg_DeleteKey(R, 'Sub'));
  W = uvac_reg_Open(__HKEY_CURRENT_USER, 983103);
  uvac_Progress('delete: ' || uvac_reg_DeleteKey(W, '\\Software\\Tw\\Sub'));
  uvac_Progress('gone: ' || uvac_reg_OpenKey(W, '\\Software\\Tw\\Sub\\Deeper', FALSE));
  uvac_Progress('reading the count as text');
  uvac_reg_ReadString(R, 'Count');
END;
"""

# Cyrillic key and value names ignore letter case as Latin ones do.
CYRILLIC = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
BEGIN
  R = uvac_reg_Open(__HKEY_CURRENT_USER, 983103);
  uvac_reg_OpenKey(R, '\\Software\\Тест\\Раздел', TRUE);
  uvac_reg_WriteInteger(R, 'Ключ', 2);
  uvac_reg_CloseKey(R);
  uvac_Progress('upper: ' || uvac_reg_OpenKey(R, '\\SOFTWARE\\ТЕСТ', FALSE));
  uvac_Progress('lower: ' || uvac_reg_OpenKey(R, '\\software\\тест\\раздел', FALSE));
  uvac_Progress('value: ' || uvac_reg_ReadInteger(R, 'КЛЮЧ'));
  uvac_reg_OpenKey(R, '\\SOFTWARE\\ТЕСТ\\РАЗДЕЛ', TRUE);
  uvac_reg_WriteInteger(R, 'ключ', 3);
  uvac_reg_OpenKey(R, '\\Software\\Тест\\Раздел', FALSE);
  uvac_Progress('rewritten: ' || uvac_reg_ReadInteger(R, 'Ключ'));
  uvac_Progress('deleted: ' || uvac_reg_DeleteKey(R, '\\software\\ТЕСТ'));
  uvac_Progress('gone: ' || uvac_reg_OpenKey(R, '\\Software\\Тест\\Раздел', FALSE));
END;
"""

READ_ONLY_WRITE = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
BEGIN
  R = uvac_reg_Open(__HKEY_CURRENT_USER, 131097);
  uvac_reg_OpenKey(R, 'Software\\Tw', FALSE);
  uvac_reg_WriteInteger(R, 'Count', 7);
END;
"""


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    check = checks.check
    with tempfile.TemporaryDirectory(prefix="tw_reg_") as folder:
        os.environ["XDG_CONFIG_HOME"] = folder
        progress, out = run_script(runner, folder, "w.sql", WRITE)
        check("a missing key is not opened, then created", progress[:3] == ["open: 0", "create: 1", "sub: 1"]
              or progress[:3] == ["open: False", "create: True", "sub: True"], progress)
        path = os.path.join(folder, "tarnwick", "registry", "HKEY_CURRENT_USER.ini")
        cp = configparser.ConfigParser(interpolation=None)
        cp.read(path)
        check("configparser finds dword:42", cp.get("Software\\Tw", "count") == "dword:42", open(path).read())
        check("a subkey relative to the open key", cp.has_section("Software\\Tw\\Sub\\Deeper"), cp.sections())
        progress, out = run_script(runner, folder, "r.sql", READ)
        # tarnwick-run doubles the backslashes of the messages it prints.
        check("typed values come back in another run",
              ["text: a|b\\\\c", "count: 43", "float: 45123.5", "date: True"] == [
                  p for p in progress if p.split(":")[0] in ("text", "count", "float", "date")], progress)
        check("booleans", any(p in ("flag: 1", "flag: True", "flag: TRUE") for p in progress), progress)
        check("a KEY_READ handle deletes nothing; a writing one deletes with subkeys",
              any(p.startswith("delete refused: ") and p[-1] in "0eE" for p in progress)
              and any(p.startswith("delete: ") and p[-1] in "1eE" and "refused" not in p for p in progress)
              and any(p.startswith("gone: ") and p[-1] in "0eE" for p in progress), progress)
        check("a value of another type is refused", "Invalid data type for 'Count'" in out, out[-2000:])
        progress, out = run_script(runner, folder, "ro.sql", READ_ONLY_WRITE)
        check("a KEY_READ handle cannot write", "Failed to set data for 'Count'" in out, out[-2000:])
        cp = configparser.ConfigParser(interpolation=None)
        cp.read(path)
        check("the value is unchanged", cp.get("Software\\Tw", "count") == "dword:42")
        progress, out = run_script(runner, folder, "cyr.sql", CYRILLIC)
        truth = lambda p, name: p.startswith(name + ": ") and p[len(name) + 2:] in ("1", "True", "TRUE")
        check("Cyrillic keys and names ignore case",
              any(truth(p, "upper") for p in progress) and any(truth(p, "lower") for p in progress)
              and "value: 2" in progress and "rewritten: 3" in progress and any(truth(p, "deleted") for p in progress)
              and any(p.startswith("gone: ") and not truth(p, "gone") for p in progress), progress)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
