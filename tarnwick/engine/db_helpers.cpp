/*
 * Reads what a server can do from its catalogue, words catalogue codes as SQL, converts date-time
 * doubles, and picks apart generator calls, connection strings and environment references. The
 * functions keep no state between calls, and only the capability probe opens a transaction of its
 * own. The date and time texts all go through one decoder, and the server name and database path
 * are both split by the form GetConnectionProtocol finds, so a change to either carries over to
 * its callers.
 */
#include "tarnwick/engine/db_helpers.h"

#include "tarnwick/engine/text_routines.h"

#include "fbapi/calendar.h"
#include "fbapi/database.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarnwick {

// In the order of RDB$TRIGGER_INACTIVE, where 0 means active.
const char* const kTriggerStates[2] = {"ACTIVE", "INACTIVE"};

namespace {

// Builds one UNION in which each catalogue test yields its code when its condition holds and no
// row when it does not, so a single query answers every question. Code 1 carries the database's
// default character set and collation instead. The casts give all branches the same three column
// types, which the union needs.
std::string ProbeSql() {
    struct Row {
        int code;
        const char* column;
        const char* from;
        const char* where;
    };
    static const Row rows[] = {
        {2, "rdb$field_name", "rdb$relation_fields",
         "(rdb$relation_name = 'RDB$FIELDS') and (rdb$field_name = 'RDB$FIELD_PRECISION')"},
        {6, "rdb$field_name", "rdb$relation_fields",
         "(rdb$relation_name = 'RDB$RELATIONS') and (rdb$field_name = 'RDB$RELATION_TYPE')"},
        {8, "rdb$field_name", "rdb$relation_fields",
         "(rdb$relation_name = 'RDB$GENERATORS') and (rdb$field_name = 'RDB$DESCRIPTION')"},
        {9, "rdb$field_name", "rdb$relation_fields",
         "(rdb$relation_name = 'RDB$ROLES') and (rdb$field_name = 'RDB$DESCRIPTION')"},
        {10, "rdb$field_name", "rdb$relation_fields",
         "(rdb$relation_name = 'RDB$PROCEDURE_PARAMETERS') and (rdb$field_name = 'RDB$PARAMETER_MECHANISM')"},
        {11, "rdb$field_name", "rdb$relation_fields",
         "(rdb$relation_name = 'RDB$FUNCTION_ARGUMENTS') and (rdb$field_name = 'RDB$FIELD_PRECISION')"},
        {12, "rdb$field_length", "rdb$fields", "(rdb$field_name = 'RDB$MESSAGE')"},
        {13, "rdb$field_name", "rdb$relation_fields",
         "(rdb$relation_name = 'RDB$PROCEDURE_PARAMETERS') and (rdb$field_name = 'RDB$FIELD_NAME')"},
        {14, "rdb$relation_name", "rdb$relations", "(rdb$relation_name = 'RDB$ENCRYPTIONS')"},
    };
    std::string sql =
        "select cast(1 as integer), cast(d.rdb$character_set_name as varchar(64)), "
        "cast(c.rdb$default_collate_name as varchar(64))\n"
        "from rdb$database d\n"
        "left join rdb$character_sets c ON (d.rdb$character_set_name = c.rdb$character_set_name)\n";
    for (const Row& r : rows) {
        sql += "union\nselect cast(" + std::to_string(r.code) + " as integer),  cast(" + r.column +
               " as varchar(64)), cast(' ' as varchar(64)) from " + r.from + "\nwhere " + r.where +
               "\n";
    }
    return sql;
}

}  // namespace

