#!/usr/bin/python3
"""The date-time masks of every user of the shared formatter, run by tarnwick-run on one table of
dates, times and timestamps:
- OUTPUT ... DATEFORMAT ... TIMEFORMAT with each time mask (hh:mm, h:m, mm:ss, nn, hh:mm:ss) as
  text lines, and OUTPUT AS INSERT replayed by isql-fb into a fresh database: equal values;
- SELECT ... EXPORT AS CSV and AS DBF with DateFormat, TimeFormat and DateTimeFormat options (dbfread reads
  the dBASE table);
- uvac_ExtractMetadata with DateFormat (its timestamps take "hh:mm:ss"): the script replayed by
  isql-fb into a fresh database, the values read back by isql-fb equal.
Dates of years 1, 99, 999 and 9999 go through each of them."""
import csv
import datetime
import os
import subprocess
import sys
import tempfile

import dbfread

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testdata"))
from isql_checks import ENV, Checks, create_db, isql  # noqa: E402

checks = Checks()
check = checks.check

# (id, date, time, timestamp) as (y, m, d), (h, mi, s): minutes never equal to the month.
ROWS = [
    (1, (2024, 6, 15), (9, 7, 5)),
    (2, (1992, 12, 15), (0, 0, 0)),
    (3, (2000, 1, 31), (23, 59, 58)),
    (4, (2023, 11, 2), (10, 20, 30)),
    (5, (1, 1, 1), (1, 2, 3)),         # years of fewer than four digits keep their leading zeros
    (6, (99, 3, 4), (4, 5, 6)),
    (7, (999, 7, 8), (8, 9, 10)),
    (8, (9999, 12, 31), (23, 58, 59)),
]
TIME_MASKS = {
    "hh:mm": lambda h, mi, s: f"{h:02}:{mi:02}",
    "h:m": lambda h, mi, s: f"{h}:{mi}",
    "mm:ss": lambda h, mi, s: f"{mi:02}:{s:02}",
    "nn": lambda h, mi, s: f"{mi:02}",
    "hh:mm:ss": lambda h, mi, s: f"{h:02}:{mi:02}:{s:02}",
    "HH:MM:SS": lambda h, mi, s: f"{h:02}:{mi:02}:{s:02}",
}
DATE_MASKS = {
    "dd.mm.yyyy": lambda y, m, d: f"{d:02}.{m:02}.{y:04}",
    "yyyy-mm-dd": lambda y, m, d: f"{y:04}-{m:02}-{d:02}",
    "mm/dd/yyyy": lambda y, m, d: f"{m:02}/{d:02}/{y:04}",
}






def create_tm_db(path, table=True):
    create_db(path)
    if table:
        isql(path, "CREATE TABLE TM (ID INTEGER NOT NULL PRIMARY KEY, D DATE, T TIME, TS TIMESTAMP);\nCOMMIT;\n")


def values(db):
    out = isql(db, "SET HEADING OFF;\nSELECT ID, D, T, TS FROM TM ORDER BY ID;\n")
    return [" ".join(l.split()) for l in out.splitlines() if l.strip()]


def run(runner, folder, text):
    path = os.path.join(folder, "s.sql")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    p = subprocess.run([runner, path], cwd=folder, capture_output=True, text=True, timeout=300, env=ENV)
    check("tarnwick-run " + text.splitlines()[1][:60], p.returncode == 0, p.stdout + p.stderr)
    return p


def connect(db):
    return f"CONNECT '{db}' USER 'SYSDBA' PASSWORD 'masterkey';\n"


def output_cases(runner, folder, db):
    text = connect(db)
    for i, mask in enumerate(TIME_MASKS):
        text += (f"OUTPUT '{folder}/out{i}.txt' DELIMITER ';' DATEFORMAT 'dd.mm.yyyy' TIMEFORMAT '{mask}';\n"
                 "SELECT ID, D, T, TS FROM TM ORDER BY ID;\n")
    text += (f"OUTPUT '{folder}/ins.sql' AS INSERT INTO TM DATEFORMAT 'dd.mm.yyyy' TIMEFORMAT 'hh:mm:ss';\n"
             "SELECT ID, D, T, TS FROM TM ORDER BY ID;\nOUTPUT;\n")
    run(runner, folder, text)
    for i, (mask, fmt) in enumerate(TIME_MASKS.items()):
        with open(os.path.join(folder, f"out{i}.txt"), encoding="utf-8") as f:
            lines = [l.rstrip("\r\n") for l in f if l.strip()]
        want = [f"{n};{DATE_MASKS['dd.mm.yyyy'](*d)};{fmt(*t)};{DATE_MASKS['dd.mm.yyyy'](*d)} {fmt(*t)}"
                for n, d, t in ROWS]
        check(f"OUTPUT TIMEFORMAT '{mask}'", lines == want, f"{lines} / {want}")
    copy = os.path.join(folder, "output_copy.fdb")
    create_tm_db(copy)
    isql(copy, "", extra=["-i", os.path.join(folder, "ins.sql")])
    check("OUTPUT AS INSERT replayed by isql-fb: equal values", values(copy) == values(db),
          f"{values(copy)} / {values(db)}")


