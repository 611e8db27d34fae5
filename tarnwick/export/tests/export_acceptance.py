#!/usr/bin/python3
"""SELECT ... EXPORT and uvac_ds_Export run by tarnwick-run on a fixture table, each file read back
by an independent reader: xlrd (BIFF 2.1), dbfread (dBASE with memo; NUMERIC(18,4), BIGINT and
DOUBLE values at full width read back exactly), csv, xmllint, and
LibreOffice for DIF, SYLK, HTML and a sheet of 65,535 rows when soffice is installed; a WIN1251
connection's Cyrillic names and texts through XLS, DOS dBASE, CSV, XML and a dataset's XLS; a
WIN1252 connection's and a UTF8 connection's Latin texts in CP1252 (CP850 for DOS)."""
import base64
import csv
import datetime
import decimal
import os
import re
import shutil
import subprocess
import sys
import tempfile

import dbfread
import xlrd

TEXT = 'Привет "q";x&<>\r\ny'
FIELDS = ["ID", "SI", "I", "B", "N", "D", "S", "DT", "TM", "TS", "BL", "M"]

SETUP = """SET SQL DIALECT 3;
SET NAMES UTF8;
CREATE DATABASE '{folder}/fx.fdb' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET UTF8;
CREATE TABLE FX (ID INTEGER, SI SMALLINT, I INTEGER, B BIGINT, N NUMERIC(18,4), D DOUBLE PRECISION,
  S VARCHAR(40), DT DATE, TM TIME, TS TIMESTAMP, BL BOOLEAN, M BLOB SUB_TYPE TEXT);
INSERT INTO FX VALUES (1, -32768, -7, 9007199254740993, 12345.6789, 3.25,
  'Привет "q";x&<>' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'y',
  '2024-02-29', '13:14:15', '2024-02-29 23:59:58.1234', TRUE, 'memo Привет');
INSERT INTO FX VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO FX VALUES (3, 5, 0, -1, -0.5, -1.5, 'plain', '1999-01-01', '00:00:00', '2000-01-01 00:00:00', FALSE, '');
CREATE TABLE BIG (ID INTEGER);
CREATE TABLE LONGTEXT (S VARCHAR(400));
INSERT INTO LONGTEXT VALUES ('{long}');
CREATE TABLE LATIN (ID INTEGER NOT NULL, S VARCHAR(20));
INSERT INTO LATIN VALUES (1, 'café Müller');
CREATE TABLE MONEY (N NUMERIC(18,2));
INSERT INTO MONEY VALUES (-92233720368547758.07);
CREATE TABLE WIDE (ID INTEGER, N NUMERIC(18,4), B BIGINT, D DOUBLE PRECISION, M NUMERIC(9,2));
INSERT INTO WIDE VALUES (1, 12345678901234.5678, -9223372036854775808, 12345678901.2345, 21474836.47);
INSERT INTO WIDE VALUES (2, -99999999999999.9999, 9223372036854775807, -1234567890.1234, -21474836.48);
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 70000) DO BEGIN INSERT INTO BIG VALUES (:I); I = I + 1; END
END^
SET TERM ; ^
COMMIT;
"""

