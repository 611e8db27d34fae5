# Writes biff2.xls: a plain Excel 2 record stream (no compound file) with numbers, a text and
# formulas whose results are a number, a Boolean and an error, as Excel 2.1 lays them out.
#   /usr/bin/python3 make_biff2.py   (in this folder)
import struct

def record(rid, body):
    return struct.pack('<HH', rid, len(body)) + body

ATTR = b'\x00\x00\x00'  # cell attributes: XF 0, no font or alignment bits

def number(row, col, value):
    return record(0x0003, struct.pack('<HH', row, col) + ATTR + struct.pack('<d', value))

def label(row, col, text):
    data = text.encode('cp1252')
    return record(0x0004, struct.pack('<HH', row, col) + ATTR + bytes([len(data)]) + data)

def formula(row, col, result, tokens):
    # BIFF2 FORMULA: row, column, 3 attribute bytes, 8-byte result, recalc flag, token length, tokens
    return record(0x0006, struct.pack('<HH', row, col) + ATTR + result + b'\x00' + bytes([len(tokens)]) + tokens)

def ref(row, col):  # ptgRef, BIFF2: relative row and column flags in the row word
    return b'\x44' + struct.pack('<HB', 0xC000 | row, col)

def integer(v):  # ptgInt
    return b'\x1e' + struct.pack('<H', v)

out = record(0x0009, struct.pack('<HH', 0x0002, 0x0010))         # BOF, worksheet
out += record(0x0042, struct.pack('<H', 1252))                   # CODEPAGE
out += record(0x0000, struct.pack('<HHHH', 0, 4, 0, 3))           # DIMENSIONS (BIFF2)
out += number(0, 0, 1.5)
out += label(0, 1, 'twice A1')
out += formula(0, 2, struct.pack('<d', 3.0), ref(0, 0) + integer(2) + b'\x05')
out += number(1, 0, -0.25)
out += formula(1, 2, struct.pack('<d', -0.75), ref(1, 0) + integer(3) + b'\x05')
out += formula(2, 2, b'\x01\x00\x01\x00\x00\x00\xff\xff', b'\x1d\x01')                     # TRUE
out += formula(3, 2, b'\x02\x00\x07\x00\x00\x00\xff\xff', integer(1) + integer(0) + b'\x06')  # 1/0
out += record(0x000A, b'')                                        # EOF
with open('biff2.xls', 'wb') as f:
    f.write(out)
