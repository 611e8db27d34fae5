#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets into testdata/fuzz/NAME/.

Seeds come from Firebird's example employee.sql (package firebird3.0-common-doc) and from the
project's own script and block tests. Run from the repository root:
    /usr/bin/python3 testdata/fuzz/make_seeds.py
"""
import glob
import gzip
import os
import re
import shutil
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EMPLOYEE = '/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz'


def test_scripts(pattern):
    """The script: sections of the *.test files."""
    scripts = []
    for path in sorted(glob.glob(os.path.join(ROOT, pattern))):
        text = open(path, encoding='utf-8').read()
        for part in re.findall(r'^script:\n(.*?)^expect:', text, re.S | re.M):
            scripts.append(part)
    return scripts


def blocks_of(scripts):
    """EXECUTE UVABLOCK statements: from the statement to the END that closes it."""
    blocks = []
    for script in scripts:
        for m in re.finditer(r'EXECUTE UVABLOCK.*?^END;?', script, re.S | re.M):
            blocks.append(m.group(0).rstrip(';'))
    return blocks


def employee():
    with gzip.open(EMPLOYEE, 'rt', encoding='latin-1') as f:
        return f.read()


def employee_modules(text):
    """Procedure and trigger sources of employee.sql (between SET TERM !! and the next !!)."""
    return [m.group(1).strip() for m in re.finditer(r'^(CREATE (?:PROCEDURE|TRIGGER).*?)!!', text, re.S | re.M)]


def employee_statements(text):
    return [s.strip() for s in text.split(';') if s.strip().upper().startswith(('INSERT', 'SELECT', 'UPDATE', 'DELETE'))]


def write(name, seeds):
    folder = os.path.join(ROOT, 'testdata', 'fuzz', name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i, seed in enumerate(seeds):
        data = seed if isinstance(seed, bytes) else seed.encode('utf-8')
        with open(os.path.join(folder, '%03d' % i), 'wb') as f:
            f.write(data)


def main():
    emp = employee()
    scripts = test_scripts('tarnwick/engine/tests/scripts/*.test') + test_scripts('tarnwick/block/*/tests/scripts/*.test')
    blocks = blocks_of(scripts)
    modules = employee_modules(emp)
    statements = employee_statements(emp)[:40] + [
        "SELECT * FROM T WHERE A = :A AND B = ?B AND C = '?' AND D = :\"Quoted\" -- :X",
        "EXECUTE BLOCK (P INTEGER = :P) AS DECLARE X INTEGER; BEGIN X = :P; END",
        "UPDATE T SET A = :A WHERE B = q'{:not}' AND C::INTEGER = 1 /* :Y */",
    ]

    # The script reader: the first byte picks text, file stream or protected file.
    reader = [bytes([mode]) + emp.encode('latin-1')[i * 20000:(i + 1) * 20000] for i, mode in enumerate((0, 1, 2, 0))]
    reader += [bytes([i % 3]) + s.encode('utf-8') for i, s in enumerate(scripts)]
    write('script_reader_fuzz', reader)

    # The block parser: the first byte picks UVABLOCK (0), a PSQL module (1) or EXECUTE BLOCK (2).
    parser = [b'\x00' + b.encode('utf-8') for b in blocks]
    parser += [b'\x01' + m.encode('latin-1') for m in modules]
    parser += [b'\x02' + b'EXECUTE BLOCK (A INTEGER = ?) RETURNS (B INTEGER) AS DECLARE C INTEGER; '
               b'BEGIN C = A; FOR SELECT X FROM T INTO :B DO SUSPEND; END']
    write('block_parser_fuzz', parser)

    write('block_eval_fuzz', blocks + [
        "EXECUTE UVABLOCK RETURNS (S VARCHAR(40), D TIMESTAMP) AS DECLARE A VARIANT; BEGIN "
        "A = uvac_Array('x', NULL, 'z'); FOREACH (A AS S SKIP NULLS) DO SUSPEND; D = uvac_Now(); "
        "S = D || ''; SUSPEND; TRY D = 1e300; EXCEPT S = uvac_err_Message(); SUSPEND; END END"])

    write('named_params_fuzz', statements)

    values = b''.join([
        bytes([0]) + b'\0' * 8,
        bytes([3]) + struct.pack('<q', 9007199254740993),
        bytes([4 + 9 * 4]) + struct.pack('<q', 1234567),
        bytes([5]) + struct.pack('<d', 2.5),
        bytes([6]) + "O'Bri".encode('utf-8') + b'en\0',
        bytes([7]) + struct.pack('<d', 45000.75),
    ])
    write('literal_sql_fuzz', [
        b"SELECT ? FROM RDB$DATABASE WHERE ? = NULL AND 'a?' = ? /* ? */ AND \"?\" = ?\0" + values,
        b"SET GENERATOR G TO ?\0" + values[18:27],
        b"INSERT INTO T VALUES (?, ?, ?, ?, ?, ?) -- ?\n\0" + values,
        b"UPDATE T SET A = NULL WHERE B = NULL OR NULL IS NULL OR NULL IS NOT NULL OR C <> ?\0" + values,
    ])

    write('ini_file_fuzz', [
        "[Sec]\nInt=-42\nYes=1\nReal=12.5\nWhen=15.03.2023 12:00:00\nText=Поставщики = все\n",
        "[S]\nA=$1F\nB=0x10\nC=12abc\nD= 7 \nE=\n[Секция]\nКлюч=5\n",
        "\xef\xbb\xbf; comment\r\n[Database]\r\n[View]\r\nStatusBar=0\r\nWhen=2023-02-01 23:59\r\nBig=-9223372036854775808\r\n",
    ])


if __name__ == '__main__':
    main()
