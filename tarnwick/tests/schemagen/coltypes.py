"""Column types and their values: extreme numbers and dates, 8-bit texts, blobs. Every text a value
holds is in WIN1251's repertoire, so it reads in every connection set the generator uses."""

TEXTS = ["", "a", "Привет, мир", "It''s «quoted» №1", "ёЁ ъЪ  ", "--not a comment", "/* nor this */", ";^",
         "Ђђ Її Єє", "x" * 30]


class Type:
    """kind: int, exact, float, date, time, stamp, text, bool, blob_text, blob_bin, octets."""

    def __init__(self, sql, kind, values, size=0, collate=""):
        self.sql, self.kind, self.values, self.size, self.collate = sql, kind, values, size, collate

    def value(self, i):
        return self.values[i % len(self.values)]


def text_values(n):
    out = []
    for t in TEXTS:
        raw = t.replace("''", "'")[:n]
        out.append("'" + raw.replace("'", "''") + "'")
    return out


def make_type(rnd, dialect, db_charset):
    """A random column type with its literal values."""
    choices = ["int", "small", "big", "numeric", "float", "double", "date", "time", "stamp", "char", "varchar",
               "varchar_cs", "bool", "blob_text", "blob_bin", "octets"]
    if dialect == 1:
        choices = ["int", "small", "numeric", "double", "date", "char", "varchar", "blob_text", "blob_bin"]
    k = rnd.choice(choices)
    if k == "int":
        return Type("INTEGER", "int", ["-2147483648", "2147483647", "0", "NULL"])
    if k == "small":
        return Type("SMALLINT", "int", ["-32768", "32767", "1"])
    if k == "big":
        return Type("BIGINT", "int", ["-9223372036854775808", "9223372036854775807", "-1"])
    if k == "numeric":
        if dialect == 1:
            return Type("NUMERIC(9,2)", "exact", ["-9999999.99", "9999999.99", "0.01"])
        p = rnd.choice([4, 9, 18])
        s = rnd.choice([0, 2, p // 2])
        big = "9" * (p - s) + ("." + "9" * s if s else "")
        return Type("%s(%d,%d)" % (rnd.choice(["NUMERIC", "DECIMAL"]), p, s), "exact",
                    ["-" + big, big, "0" + ("." + "0" * (s - 1) + "1" if s else "")])
    if k == "float":
        return Type("FLOAT", "float", ["3.4e38", "-1.17549435e-38", "0.5"])
    if k == "double":
        return Type("DOUBLE PRECISION", "float", ["1.7976931348623157e308", "-1e-300", "0.1"])
    if k == "date":
        if dialect == 1:
            return Type("DATE", "stamp", ["'0001-01-01 00:00:00'", "'9999-12-31 23:59:59'", "'2024-02-29'"])
        return Type("DATE", "date", ["'0001-01-01'", "'9999-12-31'", "'2024-02-29'"])
    if k == "time":
        return Type("TIME", "time", ["'00:00:00'", "'23:59:59.9999'", "'12:00:00.0001'"])
    if k == "stamp":
        return Type("TIMESTAMP", "stamp", ["'0001-01-01 00:00:00'", "'9999-12-31 23:59:59.9999'",
                                           "'2024-02-29 12:34:56.7890'"])
    if k in ("char", "varchar"):
        n = rnd.choice([1, 10, 40])
        return Type("%s(%d)" % (k.upper(), n), "text", text_values(n), n)
    if k == "varchar_cs":
        n = rnd.choice([10, 40])
        cs = rnd.choice([("WIN1251", "WIN1251_UA"), ("WIN1251", "PXW_CYRL"), ("UTF8", "UNICODE_CI"),
                         ("UTF8", "UNICODE_CI_AI"), ("UTF8", "")])
        return Type("VARCHAR(%d) CHARACTER SET %s" % (n, cs[0]), "text", text_values(n), n, cs[1])
    if k == "bool":
        return Type("BOOLEAN", "bool", ["TRUE", "FALSE", "NULL"])
    if k == "blob_text":
        long = "'" + ("Строка блоба " * 300) + "'"
        return Type(rnd.choice(["BLOB SUB_TYPE TEXT", "BLOB SUB_TYPE 1 SEGMENT SIZE 80"]), "blob_text",
                    [long, "'текст'", "''"])
    if k == "blob_bin":
        return Type("BLOB SUB_TYPE BINARY" if dialect == 3 else "BLOB SUB_TYPE 0", "blob_bin",
                    ["x'00FF10'", "x''", "x'" + "AB" * 300 + "'"])
    return Type("CHAR(4) CHARACTER SET OCTETS", "octets", ["x'00FF7F80'", "x'01020304'"])
