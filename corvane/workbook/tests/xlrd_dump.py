# Prints a workbook's cells as wbdump does (sheet,row,column,type,value), read by xlrd:
#   /usr/bin/python3 xlrd_dump.py FILE.xls
# Dates are days since 1899-12-30 in either date system, texts have line feeds as CR LF
# (as the reader gives them), blank cells are left out.
import sys, xlrd

def number(v):
    return '%.17g' % v

def escape(s):
    return s.replace('\\', '\\\\').replace('\r', '\\r').replace('\n', '\\n').replace('\t', '\\t')

book = xlrd.open_workbook(sys.argv[1])
out = sys.stdout
for si in range(book.nsheets):
    sheet = book.sheet_by_index(si)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            t, v = cell.ctype, cell.value
            if t == xlrd.XL_CELL_TEXT:
                line = ('string', escape(v.replace('\n', '\r\n')))
            elif t == xlrd.XL_CELL_NUMBER:
                line = ('decimal', number(v))
            elif t == xlrd.XL_CELL_DATE:
                line = ('datetime', number(v + (1462 if book.datemode == 1 else 0)))
            elif t == xlrd.XL_CELL_BOOLEAN:
                line = ('boolean', 'true' if v else 'false')
            elif t == xlrd.XL_CELL_ERROR:
                line = ('unknown', xlrd.error_text_from_code.get(v, 'Unknown error code %d' % v))
            else:
                continue
            out.write('%d,%d,%d,%s,%s\n' % (si, r, c, line[0], line[1]))