// The rows may come in any order, so the loop only gathers flags and the message length; whatever
// depends on more than one row is decided after it.
ServerCapabilities ProbeServerCapabilities(fbapi::Database& db) {
    ServerCapabilities caps;
    // Read-write where the database allows it: a trigger on transaction start may write, which
    // a read-only transaction fails.
    fbapi::Transaction tr(db, db.info().readOnly ? "read, read_committed, rec_version, nowait"
                                                 : "write, read_committed, rec_version, nowait");
    fbapi::Statement st(tr, ProbeSql(), false);
    st.execute(tr);
    int messageLength = 78;
    while (st.fetch()) {
        switch (st.getInt64(0)) {
            case 1:
                // Catalogue names are padded with blanks, hence the Trim; a database without a
                // default set gives an empty name.
                caps.charset = st.isNull(1) ? std::string() : Trim(st.getText(1));
                caps.collation = st.isNull(2) ? std::string() : Trim(st.getText(2));
                break;
            case 2: caps.flags |= 0x0100; break;
            case 8: caps.flags |= 0x0002; break;
            case 9: caps.flags |= 0x0004; break;
            case 10: caps.flags |= 0x0010; break;
            case 11: caps.flags |= 0x0020; break;
            case 12: {
                std::string v = Trim(st.getText(1));
                // from_chars leaves its target alone when the text is no number, so the length is
                // then 0.
                messageLength = 0;
                std::from_chars(v.data(), v.data() + v.size(), messageLength);
                break;
            }
            case 13: caps.flags |= 0x0040; break;   // counted only after 0x0010, below
            case 14: caps.flags |= 0x0080; break;
            default: break;
        }
    }
    // Row 13 counts only together with row 10. Testing this inside the loop would make the result
    // depend on which of the two came first.
    if (!(caps.flags & 0x0010)) caps.flags &= ~0x0040;
    st.close();
    tr.commit();
    // The later test wins: rows 10, 13 and 14 together first give 13 and then 14. When none of the
    // tests applies, serverKind keeps its initial value.
    if (caps.flags & 0x0010) caps.serverKind = (caps.flags & 0x0040) ? 13 : 12;
    else if (messageLength == 1021) caps.serverKind = 9;
    if (caps.flags & 0x0080) caps.serverKind = 14;
    return caps;
}

namespace {
// "(a)" or "(a,b)", built by appending (GCC 12 warns falsely on "(" + string).
std::string Sizes(int a, int b = -1) {
    std::string s(1, '(');
    s.append(std::to_string(a));
    if (b >= 0) s.append(1, ',').append(std::to_string(b));
    s.append(1, ')');
    return s;
}
}  // namespace

// Takes the codes and values as RDB$FIELDS holds them, where a scale is zero or negative: type 8,
// subtype 1, precision 0 and scale -2 give "NUMERIC(9,2)". Without withSize only the bare type
// name comes back, and an unknown type gives an empty string.
std::string GetFieldTypeText(int type, int subType, int fieldLength, bool withSize, int dialect,
                             int precision, int charLength, int segmentLength, int scale) {
    auto num = [&](const char* name, int defaultPrecision) {
        std::string t = name;
        if (withSize)
            t += Sizes(precision <= 0 ? defaultPrecision : precision, -scale);
        return t;
    };
    switch (type) {
        case 7:
        case 8:
            // An integer with a scale is a fixed-point number even when no subtype says so: type 7
            // with subtype 0 and scale -2 reads as NUMERIC, with a default precision of 4.
            if (scale < 0 || subType == 1 || subType == 2)
                return num(subType == 2 ? "DECIMAL" : "NUMERIC", type == 7 ? 4 : 9);
            return type == 7 ? "SMALLINT" : "INTEGER";
        case 10: return "FLOAT";
        case 12: return "DATE";
        case 13: return "TIME";
        case 14:
        case 37:
        case 40: {
            std::string t = type == 14 ? "CHAR" : type == 37 ? "VARCHAR" : "CSTRING";
            // The length in characters goes first, since fieldLength counts bytes: ten UTF8
            // characters take 40 bytes and must still read "(10)".
            if (withSize) t += Sizes(charLength > 0 ? charLength : fieldLength);
            return t;
        }
        case 16: {
            std::string t = subType == 1   ? "NUMERIC"
                            : subType == 2 ? "DECIMAL"
                            : subType == 4 ? "__NMONEY"
                            : subType == 5 ? "__MONEY"
                            : scale != 0   ? "NUMERIC"
                                           : "BIGINT";
            if (withSize) {
                if (subType == 4 || subType == 5)
                    t += Sizes(std::abs(scale));
                else if (subType == 1 || subType == 2 || scale != 0)
                    t += Sizes(precision <= 0 ? 18 : precision, std::abs(scale));
            }
            return t;
        }
        case 17:
        case 23: return "BOOLEAN";   // 23 is Firebird 3's catalogue code of BOOLEAN
        case 27:
            // Dialect 1 can keep a NUMERIC or DECIMAL in a double, and then only the scale tells
            // it from a plain DOUBLE PRECISION.
            if (scale < 0) return num(subType == 2 ? "DECIMAL" : "NUMERIC", 15);
            return "DOUBLE PRECISION";
        // In dialect 1 DATE is the type that holds both date and time.
        case 35: return dialect >= 3 ? "TIMESTAMP" : "DATE";
        case 255: return "ARRAY";
        case 261: {
            std::string t = "BLOB";
            if (withSize) {
                t += " SUB_TYPE " + std::to_string(subType);
                if (segmentLength > 0) t += " SEGMENT SIZE " + std::to_string(segmentLength);
            }
            return t;
        }
        default: return {};
    }
}