EXPORTS = """EXECUTE UVABLOCK AS
DECLARE F VARCHAR(200);
DECLARE R INTEGER;
BEGIN
  F = '{folder}/out/fx';
  SELECT * FROM FX ORDER BY ID EXPORT AS CSV INTO F || '.csv' OPTIONS '';
  SELECT * FROM FX ORDER BY ID EXPORT AS csv INTO F || '_q.csv' OPTIONS 'OmitCaptions;QuoteStrings;Delimiter=,';
  SELECT * FROM FX ORDER BY ID EXPORT AS CSV INTO F || '_o.csv' OPTIONS 'OmitCaptions=1';
  SELECT * FROM FX ORDER BY ID EXPORT AS TXT INTO F || '.txt' OPTIONS '';
  SELECT * FROM FX ORDER BY ID EXPORT AS DIF INTO F || '.dif' OPTIONS '';
  SELECT * FROM FX ORDER BY ID EXPORT AS SYLK INTO F || '.slk' OPTIONS '';
  SELECT * FROM FX ORDER BY ID EXPORT AS HTML INTO F || '.html' OPTIONS 'ColorShema=Gray;FontFace=Verdana';
  SELECT * FROM FX ORDER BY ID EXPORT AS XLS INTO F || '.xls' OPTIONS '';
  SELECT * FROM FX ORDER BY ID EXPORT AS XML INTO F || '.xml' OPTIONS '';
  SELECT * FROM FX ORDER BY ID EXPORT AS XML INTO F || '_t.xml' OPTIONS 'Encoding=UTF-8;StringAsText;DateTimeAsText=1';
  SELECT * FROM FX ORDER BY ID EXPORT AS DBF INTO F || '_dos.dbf' OPTIONS 'ConvertToDOS';
  SELECT * FROM FX ORDER BY ID EXPORT AS DBF INTO F || '_win' OPTIONS 'DateTimeAsDate';
  SELECT * FROM WIDE ORDER BY ID EXPORT AS DBF INTO F || '_wide.dbf' OPTIONS '';
  SELECT FIRST 16383 ID FROM BIG ORDER BY ID EXPORT AS XLS INTO F || '_16k.xls' OPTIONS '';
  SELECT FIRST 65534 ID FROM BIG ORDER BY ID EXPORT AS XLS INTO F || '_64k.xls' OPTIONS '';
  SELECT * FROM LATIN EXPORT AS XLS INTO F || '_latin.xls' OPTIONS '';
  SELECT * FROM LATIN EXPORT AS DBF INTO F || '_latin.dbf' OPTIONS '';
  SELECT * FROM LATIN EXPORT AS XML INTO F || '_latin.xml' OPTIONS '';
  SELECT ID, S FROM FX X AS DATASET D;
  uvac_ds_Sort(D, 'ID DESC');
  R = uvac_ds_Export(D, 9, F || '_sorted.xls', '');
  SELECT * FROM LATIN X AS DATASET L;
  R = uvac_ds_Export(L, 6, F || '_ds_latin.xml', '');
END;
"""

FAILURES = [
    ("pdf", "SELECT * FROM FX EXPORT AS PDF INTO '{folder}/out/fx.pdf' OPTIONS '';", "fx.pdf", "PDF"),
    ("folder", "SELECT * FROM FX EXPORT AS CSV INTO '{folder}/missing/fx.csv' OPTIONS '';", None, "missing"),
    ("rows", "SELECT * FROM BIG EXPORT AS XLS INTO '{folder}/out/big.xls' OPTIONS 'OmitCaptions';", "big.xls", "65535"),
    ("caption", "SELECT FIRST 65535 ID FROM BIG ORDER BY ID EXPORT AS XLS INTO '{folder}/out/cap.xls' OPTIONS '';",
     "cap.xls", "caption row counted"),
    ("long", "SELECT * FROM LONGTEXT EXPORT AS XLS INTO '{folder}/out/long.xls' OPTIONS '';", "long.xls", "255"),
    ("money", "SELECT * FROM MONEY EXPORT AS DBF INTO '{folder}/out/money.dbf' OPTIONS '';", "money.dbf", "N(20,2)"),
    ("nods", "X = uvac_ds_Export(X, 0, '{folder}/out/x.xls', '');", "x.xls", "no dataset"),
]

failed = 0
passed = 0


def check(name, ok, detail=""):
    global failed, passed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAILED:", name, detail)


def run(runner, folder, text, options=()):
    path = os.path.join(folder, "s.sql")
    with open(path, "w", encoding="utf-8") as f:
        f.write("CONNECT '%s/fx.fdb' USER 'SYSDBA' PASSWORD 'masterkey';\n" % folder + text)
    return subprocess.run([runner, *options, path], cwd=folder, capture_output=True, text=True, timeout=300)


def check_csv(out):
    with open(os.path.join(out, "fx.csv"), newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter=";"))
    check("csv captions", rows[0] == FIELDS[:-1], rows[0])
    check("csv text exact", rows[1][6] == TEXT, rows[1])
    check("csv values", rows[1][:6] == ["1", "-32768", "-7", "9007199254740993", "12345.6789", "3.25"], rows[1])
    check("csv dates keep time", rows[1][7:] == ["2024-02-29", "13:14:15", "2024-02-29 23:59:58", "True"], rows[1])
    check("csv nulls empty", rows[2] == ["2"] + [""] * 10, rows[2])
    check("csv midnight", rows[3][9] == "2000-01-01", rows[3])
    with open(os.path.join(out, "fx_q.csv"), newline="", encoding="utf-8") as f:
        raw = f.read()
    check("csv quoted strings", '"plain"' in raw and raw.startswith("1,"), raw[:40])
    rows = list(csv.reader(raw.splitlines(True), delimiter=","))
    check("csv quoted exact", rows[0][6] == TEXT, rows[0])
    with open(os.path.join(out, "fx_o.csv"), encoding="utf-8") as f:
        check("OmitCaptions=1 is no flag", f.readline().startswith("ID;"))


