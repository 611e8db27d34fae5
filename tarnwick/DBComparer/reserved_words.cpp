#include "tarnwick/DBComparer/reserved_words.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "tarnwick/DBComparer/other_dialect_words.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// Synonyms follow their word after "=": they share its code.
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

constexpr const char* kFixedNames[30] = {
    "<EOF>", "<Ident>", "<Float value>", "<String value>", "<Integer value>", "<(>", "<)>", "<,>",
    "<->", "<+>", "<*>", "</>", "<Terminator>", "<;>", "<=>", "<.>", "<:>", "<||>", "\"<\"", "\">\"",
    "\"<=\"", "\">=\"", "[<>]", "<==>", "<[>", "<]>", "<@>", "\\", "%", "<&>"};

struct Table {
    std::map<std::string, int, std::less<>> codes;
    std::map<int, std::string> names;  // alphabetically last word of a code
    int introducer = 0;
};

const Table& KeywordTable() {
    static const Table t = [] {
        Table r;
        int code = tk::FirstKeyword - 1;
        for (std::string_view w : kKeywords) {
            const bool synonym = w.front() == '=';
            if (synonym) w.remove_prefix(1);
            else ++code;
            r.codes.emplace(std::string(w), code);
            auto& n = r.names[code];
            if (n < w) n = std::string(w);
            if (w == "_<charset>") r.introducer = code;
        }
        return r;
    }();
    return t;
}

using V = TIBSQLServerVersionType;

// The versions (other than InterBase 7.5, where every word counts) in which a
// word of the table is a keyword.
bool InVersion(std::string_view w, V v) {
    if (v == st_Firebird_30) {
        if (w == "BOOLEAN") return true;
        v = st_Firebird_25;
    }
    auto in = [v](std::initializer_list<V> l) { return std::find(l.begin(), l.end(), v) != l.end(); };
    auto is = [w](std::initializer_list<std::string_view> l) {
        return std::find(l.begin(), l.end(), w) != l.end();
    };
    const auto sql6 = {st_InterBase_6x, st_InterBase_7x, st_FireBird_1x, st_FireBird_15, st_Firebird_20,
                       st_Firebird_21, st_Firebird_25};
    const auto fb2 = {st_Firebird_20, st_Firebird_21, st_Firebird_25};
    if (is({"COLUMN", "CURRENT_TIME", "CURRENT_DATE", "CURRENT_TIMESTAMP", "EXTRACT", "TYPE"})) return in(sql6);
    if (is({"TIME", "TIMESTAMP", "YEAR", "YEARDAY"})) return in(sql6) || v == st_Yaffil_1x;
    if (w == "ADMIN") return v != st_InterBase_4x;
    if (is({"FREE_IT", "ACTION", "CASCADE", "ROLE"}))
        return in({st_InterBase_5x, st_InterBase_6x, st_InterBase_7x, st_FireBird_1x, st_FireBird_15, st_Yaffil_1x});
    if (is({"CHECK_POINT_LENGTH", "CACHE"}))
        return in({st_InterBase_4x, st_InterBase_5x, st_InterBase_6x, st_InterBase_7x, st_FireBird_1x,
                   st_FireBird_15, st_Yaffil_1x});
    if (is({"GLOBAL", "BOOLEAN", "PERCENT", "TEMPORARY", "TIES"})) return v == st_InterBase_7x;
    if (is({"RELEASE", "SAVEPOINT"})) return v == st_InterBase_7x || v == st_FireBird_15 || in(fb2);
    if (w == "CASE") return v == st_InterBase_7x || v == st_FireBird_15 || in(fb2) || v == st_Yaffil_1x;
    if (w == "PRESERVE") return v == st_InterBase_7x || in(fb2);
    if (w == "ROWS") return v == st_InterBase_6x || v == st_InterBase_7x || in(fb2);
    if (w == "RECREATE") return v == st_FireBird_1x || v == st_FireBird_15 || in(fb2);
    if (w == "BIGINT") return v == st_FireBird_15 || in(fb2);
    if (is({"USING", "OPEN", "CLOSE", "CROSS", "FETCH"})) return in(fb2);
    if (is({"DESCRIBE", "DESCRIPTOR"})) return false;
    return true;
}

using WordSet = std::set<std::string, std::less<>>;