int SQLTypeToFieldType(int sqlType) {
    // The lowest bit of an SQL type marks a nullable value, so 448 and 449 both give 37. The
    // results are catalogue codes as GetFieldTypeText takes them, though it has no name for 9, 11
    // and 0 and returns an empty string there.
    switch (sqlType & ~1) {
        case 448: return 37;
        case 452: return 14;
        case 480: return 27;
        case 482: return 10;
        case 496: return 8;
        case 500: return 7;
        case 510: return 35;
        case 520: return 261;
        case 530: return 11;
        case 540: return 255;
        case 550: return 9;
        case 560: return 13;
        case 570: return 12;
        case 580: return 16;
        case 590: return 17;
        case 32764: return 23;   // BOOLEAN
        case 32766: return 0;    // SQL NULL has no field type
        default: return 0;
    }
}

std::string GetTriggerTypeText(std::int64_t t) {
    switch (t) {
        case 8192: return "ON CONNECT";
        case 8193: return "ON DISCONNECT";
        case 8194: return "ON TRANSACTION START";
        case 8195: return "ON TRANSACTION COMMIT";
        case 8196: return "ON TRANSACTION ROLLBACK";
        default: break;
    }
    // Adding one and halving removes the BEFORE/AFTER bit and leaves up to three actions of two
    // bits each. Type 17 gives 9, binary 1001, whose slots are 1, 2 and 0: BEFORE INSERT OR
    // UPDATE, since 17 is odd. Type 18 gives the same actions with AFTER.
    std::int64_t actions = (t + 1) / 2;
    bool has[4] = {};
    for (int g = 0; g < 3; ++g) has[(actions >> (2 * g)) & 3] = true;
    std::string text = (t % 2 != 0) ? "BEFORE " : "AFTER ";
    const char* names[4] = {"", "INSERT", "UPDATE", "DELETE"};
    bool first = true;
    // Starts at 1 because has[0] only marks an unused slot. The actions come out as insert,
    // update, delete, whatever slots they were in.
    for (int a = 1; a <= 3; ++a) {
        if (!has[a]) continue;
        if (!first) text += " OR ";
        text += names[a];
        first = false;
    }
    return text;
}

namespace {
struct Civil {
    int year, month, day, hour, minute, second, msec;
};

// A date-time double: the whole part counts days from 1899-12-30, the fraction's
// magnitude is the time of day (also before that day).
Civil DecodeDateTime(double dt) {
    // Truncated towards zero and not rounded down, because the fraction counts forward even before
    // the epoch: -1.25 is day -1, 1899-12-29, at 06:00.
    double days = std::trunc(dt);
    double frac = std::fabs(dt - days);
    const fbapi::Date date = fbapi::civilFromDays(static_cast<long>(days) - fbapi::kDateTimeEpochTo1970);
    Civil c{};
    c.year = date.year;
    c.month = date.month;
    c.day = date.day;
    long ms = std::lround(frac * 86400000.0);
    // A fraction just below one can round up to a full 24 hours; it is held at 23:59:59.999, as
    // the date is already settled and would not move on with it.
    if (ms >= 86400000) ms = 86399999;
    c.hour = static_cast<int>(ms / 3600000);
    c.minute = static_cast<int>(ms / 60000 % 60);
    c.second = static_cast<int>(ms / 1000 % 60);
    c.msec = static_cast<int>(ms % 1000);
    return c;
}

std::string Two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}
}  // namespace

// The inverse of DecodeDateTime: before the epoch the time is subtracted, so 1899-12-29 06:00
// gives -1.25.
double EncodeDateTime(int y, int m, int d, int hour, int minute, int second, int msec) {
    const double days = static_cast<double>(fbapi::daysFromCivil(y, m, d) + fbapi::kDateTimeEpochTo1970);
    const double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
    return days >= 0 ? days + time : days - time;
}

