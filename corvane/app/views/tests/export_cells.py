"""Prints the rows of an exported list as JSON (a list of rows, each a list of
cell texts), read by an independent reader: csv for CSV, xlrd for XLS (numbers
as numbers), html.parser for HTML (and for what LibreOffice made of an RTF)."""
import csv
import html.parser
import json
import sys


def read_csv(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return [row for row in csv.reader(f)]


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    rows = []
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            row.append(cell.value if cell.ctype == xlrd.XL_CELL_NUMBER else str(cell.value))
        rows.append(row)
    return {"sheet": sheet.name, "rows": rows}


class Cells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(" ".join(self.cell.split()))
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def read_html(path):
    p = Cells()
    with open(path, encoding=sys.argv[3] if len(sys.argv) > 3 else "utf-8", errors="replace") as f:
        p.feed(f.read())
    return [r for r in p.rows if r]


kind, path = sys.argv[1], sys.argv[2]
out = {"csv": read_csv, "xls": read_xls, "html": read_html}[kind](path)
print(json.dumps(out, ensure_ascii=False))
