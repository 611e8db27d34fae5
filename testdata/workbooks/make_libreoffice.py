# Writes the flat ODS sources of the LibreOffice workbook fixtures and converts them:
#   /usr/bin/python3 make_libreoffice.py   (needs soffice from libreoffice-calc-nogui and ssconvert
#   from gnumeric, both installed by hand). LibreOffice 7.4 no longer writes "MS Excel 95", so the
#   BIFF5 files are Gnumeric's "excel_biff7" copies of LibreOffice's .ods files, written under a
#   ru_RU.CP1251 locale (made with localedef here) so that Gnumeric's CODEPAGE is 1251.
# Gives biff8.xls and biff5.xls (1900 date system) and biff8_1904.xls and biff5_1904.xls.
import os, subprocess, tempfile
from xml.sax.saxutils import escape

def cell_text(t):
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % escape(t)

def cell_num(v):
    return '<table:table-cell office:value-type="float" office:value="%r"/>' % v

def cell_date(d):
    return '<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="%s"/>' % d

def cell_formula(f):
    return '<table:table-cell table:formula="of:%s"/>' % escape(f, {'"': '&quot;'})

EMPTY = '<table:table-cell/>'

def row(cells):
    return '<table:table-row>%s</table:table-row>' % ''.join(cells)

cyr = 'Съешь же ещё этих мягких французских булок, да выпей чаю. '
lat = 'The quick brown fox jumps over the lazy dog. '

def sheet1():
    rows = []
    rows.append(row([cell_text('Номер'), cell_text('Название'), cell_text('Автор'), cell_text('Цена'),
                     cell_text('Дата'), cell_text('Формула')]))
    for i in range(1, 301):
        title = (cyr if i % 2 else lat) * (1 + i % 3) + str(i)
        cells = [cell_num(i), cell_text(title), EMPTY if i % 7 == 0 else cell_text('Автор %d' % i),
                 cell_num(i * 1.25 + 0.1), cell_date('20%02d-%02d-%02dT%02d:30:00' % (i % 30, 1 + i % 12, 1 + i % 28, i % 24)),
                 cell_formula('[.B%d]&"-"&[.A%d]' % (i + 1, i + 1)) if i % 5 else EMPTY]
        rows.append(row(cells))
    rows.append(row([cell_text('Длинный ' + cyr * 90)]))
    rows.append(row([cell_text('Long ' + lat * 200)]))
    rows.append(row([cell_text('Mixed ' + lat * 60 + cyr * 60)]))
    rows.append(row([cell_num(-12345.678), cell_num(1e300), cell_num(0.1), EMPTY, cell_date('1900-03-01')]))
    rows.append(row([cell_text('строка 1\nстрока 2'), cell_formula('1/0'), cell_formula('TRUE()'), cell_formula('2+3')]))
    return ''.join(rows)

def sheet2():
    return row([EMPTY, EMPTY, cell_text('Второй лист')]) + row([cell_num(42)])

def fods(null_date):
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:date-style style:name="N1"><number:day number:style="long"/><number:text>.</number:text>
  <number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/>
  <number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text>
  <number:minutes number:style="long"/></number:date-style>
 <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:calculation-settings><table:null-date table:date-value="{null_date}"/></table:calculation-settings>
<table:table table:name="Заказ">{sheet1()}</table:table>
<table:table table:name="Second">{sheet2()}</table:table>
</office:spreadsheet></office:body></office:document>
'''

here = os.path.dirname(os.path.abspath(__file__))
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run(['localedef', '-i', 'ru_RU', '-f', 'CP1251', os.path.join(tmp, 'ru_RU.CP1251')], check=True)
    env = dict(os.environ, LOCPATH=tmp, LC_ALL='ru_RU.CP1251')
    for suffix, null_date in (('', '1899-12-30'), ('_1904', '1904-01-01')):
        src = os.path.join(tmp, 'book%s.fods' % suffix)
        with open(src, 'w', encoding='utf-8') as f:
            f.write(fods(null_date))
        for target in ('xls:MS Excel 97', 'ods'):
            subprocess.run(['soffice', '-env:UserInstallation=file://' + tmp + '/profile', '--headless',
                            '--convert-to', target, '--outdir', tmp, src], check=True, stdout=subprocess.DEVNULL)
        os.replace(os.path.join(tmp, 'book%s.xls' % suffix), os.path.join(here, 'biff8%s.xls' % suffix))
        subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:excel_biff7', os.path.join(tmp, 'book%s.ods' % suffix),
                        os.path.join(here, 'biff5%s.xls' % suffix)], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
