# Writes the seeds of the workbook_fuzz target into testdata/fuzz/workbook_fuzz/:
#   /usr/bin/python3 make_workbook_seeds.py   (python3-xlwt, installed by hand)
import datetime, os, struct, xlwt

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'workbook_fuzz')

def rec(rid, body):
    return struct.pack('<HH', rid, len(body)) + body

# A small BIFF8 workbook: texts long enough for a CONTINUE, numbers, a date, a formula, two sheets.
book = xlwt.Workbook(encoding='utf-8')
s = book.add_sheet('Лист')
s.write(0, 0, 'Привет ' * 700)
s.write(0, 1, 'plain ' * 900)
s.write(1, 0, 3.25)
s.write(1, 1, 7)
s.write(2, 0, datetime.date(2023, 3, 15), xlwt.easyxf(num_format_str='dd.mm.yyyy'))
s.write(2, 1, xlwt.Formula('"a"&"b"'))
s.write(3, 0, True)
s.write(3, 1, 'строка\nдве')
book.add_sheet('Two').write(0, 0, 0.15, xlwt.easyxf(num_format_str='0%'))
book.save(os.path.join(out, 'biff8_small.xls'))

# A plain BIFF2 stream and a plain BIFF5 stream with a code page.
biff2 = (rec(0x0009, struct.pack('<HH', 2, 0x10)) + rec(0x0002, struct.pack('<HHBBBH', 0, 0, 0, 0, 0, 42)) +
         rec(0x0003, struct.pack('<HHBBBd', 1, 1, 0, 0, 0, 2.5)) +
         rec(0x0004, struct.pack('<HHBBBB', 2, 0, 0, 0, 0, 3) + b'abc') +
         rec(0x0005, struct.pack('<HHBBBBB', 3, 0, 0, 0, 0, 7, 1)) + rec(0x000A, b''))
open(os.path.join(out, 'biff2_plain.xls'), 'wb').write(biff2)
biff5 = (rec(0x0809, struct.pack('<HHHH', 0x0500, 0x10, 0, 0)) + rec(0x0042, struct.pack('<H', 1251)) +
         rec(0x0022, struct.pack('<H', 1)) +
         rec(0x041E, struct.pack('<HB', 164, 10) + b'dd.mm.yyyy') +
         rec(0x00E0, struct.pack('<HHHHHHHH', 0, 164, 0, 0, 0, 0, 0, 0)) +
         rec(0x0203, struct.pack('<HHHd', 0, 0, 0, 45000.0)) +
         rec(0x0204, struct.pack('<HHHH', 0, 1, 0, 4) + 'Мир\n'.encode('cp1251')) +
         rec(0x027E, struct.pack('<HHHI', 1, 0, 0, (100 << 2) | 2)) +
         rec(0x00BD, struct.pack('<HHHIHIH', 2, 0, 0, 0x3FF00000, 0, (5 << 2) | 3, 1)) +
         rec(0x0200, struct.pack('<HHHHH', 0, 3, 0, 3, 0)) + rec(0x000A, b''))
open(os.path.join(out, 'biff5_plain.xls'), 'wb').write(biff5)