WordSet Join(WordSet a, std::initializer_list<const char*> more) {
    for (const char* w : more) a.insert(w);
    return a;
}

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
    static const WordSet fb15 = Join(ib6, {"BIGINT", "CASE", "CURRENT_CONNECTION", "CURRENT_ROLE",
                                           "CURRENT_TRANSACTION", "CURRENT_USER", "RECREATE", "RELEASE",
                                           "ROW_COUNT", "SAVEPOINT"});
    static const WordSet fb2 = [] {
        WordSet s = Join(fb15, {"BIT_LENGTH", "BOTH", "CHARACTER_LENGTH", "CHAR_LENGTH", "CLOSE", "CROSS",
                                "FETCH", "LEADING", "LOWER", "OCTET_LENGTH", "OPEN", "ROWS", "TRAILING",
                                "TRIM", "USING"});
        for (const char* w : {"BASE_NAME", "LOGFILE", "LOG_BUFFER_SIZE", "MAXIMUM_SEGMENT", "NUM_LOG_BUFFERS",
                              "RAW_PARTITIONS", "RESTRICT", "WEEKDAY", "YEARDAY"})
            s.erase(w);
        return s;
    }();
    // Firebird 3's own reserved words join its list only.
    static const WordSet fb3 = Join(
        fb2, {"ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT",
              "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER",
              "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR",
              "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION",
              "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION",
              "CURRENT_USER", "CURSOR", "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE",
              "DELETING", "DETERMINISTIC", "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE",
              "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN",
              "FROM", "FULL", "FUNCTION", "GDSCODE", "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INDEX",
              "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN", "LEADING",
              "LEFT", "LIKE", "LONG", "LOWER", "MAX", "MAXIMUM_SEGMENT", "MERGE", "MIN", "MINUTE", "MONTH",
              "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET",
              "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER", "PARAMETER", "PLAN", "POSITION",
              "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY", "RDB$RECORD_VERSION", "REAL",
              "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT",
              "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE", "RETURN",
              "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT", "ROWS",
              "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME",
              "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME",
              "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE",
              "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP", "VARCHAR",
              "VARIABLE", "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR"});
    switch (v) {
        case st_InterBase_4x: return ib4;
        case st_InterBase_5x: return ib5;
        case st_InterBase_6x: return ib6;
        case st_InterBase_7x: return ib7;
        case st_FireBird_1x: return fb1;
        case st_FireBird_15: return fb15;
        case st_Firebird_20: case st_Firebird_21: case st_Firebird_25: return fb2;
        case st_Firebird_30: return fb3;
        default: return none;
    }
}

static_assert(std::ranges::is_sorted(words::kMySQLWords) && std::ranges::is_sorted(words::kASAWords));

template <std::size_t N>
bool InTable(const std::array<std::string_view, N>& t, std::string_view upper) {
    return std::binary_search(t.begin(), t.end(), upper);
}

bool Upper(char c) { return c >= 'A' && c <= 'Z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Lower(char c) { return c >= 'a' && c <= 'z'; }

// DB2 and Oracle: a table word, or a character outside the allowed ones.
bool NeedsQuotesUpperRule(const std::string& name, std::string_view extra, bool db2) {
    if (name.empty()) return false;
    const std::string up = UpperCase(name);
    if (db2 ? InTable(words::kDB2Words, up) : InTable(words::kOracleWords, up)) return true;
    if (!Upper(name[0])) return true;
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!Upper(c) && !Digit(c) && c != '_' && extra.find(c) == std::string_view::npos) return true;
    }
    return false;
}

// MySQL: a name that is not all upper case, or a reserved word; and, since a
// bare one would break the statement, a name of other signs or of digits only.
bool MySQLNeedsQuotes(const std::string& name) {
    if (name.empty()) return false;
    const std::string up = UpperCase(name);
    if (up != name || InTable(words::kMySQLWords, up)) return true;
    bool digitsOnly = true;
    for (char c : name) {
        const bool plain = Upper(c) || Digit(c) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
        if (!plain) return true;
        digitsOnly = digitsOnly && Digit(c);
    }
    return digitsOnly;
}

// The name in backquotes, an inner one written twice so that the name cannot
// end the quoted text early.
std::string BackQuote(const std::string& name) {
    std::string r = "`";
    for (char c : name) {
        if (c == '`') r += c;
        r += c;
    }
    return r + "`";
}

}  // namespace

int IBKeywordCode(std::string_view word) {
    const Table& t = KeywordTable();
    auto it = t.codes.find(UpperCase(word));
    return it == t.codes.end() ? tk::Ident : it->second;
}

int IBIntroducerCode() { return KeywordTable().introducer; }

int IBKeywordOf(std::string_view word, TIBSQLServerVersionType version) {
    const std::string up = UpperCase(word);
    const int code = IBKeywordCode(up);
    if (code == tk::Ident) return code;
    if (version == st_InterBase_75 || version > st_Firebird_30) return code;
    return InVersion(up, version) ? code : tk::Ident;
}