def export_cases(runner, folder, db):
    text = connect(db) + "EXECUTE UVABLOCK AS\nBEGIN\n"
    for i, mask in enumerate(TIME_MASKS):
        options = f"DateFormat=dd.mm.yyyy;TimeFormat={mask};DateTimeFormat=dd.mm.yyyy {mask}"
        text += (f"  SELECT ID, D, T, TS FROM TM ORDER BY ID EXPORT AS CSV INTO '{folder}/x{i}.csv' OPTIONS '{options}';\n"
                 f"  SELECT ID, D, T, TS FROM TM ORDER BY ID EXPORT AS DBF INTO '{folder}/x{i}.dbf' OPTIONS '{options}';\n")
    run(runner, folder, text + "END;\n")
    for i, (mask, fmt) in enumerate(TIME_MASKS.items()):
        want = [[str(n), DATE_MASKS['dd.mm.yyyy'](*d), fmt(*t), f"{DATE_MASKS['dd.mm.yyyy'](*d)} {fmt(*t)}"]
                for n, d, t in ROWS]
        with open(os.path.join(folder, f"x{i}.csv"), encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f, delimiter=";"))[1:]
        check(f"export CSV TimeFormat/DateTimeFormat '{mask}'", rows == want, f"{rows} / {want}")
        want = [[str(n), datetime.date(*d), fmt(*t), f"{DATE_MASKS['dd.mm.yyyy'](*d)} {fmt(*t)}"] for n, d, t in ROWS]
        table = [[str(int(r["ID"])), r["D"], r["T"], r["TS"]] for r in dbfread.DBF(os.path.join(folder, f"x{i}.DBF"))]
        check(f"export DBF TimeFormat/DateTimeFormat '{mask}' read by dbfread", table == want, f"{table} / {want}")


def extract_cases(runner, folder, db):
    for i, mask in enumerate(DATE_MASKS):
        script = os.path.join(folder, f"ext{i}.sql")
        block = (f"EXECUTE UVABLOCK AS\nDECLARE S VARIANT;\nBEGIN\n"
                 f"  S = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey');\n"
                 f"  uvac_ExtractMetadata(S, '{script}', 'DataTables=TM;DateFormat={mask}', '');\nEND;\n")
        run(runner, folder, "\n" + block)
        with open(script, encoding="utf-8", newline="") as f:
            body = f.read()
        for _, d, t in (ROWS[1], ROWS[4]):
            stamp = f"'{DATE_MASKS[mask](*d)} {t[0]:02}:{t[1]:02}:{t[2]:02}'"
            check(f"extract DateFormat={mask}: the timestamp written {stamp}", stamp in body, body[-800:])
        copy = os.path.join(folder, f"ext_copy{i}.fdb")
        create_tm_db(copy, table=False)
        isql(copy, "", extra=["-i", script])
        check(f"extract DateFormat={mask} replayed by isql-fb: equal values", values(copy) == values(db),
              f"{values(copy)} / {values(db)}")


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="tw_masks_") as folder:
        db = os.path.join(folder, "masks.fdb")
        create_tm_db(db)
        isql(db, "".join(f"INSERT INTO TM VALUES ({n}, '{d[0]:04}-{d[1]}-{d[2]}', '{t[0]}:{t[1]}:{t[2]}', "
                         f"'{d[0]:04}-{d[1]}-{d[2]} {t[0]}:{t[1]}:{t[2]}');\n" for n, d, t in ROWS) + "COMMIT;\n")
        check("the years as stored", [v.split()[1] for v in values(db)][4:] ==
              ["0001-01-01", "0099-03-04", "0999-07-08", "9999-12-31"], values(db))
        output_cases(runner, folder, db)
        export_cases(runner, folder, db)
        extract_cases(runner, folder, db)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