def check_xls(out):
    book = xlrd.open_workbook(os.path.join(out, "fx.xls"))
    check("xls is BIFF 2.1", book.biff_version == 21, book.biff_version)
    sheet = book.sheet_by_index(0)
    check("xls captions", sheet.row_values(0) == FIELDS[:-1], sheet.row_values(0))
    row = sheet.row(1)
    check("xls text", row[6].value == TEXT, row[6].value)
    check("xls bigint as text", row[4 - 1].value == "9007199254740993" and row[3].ctype == xlrd.XL_CELL_TEXT)
    check("xls numbers", [c.value for c in row[:6] if c.ctype == xlrd.XL_CELL_NUMBER] == [1, -32768, -7, 12345.6789, 3.25])
    dt = [c for c in row[7:10]]
    check("xls date cells", all(c.ctype == xlrd.XL_CELL_DATE for c in dt), dt)
    check("xls date value", xlrd.xldate_as_datetime(dt[0].value, 0) == datetime.datetime(2024, 2, 29))
    ts = xlrd.xldate_as_datetime(dt[2].value, 0)
    check("xls timestamp keeps time", ts.replace(microsecond=0) == datetime.datetime(2024, 2, 29, 23, 59, 58), ts)
    check("xls null number empty text", sheet.cell(2, 1).ctype == xlrd.XL_CELL_TEXT and sheet.cell(2, 1).value == "")
    sorted_book = xlrd.open_workbook(os.path.join(out, "fx_sorted.xls"))
    s = sorted_book.sheet_by_index(0)
    check("uvac_ds_Export keeps the sort", s.col_values(0)[1:] == [3, 2, 1], s.col_values(0))


def check_rows_and_code_pages(out):
    """A sheet of 16,384 rows that xlrd reads, one of 65,535 rows (the caption row counted) that
    LibreOffice reads back whole, and texts of a UTF8 connection that CP1251 lacks written in the
    code page that holds them, named in the file: xlrd and dbfread read them by that mark alone."""
    sheet = xlrd.open_workbook(os.path.join(out, "fx_16k.xls")).sheet_by_index(0)
    check("xlrd reads 16,384 rows", sheet.nrows == 16384 and sheet.cell_value(16383, 0) == 16382, sheet.nrows)
    soffice = shutil.which("soffice")
    if soffice:
        conv = os.path.join(out, "lo64")
        subprocess.run([soffice, "-env:UserInstallation=file://" + os.path.join(out, "profile"), "--headless",
                        "--convert-to", "csv", "--outdir", conv, os.path.join(out, "fx_64k.xls")],
                       capture_output=True, timeout=300)
        try:
            with open(os.path.join(conv, "fx_64k.csv"), encoding="utf-8") as f:
                lines = f.read().splitlines()
        except OSError as e:
            lines = [str(e)]
        check("LibreOffice reads 65,535 rows", len(lines) == 65535 and lines[0] == "ID" and lines[-1] == "65533",
              (len(lines), lines[:2], lines[-1:]))
    else:
        print("LibreOffice is not installed: the sheet of 65,535 rows is not read back")
    book = xlrd.open_workbook(os.path.join(out, "fx_latin.xls"))
    check("UTF8 connection: xlrd reads a CP1252 text", book.sheet_by_index(0).row_values(1) == [1, "café Müller"],
          book.sheet_by_index(0).row_values(1))
    rows = [dict(r) for r in dbfread.DBF(os.path.join(out, "fx_latin.dbf"))]
    check("UTF8 connection: dbfread reads a CP1252 text", rows == [{"ID": 1, "S": "café Müller"}], rows)
    for name in ("fx_latin.xml", "fx_ds_latin.xml"):
        with open(os.path.join(out, name), encoding="utf-8") as f:
            xml = f.read()
        check(f"xml: a NOT NULL field is required ({name})", 'name="ID" fieldkind="data"' in xml and
              re.search(r'name="ID"[^>]*required="true"', xml) and re.search(r'name="S"[^>]*required="false"', xml),
              xml[:900])