std::string TokenName(int code) {
    if (code >= 0 && code < tk::FirstKeyword) return kFixedNames[code];
    const auto& names = KeywordTable().names;
    auto it = names.find(code);
    return it == names.end() ? "<\?\?\?>" : it->second;
}

std::vector<std::string> IBListedWords() {
    WordSet all;
    for (const auto& [w, code] : KeywordTable().codes)
        if (w.front() != '_') all.insert(w);
    for (int v = st_InterBase_4x; v <= st_Firebird_30; ++v) {
        const WordSet& more = FurtherWords(static_cast<V>(v));
        all.insert(more.begin(), more.end());
    }
    return {all.begin(), all.end()};
}

bool IBNeedsQuotes(std::string_view name, TIBSQLServerVersionType version) {
    if (name.empty()) return false;
    if (!Upper(name[0])) return true;
    for (char c : name.substr(1))
        if (!Upper(c) && !Digit(c) && c != '_' && c != '$') return true;
    if (IBKeywordOf(name, version) != tk::Ident) return true;
    return FurtherWords(version).contains(name);
}

std::string QuoteObjectName(const std::string& name, TDatabaseType type, TIBSQLServerVersionType version,
                            int dialect) {
    switch (type) {
        case TDatabaseType::dbInterBase:
            return dialect == 3 && IBNeedsQuotes(name, version) ? QuoteIdentifier(name) : name;
        case TDatabaseType::dbDB2:
            return NeedsQuotesUpperRule(name, "#$@", true) ? "\"" + name + "\"" : name;
        case TDatabaseType::dbOracle:
            return NeedsQuotesUpperRule(name, "#$", false) ? "\"" + name + "\"" : name;
        case TDatabaseType::dbPostgreSQL: {
            if (name.empty()) return name;
            bool quote = !(name[0] == '_' || Lower(name[0])) || InTable(words::kPGWords, UpperCase(name));
            for (std::size_t i = 1; i < name.size() && !quote; ++i)
                quote = !(name[i] == '$' || name[i] == '_' || Digit(name[i]) || Lower(name[i]));
            return quote ? "\"" + name + "\"" : name;
        }
        case TDatabaseType::dbMSSQL: {
            if (name.empty() || name[0] == '<') return name;
            auto ok = [](unsigned char c, bool first) {
                return c == '#' || c == '$' || c == '_' || Upper(c) || Lower(c) || c >= 192 ||
                       (!first && (Digit(c) || c == '@'));
            };
            bool quote = !ok(name[0], true);
            for (std::size_t i = 1; i < name.size() && !quote; ++i) quote = !ok(name[i], false);
            if (!quote) quote = InTable(words::kMSSQLWords, UpperCase(name));
            return quote ? "[" + name + "]" : name;
        }
        case TDatabaseType::dbMySQL: return MySQLNeedsQuotes(name) ? BackQuote(name) : name;
        case TDatabaseType::dbParadox:
        case TDatabaseType::dbDBASE:
            return InTable(words::kLocalWords, UpperCase(name)) ? QuoteIdentifier(name) : name;
        case TDatabaseType::dbSybaseASA: {
            if (name.empty()) return name;
            const std::string up = UpperCase(name);
            if (InTable(words::kASAWords, up)) return QuoteIdentifier(up);
            auto ok = [](char c, bool first) {
                return c == '#' || c == '$' || c == '_' || c == '@' || Upper(c) || (!first && Digit(c));
            };
            bool quote = !ok(up[0], true);
            for (std::size_t i = 1; i < up.size() && !quote; ++i) quote = !ok(up[i], false);
            return quote ? QuoteIdentifier(name) : name;
        }
        default: return name;
    }
}

std::string QuoteLiteral(std::string_view text, TDatabaseType type) {
    if (type == TDatabaseType::dbMySQL) {
        std::string r = "'";
        for (char c : text) {
            switch (c) {
                case '\0': r += "\\0"; break;
                case '\b': r += "\\b"; break;
                case '\t': r += "\\t"; break;
                case '\n': r += "\\n"; break;
                case '\r': r += "\\r"; break;
                case '\x1a': r += "\\z"; break;
                case '"': case '\'': case '\\': r += '\\'; r += c; break;
                default: r += c;
            }
        }
        return r + "'";
    }
    if (type == TDatabaseType::dbPostgreSQL) {
        std::string r = "'";
        for (char c : text) {
            switch (c) {
                case '\'': r += "''"; break;
                case '\\': r += "\\x5c"; break;
                case '\b': r += "\\b"; break;
                case '\t': r += "\\t"; break;
                case '\0': r += "\\x00"; break;
                default: r += c;
            }
        }
        return r + "'";
    }
    return SqlStringLiteral(text, false, false);
}

}  // namespace tarnwick::dbc