std::string DateToSQLText(double dt) {
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    Civil c = DecodeDateTime(dt);
    // Four year digits at least: the server reads a short year through its century window.
    char year[16];
    std::snprintf(year, sizeof year, "%04d", c.year);
    // The month is a fixed English abbreviation, which leaves no doubt about the order of day and
    // month: "5-MAR-2024".
    return std::to_string(c.day) + "-" + months[c.month - 1] + "-" + year;
}

std::string TimeToSQLText(double dt, bool milliseconds) {
    Civil c = DecodeDateTime(dt);
    std::string t = Two(c.hour) + ":" + Two(c.minute) + ":" + Two(c.second);
    // Without milliseconds the time is cut to the second, not rounded: 10:20:30.900 gives
    // "10:20:30".
    if (milliseconds) {
        char b[8];
        std::snprintf(b, sizeof b, ".%03d", c.msec);
        t += b;
    }
    return t;
}

std::string DateTimeToSQLText(double dt, bool milliseconds) {
    return DateToSQLText(dt) + " " + TimeToSQLText(dt, milliseconds);
}

// Tries each position for the word GEN_ID and reads the name after its parenthesis. New names are
// appended in the order they are found; with clearFirst off, names already in the list are kept
// and count as found.
void ExtractGeneratorNames(std::string_view s, std::vector<std::string>& list, bool clearFirst,
                           bool keepQuotes) {
    if (clearFirst) list.clear();
    auto isNameChar = [](unsigned char c) {
        return c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
               (c >= 'a' && c <= 'z');
    };
    for (std::size_t i = 1; i + 6 <= s.size(); ++i) {
        unsigned char before = static_cast<unsigned char>(s[i - 1]);
        // "_" directly before GEN_ID counts as a separator, as the original pattern has it
        if (before == 0 || (isNameChar(before) && before != '_')) continue;
        if (!SameText(s.substr(i, 6), "GEN_ID")) continue;
        std::size_t p = i + 6;
        if (p >= s.size() || s[p] != '(') continue;
        ++p;
        while (p < s.size() && static_cast<unsigned char>(s[p]) <= ' ') ++p;   // blanks, tabs, line breaks
        std::string name;
        if (p < s.size() && s[p] == '"') {
            std::size_t q = p + 1;
            bool closed = false;
            while (q < s.size()) {
                if (s[q] == '"') {
                    // A doubled quote stands for one quote inside the name and does not end it.
                    if (q + 1 < s.size() && s[q + 1] == '"') {
                        q += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++q;
            }
            // A quoted name that never closes is skipped, and the search goes on behind this
            // GEN_ID.
            if (!closed) continue;
            std::string quoted(s.substr(p, q - p + 1));
            name = keepQuotes ? quoted : DequoteString(quoted, '"');
        } else {
            std::size_t q = p;
            while (q < s.size() && isNameChar(static_cast<unsigned char>(s[q]))) ++q;
            if (q == p) continue;
            // The server stores unquoted names in upper case, so gen_id(g1, 1) and GEN_ID(G1, 1)
            // give one entry.
            name = UpperCase(s.substr(p, q - p));
        }
        // The comparison is exact: with keepQuotes, "G1" in quotes and a plain G1 are two entries.
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    }
}

// Returns 0 for host:path, 1 for \\host\path, 2 for host@path and 3 for a path or alias without a
// server. The order of the tests matters, as one text can fit several forms; what fits none is
// taken as 0.
int GetConnectionProtocol(std::string_view c) {
    // Reads as 0 past the end, so the tests below can look ahead in a short or empty text.
    auto at = [&](std::size_t i) -> unsigned char { return i < c.size() ? c[i] : 0; };
    auto alpha = [](unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
    auto digit = [](unsigned char ch) { return ch >= '0' && ch <= '9'; };
    // Must come before the host test, which would take the drive letter of "C:\data" for a host
    // name.
    if (alpha(at(0)) && at(1) == ':' && (at(2) == '\\' || at(2) == '/')) return 3;
    // A colon normally speaks for a host, so a text without one, such as the alias "employee", is
    // local unless it starts with two backslashes or contains an @.
    if (at(0) == '/' || at(0) == '.' || c.find(':') == std::string_view::npos) {
        if (!(at(0) == '\\' && at(1) == '\\') && c.find('@') == std::string_view::npos) return 3;
    }
    // host:..., host/port:..., 1.2.3.4:..., a.b.c:...
    std::size_t i = 0;
    while (i < c.size() && (alpha(at(i)) || digit(at(i)) || at(i) == '_' || at(i) == '-' ||
                            at(i) == '/' || at(i) == '.'))
        ++i;
    // The colon has to follow the host characters directly: in "srv@c:\a.fdb" the scan stops at
    // the @, and the text goes on to the test for form 2.
    if (i > 0 && at(i) == ':') return 0;
    if (at(0) == '\\' && at(1) == '\\') {
        std::size_t j = 2;
        while (alpha(at(j)) || digit(at(j)) || at(j) == '_' || at(j) == '-' || at(j) == '.' || at(j) == '/')
            ++j;
        if (j > 2 && at(j) == '\\') return 1;
    }
    std::size_t k = 0;
    while (alpha(at(k)) || digit(at(k)) || at(k) == '_' || at(k) == '-') ++k;
    if (k > 0 && at(k) == '@') return 2;
    return 0;
}

std::string ExtractServerName(std::string_view c) {
    switch (GetConnectionProtocol(c)) {
        case 0: {
            // Form 0 is also the fallback, so the colon may be absent; the server name is then
            // empty and ExtractDatabasePath returns the whole text.
            auto p = c.find(':');
            return p == std::string_view::npos ? std::string() : std::string(c.substr(0, p));
        }
        // Form 1 is only reported when a backslash ends the server name, so this find succeeds:
        // "\\srv\c$\a.fdb" gives "srv" here and "c$\a.fdb" as the path.
        case 1: return std::string(c.substr(2, c.find('\\', 2) - 2));
        case 2: return std::string(c.substr(0, c.find('@')));
        default: return {};
    }
}

std::string ExtractDatabasePath(std::string_view c) {
    switch (GetConnectionProtocol(c)) {
        case 0: {
            auto p = c.find(':');
            return p == std::string_view::npos ? std::string(c) : std::string(c.substr(p + 1, 1000));
        }
        case 1: return std::string(c.substr(c.find('\\', 2) + 1));
        case 2: return std::string(c.substr(c.find('@') + 1));
        default: return std::string(c);
    }
}

// Replaces %NAME% and ${NAME} in one pass. A value goes straight to the output and is not searched
// again, so a variable that refers to itself cannot loop.
bool ExpandEnvStrings(std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        std::size_t close = std::string::npos;
        std::size_t nameStart = 0;
        if (c == '%') {
            close = text.find('%', i + 1);
            nameStart = i + 1;
        } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '{') {
            close = text.find('}', i + 2);
            nameStart = i + 2;
        }
        // An unclosed or empty reference is no reference, and its first character is copied as it
        // stands.
        if (close != std::string::npos && close > nameStart) {
            std::string name = text.substr(nameStart, close - nameStart);
            if (const char* v = std::getenv(name.c_str())) {
                out += v;
                i = close + 1;
                continue;
            }
        }
        // After an unset name only the opening character is passed over, so its closing % can open
        // the next reference: with NOPE unset, "%NOPE%HOME%" still expands HOME.
        out.push_back(c);
        ++i;
    }
    text = std::move(out);
    return true;
}

// The result tells an unset variable (false) from one set to nothing (true), as value is empty in
// both cases. With expand, references inside the value are replaced one level deep.
bool GetEnvVariable(const std::string& name, std::string& value, bool expand) {
    const char* v = std::getenv(name.c_str());
    if (!v) {
        value.clear();
        return false;
    }
    value = v;
    if (expand) ExpandEnvStrings(value);
    return true;
}

void TrimLeadingEmptyLines(std::string& text) {
    std::vector<std::string> lines = SplitLines(text);
    std::size_t first = 0;
    while (first < lines.size() && Trim(lines[first]).empty()) ++first;
    std::string out;
    // Every line kept ends in CRLF, the last one too, even if it had no line break before. A text
    // of nothing but blank lines becomes empty.
    for (std::size_t i = first; i < lines.size(); ++i) out += lines[i] + "\r\n";
    text = std::move(out);
}

std::string BlobToString(const fbapi::Statement& statement, int column) {
    // A null gives an empty string, so a caller that must tell null from empty has to ask isNull
    // itself.
    if (statement.isNull(column)) return {};
    return statement.getBytes(column);
}

}  // namespace tarnwick