def check_dbf(out):
    rows = list(dbfread.DBF(os.path.join(out, "fx_dos.dbf"), encoding="cp866"))
    r = rows[0]
    check("dbf fields", list(r.keys()) == FIELDS, list(r.keys()))
    check("dbf values", (r["ID"], r["SI"], r["I"], r["B"], r["N"], r["D"]) ==
          (1, -32768, -7, 9007199254740993, 12345.6789, 3.25), r)
    check("dbf text cp866", r["S"] == TEXT, r["S"])
    check("dbf memo", r["M"] == "memo Привет", r["M"])
    check("dbf date", r["DT"] == datetime.date(2024, 2, 29) and r["TS"] == "2024-02-29 23:59:58", r)
    check("dbf logical", r["BL"] is True and rows[1]["BL"] is None and rows[2]["BL"] is False, rows)
    check("dbf nulls", rows[1]["N"] is None and rows[1]["DT"] is None, rows[1])
    with open(os.path.join(out, "fx_dos.dbf"), "rb") as f:
        head = f.read(32)
    check("dbf header", head[0] == 0x83 and int.from_bytes(head[4:8], "little") == 3 and head[29] == 0x65, head)
    win = list(dbfread.DBF(os.path.join(out, "fx_win.DBF"), encoding="cp1251"))
    check("dbf cp1251 and DateTimeAsDate", win[0]["S"] == TEXT and win[0]["TS"] == datetime.date(2024, 2, 29), win[0])


class ExactNumbers(dbfread.FieldParser):
    """N fields as exact decimals, so a wide value is compared digit for digit."""

    def parseN(self, field, data):
        text = data.strip().decode("ascii")
        return decimal.Decimal(text) if text else None


def check_dbf_widths(out):
    path = os.path.join(out, "fx_wide.dbf")
    widths = {f.name: (f.length, f.decimal_count) for f in dbfread.DBF(path).fields}
    check("dbf number widths from the columns", widths == {"ID": (20, 0), "N": (20, 4), "B": (20, 0), "D": (20, 4),
                                                          "M": (15, 2)}, widths)
    rows = [(r["N"], r["B"], r["D"], r["M"]) for r in dbfread.DBF(path, parserclass=ExactNumbers)]
    D = decimal.Decimal
    want = [(D("12345678901234.5678"), -9223372036854775808, D("12345678901.2345"), D("21474836.47")),
            (D("-99999999999999.9999"), 9223372036854775807, D("-1234567890.1234"), D("-21474836.48"))]
    check("dbf wide numbers read back whole", rows == want, rows)


def check_xml(out):
    for name in ("fx.xml", "fx_t.xml"):
        p = subprocess.run(["xmllint", "--noout", os.path.join(out, name)], capture_output=True, text=True)
        check("xmllint " + name, p.returncode == 0, p.stderr)
    with open(os.path.join(out, "fx.xml"), encoding="utf-8", newline="") as f:
        xml = f.read()
    blocks = re.findall(r'<field name="S" size="(\d+)">\r\n<!\[CDATA\[\r\n(.*?)\r\n\]\]>', xml, re.S)
    check("xml base64", blocks and base64.b64decode(blocks[0][1]).decode("utf-8") == TEXT, blocks)
    memo = re.findall(r'<field name="M" size="\d+">\r\n<!\[CDATA\[\r\n(.*?)\r\n\]\]>', xml, re.S)
    check("xml memo", memo and base64.b64decode(memo[0]).decode("utf-8") == "memo Привет", memo)
    check("xml null", '<field name="I" size="-1"/>' in xml and 'recorddata count="3"' in xml)
    with open(os.path.join(out, "fx_t.xml"), encoding="utf-8", newline="") as f:
        t = f.read()
    check("xml value attribute", 'value="Привет &quot;q&quot;;x&amp;&lt;&gt;&#xD;&#xA;y"' in t, t[:200])


