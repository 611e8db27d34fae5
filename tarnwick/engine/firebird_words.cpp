/*
 * Answers whether a word is a keyword or must be quoted on a given InterBase or Firebird version,
 * from constant word tables. A query by server takes two routes and succeeds on either: the
 * grammar table filtered by InVersion, or the per-version set that FurtherWords keeps. The
 * reserved-word queries without a server skip both and look only at the two Firebird reserved
 * lists. The reserved-word queries upper-case their argument first, while IsFirebirdKeyword
 * compares it as given.
 */
#include "tarnwick/engine/firebird_words.h"

#include <algorithm>
#include <initializer_list>
#include <set>

#include "tarnwick/engine/text_routines.h"

namespace tarnwick {

namespace {

// A leading "=" is a mark and not part of the word, so code that compares entries must strip it
// first. A word added here counts as a keyword on every server until InVersion gets a rule for it.
constexpr std::string_view kKeywords[] = {
    "AT", "NATIONAL", "NCHAR", "PAGE_SIZE", "CHECK_POINT_LENGTH", "COLUMN", "CONDITIONAL", "CACHE",
    "CURSOR", "VARYING", "RELEASE", "FILTER", "AUTO", "DATABASE", "USER", "PASSWORD", "CREATE", "ALTER",
    "PRIMARY", "FOREIGN", "KEY", "TABLE", "NOT", "NULL", "DEFAULT", "INTEGER", "=INT", "FLOAT", "DOUBLE",
    "PRECISION", "SMALLINT", "CHAR", "=CHARACTER", "CSTRING", "VARCHAR", "DATE", "REAL", "TIME",
    "TIMESTAMP", "DECIMAL", "=DEC", "NUMERIC", "BLOB", "SUB_TYPE", "SEGMENT", "SET", "NAMES", "SIZE",
    "COLLATE", "UNIQUE", "ADD", "DROP", "CONSTRAINT", "DECLARE", "EXTERNAL", "FUNCTION", "RETURNS",
    "ENTRY_POINT", "MODULE_NAME", "INDEX", "ASC", "=ASCENDING", "DESC", "=DESCENDING", "ON", "GENERATOR",
    "TO", "EXCEPTION", "COMMIT", "WORK", "GLOBAL", "PROCEDURE", "TRIGGER", "REFERENCES", "DOMAIN", "AS",
    "BY", "VALUE", "FREE_IT", "INSERT", "UPDATE", "DELETE", "NO", "ACTION", "CASCADE", "VIEW", "CHECK",
    "GRANT", "FOR", "BEFORE", "AFTER", "POSITION", "ACTIVE", "INACTIVE", "ROLE", "COMPUTED", "DESCRIBE",
    "PARAMETER", "DESCRIPTOR", "OR", "AND", "SELECT", "ALL", "PRIVILEGES", "WITH", "ADMIN", "OPTION",
    "REVOKE", "EXECUTE", "FILE", "BIGINT", "BOOLEAN", "PERCENT", "USING", "VARIABLE", "BEGIN", "END",
    "IF", "WHILE", "WHEN", "EXIT", "POST_EVENT", "SUSPEND", "GEN_ID", "AVG", "CAST", "COUNT", "MAX",
    "MIN", "SUM", "UPPER", "THEN", "ELSE", "IS", "IN", "CURRENT_TIME", "CURRENT_DATE",
    "CURRENT_TIMESTAMP", "GDSCODE", "SQLCODE", "GROUP", "ORDER", "ANY", "DO", "INTO", "FROM", "DISTINCT",
    "INNER", "OUTER", "LEFT", "RIGHT", "FULL", "JOIN", "WHERE", "HAVING", "UNION", "LIKE", "PLAN", "OF",
    "RDB$DB_KEY", "EXISTS", "BETWEEN", "EXTRACT", "STARTING", "STARTS", "VALUES", "RETURNING_VALUES",
    "SORT", "MERGE", "NATURAL", "CASE", "TEMPORARY", "TIES", "ROWS", "SOME", "PRESERVE", "RECREATE",
    "SINGULAR", "SAVEPOINT", "TYPE", "CURRENT", "CONTAINING", "ESCAPE", "STATISTICS", "OPEN", "CLOSE",
    "CROSS", "YEAR", "YEARDAY", "FETCH", "_<charset>", "SIMILAR"};

using V = FirebirdServer;

// The versions (other than InterBase 7.5, where every word counts) in which a
// word of the table is a keyword.
bool InVersion(std::string_view w, V v) {
    // Firebird 3 is judged as 2.5 apart from these words, which must be settled before v is
    // replaced. Otherwise BOOLEAN would reach the rule that grants it to InterBase 7 alone, and
    // TYPE would pass as one of the sql6 words.
    if (v == V::Firebird3) {
        if (w == "BOOLEAN") return true;
        // Words Firebird 3 no longer reserves: a column of that name is written bare.
        if (w == "TYPE" || w == "PRESERVE" || w == "YEARDAY") return false;
        v = V::Firebird25;
    }
    auto in = [v](std::initializer_list<V> l) { return std::find(l.begin(), l.end(), v) != l.end(); };
    auto is = [w](std::initializer_list<std::string_view> l) {
        return std::find(l.begin(), l.end(), w) != l.end();
    };
    // A named initializer list keeps its array alive as long as the variable, so the rules below
    // can search it. Yaffil1 is not in it; rules that also hold there test for it separately.
    const auto sql6 = {V::InterBase6, V::InterBase7, V::Firebird1, V::Firebird15, V::Firebird20,
                       V::Firebird21, V::Firebird25};
    const auto fb2 = {V::Firebird20, V::Firebird21, V::Firebird25};
    if (is({"COLUMN", "CURRENT_TIME", "CURRENT_DATE", "CURRENT_TIMESTAMP", "EXTRACT", "TYPE"})) return in(sql6);
    if (is({"TIME", "TIMESTAMP", "YEAR", "YEARDAY"})) return in(sql6) || v == V::Yaffil1;
    if (w == "ADMIN") return v != V::InterBase4;
    if (is({"FREE_IT", "ACTION", "CASCADE", "ROLE"}))
        return in({V::InterBase5, V::InterBase6, V::InterBase7, V::Firebird1, V::Firebird15, V::Yaffil1});
    if (is({"CHECK_POINT_LENGTH", "CACHE"}))
        return in({V::InterBase4, V::InterBase5, V::InterBase6, V::InterBase7, V::Firebird1,
                   V::Firebird15, V::Yaffil1});
    if (is({"GLOBAL", "BOOLEAN", "PERCENT", "TEMPORARY", "TIES"})) return v == V::InterBase7;
    if (is({"RELEASE", "SAVEPOINT"})) return v == V::InterBase7 || v == V::Firebird15 || in(fb2);
    if (w == "CASE") return v == V::InterBase7 || v == V::Firebird15 || in(fb2) || v == V::Yaffil1;
    if (w == "PRESERVE") return v == V::InterBase7 || in(fb2);
    if (w == "ROWS") return v == V::InterBase6 || v == V::InterBase7 || in(fb2);
    if (w == "RECREATE") return v == V::Firebird1 || v == V::Firebird15 || in(fb2);
    if (w == "BIGINT") return v == V::Firebird15 || in(fb2);
    if (is({"USING", "OPEN", "CLOSE", "CROSS", "FETCH"})) return in(fb2);
    // IsFirebirdKeyword answers for InterBase 7.5 before it calls here, so these two are grammar
    // keywords on that server alone. DESCRIPTOR is still reserved on Firebird 1, through its set
    // in FurtherWords.
    if (is({"DESCRIBE", "DESCRIPTOR"})) return false;
    // Words without a rule of their own, synonyms such as INT included, count on every server.
    return true;
}

// The reserved words of Firebird 2.5 as the server lists them.
constexpr std::string_view kFirebird25Reserved[] = {
    "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT", "BIT_LENGTH",
    "BLOB", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH", "CHECK",
    "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "COUNT", "CREATE", "CROSS", "CURRENT",
    "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT",
    "DELETE", "DELETING", "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE", "EXECUTE",
    "EXISTS", "EXTERNAL", "EXTRACT", "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION",
    "GDSCODE", "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT",
    "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX",
    "MAXIMUM_SEGMENT", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL",
    "NUMERIC", "OCTET_LENGTH", "OF", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "PARAMETER", "PLAN",
    "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY", "REAL", "RECORD_VERSION",
    "RECREATE", "RECURSIVE", "REFERENCES", "RELEASE", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT",
    "ROLLBACK", "ROW_COUNT", "ROWS", "SAVEPOINT", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT",
    "SOME", "SQLCODE", "SQLSTATE", "START", "SUM", "TABLE", "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING",
    "TRIGGER", "TRIM", "UNION", "UNIQUE", "UPDATE", "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES",
    "VARCHAR", "VARIABLE", "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR"};

// Firebird 3 reserves 2.5's words and these.
constexpr std::string_view kFirebird3More[] = {
    "BOOLEAN", "CORR", "COVAR_POP", "COVAR_SAMP", "DETERMINISTIC", "FALSE", "OFFSET", "OVER",
    "RDB$RECORD_VERSION", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE",
    "REGR_SXX", "REGR_SXY", "REGR_SYY", "RETURN", "ROW", "SCROLL", "STDDEV_POP", "STDDEV_SAMP", "TRUE", "UNKNOWN",
    "VAR_POP", "VAR_SAMP"};

using WordSet = std::set<std::string, std::less<>>;

// The base set comes in by value, so each version extends a copy and the older set stays as it
// was.
WordSet Join(WordSet a, std::initializer_list<const char*> more) {
    for (const char* w : more) a.insert(w);
    return a;
}

// Most sets grow from an older one, so a word added to ib4 reaches all the later versions unless
// fb2 erases it. The statics must keep this order, because an initializer reads sets declared
// above it. They are built once, on the first call, and the returned reference stays valid until
// the program ends.
const WordSet& FurtherWords(V v) {
    static const WordSet none;
    static const WordSet ib4 = {"BASE_NAME", "DEBUG", "INPUT_TYPE", "ISOLATION", "LENGTH", "LEVEL",
                                "LOG_BUFFER_SIZE", "LOGFILE", "LONG", "MANUAL", "MAXIMUM_SEGMENT", "MESSAGE",
                                "NUM_LOG_BUFFERS", "ONLY", "OUTPUT_TYPE", "OVERFLOW", "PAGE", "PAGES",
                                "PROTECTED", "RAW_PARTITIONS", "READ", "RECORD_VERSION", "RESERV", "RESERVING",
                                "RETAIN", "ROLLBACK", "SCHEMA", "SHADOW", "SHARED", "SNAPSHOT", "STABILITY",
                                "STARTS", "TRANSACTION", "WAIT", "WRITE"};
    static const WordSet ib5 = Join(ib4, {"RESTRICT"});
    static const WordSet ib6 = Join(ib5, {"DAY", "HOUR", "MINUTE", "MONTH", "SECOND", "WEEKDAY", "YEAR", "YEARDAY"});
    static const WordSet ib7 = Join(ib6, {"COALESCE", "FALSE", "NULLIF", "TRUE", "UNKNOWN"});
    static const WordSet fb1 = Join(ib6, {"BREAK", "CURRENT_ROLE", "CURRENT_USER", "DESCRIPTOR", "FIRST",
                                          "RECREATE", "SKIP", "SUBSTRING"});
    // Starts from ib6 and not from fb1, so BREAK, DESCRIPTOR, FIRST, SKIP and SUBSTRING do not
    // carry over to 1.5 and later.
    static const WordSet fb15 = Join(ib6, {"BIGINT", "CASE", "CURRENT_CONNECTION", "CURRENT_ROLE",
                                           "CURRENT_TRANSACTION", "CURRENT_USER", "RECREATE", "RELEASE",
                                           "ROW_COUNT", "SAVEPOINT"});
    static const WordSet fb2 = [] {
        WordSet s = Join(fb15, {"BIT_LENGTH", "BOTH", "CHARACTER_LENGTH", "CHAR_LENGTH", "CLOSE", "CROSS",
                                "FETCH", "LEADING", "LOWER", "OCTET_LENGTH", "OPEN", "ROWS", "TRAILING",
                                "TRIM", "USING"});
        // Without erasing YEARDAY, Firebird 3 would still reserve it by way of fb15, although
        // InVersion denies it there. MAXIMUM_SEGMENT stays away only for 2.0 and 2.1:
        // kFirebird25Reserved puts it back for 2.5 and 3.
        for (const char* w : {"BASE_NAME", "LOGFILE", "LOG_BUFFER_SIZE", "MAXIMUM_SEGMENT", "NUM_LOG_BUFFERS",
                              "RAW_PARTITIONS", "RESTRICT", "WEEKDAY", "YEARDAY"})
            s.erase(w);
        return s;
    }();
    // Firebird 2.5 and 3: the words the server lists as reserved join the older ones.
    static const WordSet fb25 = [] {
        WordSet r = fb2;
        r.insert(std::begin(kFirebird25Reserved), std::end(kFirebird25Reserved));
        return r;
    }();
    static const WordSet fb3 = [] {
        WordSet r = fb25;
        r.insert(std::begin(kFirebird3More), std::end(kFirebird3More));
        return r;
    }();
    switch (v) {
        case V::InterBase4: return ib4;
        case V::InterBase5: return ib5;
        case V::InterBase6: return ib6;
        case V::InterBase7: return ib7;
        case V::Firebird1: return fb1;
        case V::Firebird15: return fb15;
        case V::Firebird20: case V::Firebird21: return fb2;
        case V::Firebird25: return fb25;
        case V::Firebird3: return fb3;
        // Yaffil1 and InterBase75 end here, so for them the grammar table alone decides.
        default: return none;
    }
}

bool InList(std::span<const std::string_view> list, std::string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// Compares without the synonym mark: INT matches the entry "=INT", while a query for "=INT" itself
// finds nothing.
bool PlainGrammarWord(std::string_view w) {
    for (std::string_view k : kKeywords) {
        if (k.front() == '=') k.remove_prefix(1);
        if (k == w) return true;
    }
    return false;
}

}  // namespace

std::span<const std::string_view> FirebirdGrammarWords() { return kKeywords; }

bool IsFirebirdKeyword(std::string_view upperWord, FirebirdServer server) {
    if (!PlainGrammarWord(upperWord)) return false;
    // Must come before InVersion, whose rules do not know this server and would, for example, deny
    // it CASE.
    if (server == V::InterBase75) return true;
    return InVersion(upperWord, server);
}

bool IsFirebirdReserved(std::string_view word, FirebirdServer server) {
    const std::string up = UpperCase(word);
    // The empty test guards front(), which is undefined on an empty string. Both routes are
    // needed: on InterBase 4, TABLE is found only in the grammar table and ROLLBACK only in the
    // further words.
    return (!up.empty() && up.front() != '_' && IsFirebirdKeyword(up, server)) || FurtherWords(server).contains(up);
}

// Leaves the grammar table out, so PASSWORD, which the overload with a server reserves for
// Firebird 3, is not reserved here. FormatIdentifier decides by this overload.
bool IsFirebirdReserved(std::string_view word) {
    const std::string up = UpperCase(word);
    return InList(kFirebird25Reserved, up) || InList(kFirebird3More, up);
}

bool IsFirebird3Reserved(std::string_view word) {
    const std::string up = UpperCase(word);
    // MAXIMUM_SEGMENT is the one word on which this answer differs from IsFirebirdReserved without
    // a server.
    return (InList(kFirebird25Reserved, up) && up != "MAXIMUM_SEGMENT") || InList(kFirebird3More, up);
}

std::vector<std::string> FirebirdListedWords() {
    WordSet all;
    for (std::string_view w : kKeywords) {
        if (w.front() == '=') w.remove_prefix(1);
        // The character-set introducer is a pattern and no word, so it stays out. A string_view
        // turns into a std::string only explicitly, which emplace does and insert would not.
        if (w.front() != '_') all.emplace(w);
    }
    // Relies on the enumerators running from 0 without gaps and on Firebird3 being the last; a
    // server added behind it would be left out. The 2.5 and 3 reserved lists arrive through their
    // sets.
    for (int v = 0; v <= static_cast<int>(V::Firebird3); ++v) {
        const WordSet& more = FurtherWords(static_cast<V>(v));
        all.insert(more.begin(), more.end());
    }
    // The set yields byte order, in which CHARACTER comes before CHAR_LENGTH, since "A" is 65 and
    // "_" is 95.
    return {all.begin(), all.end()};
}

}  // namespace tarnwick
