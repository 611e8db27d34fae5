"""Names drawn from pools: plain, reserved words quoted, Firebird 3 non-reserved words bare, Cyrillic,
mixed case, digit or "$" first, the longest Firebird 3 takes (31 bytes). Dialect 1 has no quoted
names: only plain and non-reserved words."""

RESERVED = ["ORDER", "USER", "SELECT", "VALUE", "DATE", "TIME", "WHERE", "TABLE", "ROWS", "GROUP", "ADD", "CHECK",
            "COLUMN", "FROM", "INDEX", "KEY_IS"]
# Words Firebird 3 does not reserve, written bare (they are read as names where a name may stand).
NON_RESERVED = ["TYPE", "KEY", "LENGTH", "SIZE", "OPTION", "NAME", "SOURCE", "DATA", "COMPUTED",
                "ASCENDING", "DESCENDING", "CONTAINING", "STARTING", "SEGMENT", "SUB_TYPE", "ACTION", "CASCADE",
                "TITLE", "COMMENT", "FIRST", "SKIP", "BLOCK", "LAST", "BREAK", "DOMAIN", "ENTRY_POINT"]
CYRILLIC = ["Товар", "Цена", "Склад", "Клиент", "Заказ", "Отдел", "Сумма", "Имя", "Запись", "Поле"]
MIXED = ["Order Line", "MixedCase", "lower", "Name With Blanks", "x.y", "It's"]


class Name:
    """A name as stored (raw) and as written in SQL (sql)."""

    def __init__(self, raw, quoted):
        self.raw = raw
        self.sql = '"%s"' % raw.replace('"', '""') if quoted else raw

    def __str__(self):
        return self.sql


def bare(raw):
    return Name(raw, False)


class NamePool:
    def __init__(self, rnd, dialect):
        self.rnd, self.dialect = rnd, dialect
        self.used = set()
        self.counter = 0

    def _free(self, raw):
        return raw not in self.used and raw.upper() not in self.used

    def take(self, prefix, routine=False):
        """A new name; prefix makes the plain ones (T, V, P ...). A routine is never named by a
        non-reserved word: Firebird 3 reads `STARTING(X)` as the word, not a call."""
        r = self.rnd
        for _ in range(50):
            self.counter += 1
            kind = r.choice(["plain"] * 6 + ["nonreserved"] * (0 if routine else 2) + (["reserved", "cyrillic", "mixed", "digit", "dollar",
                                                                      "long", "cased"] if self.dialect == 3 else []))
            if kind == "plain":
                n = Name("%s%d" % (prefix, self.counter), False)
            elif kind == "nonreserved":
                n = Name(r.choice(NON_RESERVED), False)
            elif kind == "reserved":
                n = Name(r.choice(RESERVED), True)
            elif kind == "cyrillic":
                n = Name("%s%d" % (r.choice(CYRILLIC), self.counter), True)
            elif kind == "mixed":
                n = Name("%s %d" % (r.choice(MIXED), self.counter), True)
            elif kind == "cased":
                # Mixed or lower case and nothing else that needs quotes.
                n = Name(r.choice(["Mixed%s%d", "lower%s%d"]) % (prefix.lower(), self.counter), True)
            elif kind == "digit":
                n = Name("%d%s" % (self.counter, prefix.lower()), True)
            elif kind == "dollar":
                n = Name("$%s%d" % (prefix, self.counter), True)
            else:
                n = Name(("%s%d_" % (prefix, self.counter) + "LONG_NAME_" * 4)[:31], False)
            if self._free(n.raw):
                self.used.add(n.raw)
                self.used.add(n.raw.upper())
                return n
        self.counter += 1
        n = Name("%s%d" % (prefix, self.counter), False)
        self.used.add(n.raw)
        return n


def colon(name):
    """A PSQL variable reference."""
    return ":" + name.sql


def lit(text):
    return "'" + text.replace("'", "''") + "'"