def check_text_forms(out):
    with open(os.path.join(out, "fx.dif"), encoding="utf-8", newline="") as f:
        dif = f.read()
    check("dif head", dif.startswith('TABLE\r\n0,1\r\n""\r\nVECTORS\r\n0,11\r\n""\r\nTUPLES\r\n0,4\r\n'), dif[:80])
    check("dif null number", "-1,0\r\nBOT\r\n0,2\r\nV\r\n1,0\r\n\"\"\r\n" in dif)
    with open(os.path.join(out, "fx.html"), encoding="utf-8") as f:
        html = f.read()
    check("html escapes", "Привет &quot;q&quot;;x&amp;&lt;&gt;<br>y" in html and "charset=utf-8" in html)
    check("html template and font", "background: #FFFFFF" in html and "#808080" in html and "Verdana" in html)
    with open(os.path.join(out, "fx.slk"), encoding="utf-8", newline="") as f:
        slk = f.read()
    check("sylk escapes", 'K"Привет "q";;x&<>\x1b :y"' in slk, slk)
    soffice = shutil.which("soffice")
    if not soffice:
        print("LibreOffice is not installed: DIF, SYLK and HTML not read back by it")
        return
    for name, infilter in (("fx.dif", "DIF:76"), ("fx.slk", "SYLK"), ("fx.html", "HTML (StarCalc)")):
        conv = os.path.join(out, "lo")
        subprocess.run([soffice, "-env:UserInstallation=file://" + os.path.join(out, "profile"), "--headless",
                        "--infilter=" + infilter, "--convert-to", 'csv:Text - txt - csv (StarCalc):44,34,76',
                        "--outdir", conv, os.path.join(out, name)], capture_output=True, timeout=180)
        target = os.path.join(conv, os.path.splitext(name)[0] + ".csv")
        with open(target, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
        check("LibreOffice reads " + name, any(TEXT.replace("\r\n", "\n") == c.replace("\r\n", "\n") for r in rows for c in r), rows)
        os.remove(target)


# A database read through a WIN1251 connection (lc_ctype WIN1251, the script in WIN1251): names and
# texts arrive in that code page and every writer still gets them right.
WIN1251_SETUP = """CREATE DATABASE '{folder}/w.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251;
CREATE TABLE "Клиенты" ("Имя" VARCHAR(20), N NUMERIC(15,2), M BLOB SUB_TYPE TEXT);
INSERT INTO "Клиенты" VALUES ('Иван ёЁ', 12.5, 'Заметка');
COMMIT;
"""
WIN1251_EXPORTS = """SET NAMES WIN1251;
CONNECT '{folder}/w.fdb' USER 'SYSDBA' PASSWORD 'masterkey';
EXECUTE UVABLOCK AS
DECLARE D VARIANT;
DECLARE R INTEGER;
BEGIN
  SELECT * FROM "Клиенты" EXPORT AS XLS INTO '{folder}/w/w.xls' OPTIONS '';
  SELECT * FROM "Клиенты" EXPORT AS DBF INTO '{folder}/w/w_dos.dbf' OPTIONS 'ConvertToDOS';
  SELECT * FROM "Клиенты" EXPORT AS CSV INTO '{folder}/w/w.csv' OPTIONS '';
  SELECT * FROM "Клиенты" EXPORT AS XML INTO '{folder}/w/w.xml' OPTIONS 'Encoding=windows-1251;StringAsText';
  SELECT * FROM "Клиенты" X AS DATASET D;
  R = uvac_ds_Export(D, 0, '{folder}/w/ds.xls', '');
END;
"""


def connection_exports(runner, folder, charset, setup, exports):
    """Makes a database (isql-fb), then runs the exports by tarnwick-run from a script in `charset`."""
    name = "WIN" + charset[2:] + " connection: "
    sub = "w" if charset == "cp1251" else "l"
    os.mkdir(os.path.join(folder, sub))
    p = subprocess.run(["isql-fb", "-q", "-ch", "UTF8"], input=setup.format(folder=folder), text=True,
                       capture_output=True, timeout=300, env=dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey"))
    check(name + "the database is made", p.returncode == 0 and not p.stderr, p.stderr)
    with open(os.path.join(folder, sub + "_export.sql"), "w", encoding=charset) as f:
        f.write(exports.format(folder=folder))
    p = subprocess.run([runner, sub + "_export.sql"], cwd=folder, capture_output=True, timeout=300)
    check(name + "the exports run", p.returncode == 0, (p.stdout + p.stderr).decode(charset, "replace")[-800:])


def win1251_connection(runner, folder):
    connection_exports(runner, folder, "cp1251", WIN1251_SETUP, WIN1251_EXPORTS)
    expected = [["Имя", "N"], ["Иван ёЁ", 12.5]]   # memos are left out there
    for name in ("w.xls", "ds.xls"):
        try:
            sheet = xlrd.open_workbook(os.path.join(folder, "w", name)).sheet_by_index(0)
            got = [sheet.row_values(i) for i in range(sheet.nrows)]
        except OSError as e:
            got = str(e)
        check("WIN1251 connection: " + name + " holds the Cyrillic names and texts", got == expected, got)
    try:
        got = [dict(r) for r in dbfread.DBF(os.path.join(folder, "w", "w_dos.dbf"), encoding="cp866")]
    except OSError as e:
        got = str(e)
    check("WIN1251 connection: the DOS dBASE file", got == [{"ИМЯ": "Иван ёЁ", "N": 12.5, "M": "Заметка"}], got)
    try:
        csv_text = open(os.path.join(folder, "w", "w.csv"), encoding="utf-8").read()
        xml_text = open(os.path.join(folder, "w", "w.xml"), encoding="cp1251").read()
    except (OSError, UnicodeDecodeError) as e:
        csv_text = xml_text = str(e)
    check("WIN1251 connection: CSV in UTF-8, XML in its encoding",
          csv_text.startswith("Имя;N\nИван ёЁ;12.50") and '<field name="Имя" value="Иван ёЁ"/>' in xml_text,
          csv_text[:200] + xml_text[-400:])


# A WIN1252 database over a WIN1252 connection: its texts go in CP1252, which the files name.
WIN1252_SETUP = """CREATE DATABASE '{folder}/l.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1252;
CREATE TABLE KUNDEN (NAME VARCHAR(20), N INTEGER);
INSERT INTO KUNDEN VALUES ('Jürgen Größe é', 1);
COMMIT;
"""
WIN1252_EXPORTS = """SET NAMES WIN1252;
CONNECT '{folder}/l.fdb' USER 'SYSDBA' PASSWORD 'masterkey';
EXECUTE UVABLOCK AS
BEGIN
  SELECT * FROM KUNDEN EXPORT AS XLS INTO '{folder}/l/l.xls' OPTIONS '';
  SELECT * FROM KUNDEN EXPORT AS DBF INTO '{folder}/l/l.dbf' OPTIONS '';
  SELECT * FROM KUNDEN EXPORT AS DBF INTO '{folder}/l/l_dos.dbf' OPTIONS 'ConvertToDOS';
END;
"""


def win1252_connection(runner, folder):
    connection_exports(runner, folder, "cp1252", WIN1252_SETUP, WIN1252_EXPORTS)
    try:
        sheet = xlrd.open_workbook(os.path.join(folder, "l", "l.xls")).sheet_by_index(0)
        got = [sheet.row_values(i) for i in range(sheet.nrows)]
    except OSError as e:
        got = str(e)
    check("WIN1252 connection: xlrd reads the text", got == [["NAME", "N"], ["Jürgen Größe é", 1]], got)
    for name, byte in (("l.dbf", 0x03), ("l_dos.dbf", 0x02)):
        try:
            got = [dict(r) for r in dbfread.DBF(os.path.join(folder, "l", name))]
            with open(os.path.join(folder, "l", name), "rb") as f:
                mark = f.read(32)[29]
        except OSError as e:
            got, mark = str(e), None
        check("WIN1252 connection: dbfread reads " + name, got == [{"NAME": "Jürgen Größe é", "N": 1}] and mark == byte,
              (got, mark))


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="tw_export_") as folder:
        out = os.path.join(folder, "out")
        os.mkdir(out)
        with open(os.path.join(folder, "setup.sql"), "w", encoding="utf-8") as f:
            f.write(SETUP.format(folder=folder, long="x" * 300))
        p = subprocess.run([runner, "setup.sql"], cwd=folder, capture_output=True, text=True, timeout=300)
        if p.returncode != 0:
            print(p.stdout, p.stderr)
            sys.exit(1)
        p = run(runner, folder, EXPORTS.format(folder=folder))
        check("exports run", p.returncode == 0, p.stdout + p.stderr)
        check_csv(out)
        check_xls(out)
        check_dbf(out)
        check_dbf_widths(out)
        check_rows_and_code_pages(out)
        check_xml(out)
        check_text_forms(out)
        win1251_connection(runner, folder)
        win1252_connection(runner, folder)
        # Each failing export in a block of its own, in one run that goes on after errors (-E 2).
        script = "".join("EXECUTE UVABLOCK AS DECLARE X INTEGER; BEGIN X = 1; %s END;\n" % statement.format(folder=folder)
                         for _, statement, _, _ in FAILURES)
        p = run(runner, folder, script, ["-E", "2"])
        messages = p.stdout + p.stderr
        names = os.listdir(out)
        for name, _, leftover, word in FAILURES:
            check("fails: " + name, p.returncode != 0 and word in messages, messages[-600:])
            check("nothing left: " + name, leftover is None or leftover not in names, names)
        check("no temporary left", not any(".tmp-" in n for n in names), names)
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
