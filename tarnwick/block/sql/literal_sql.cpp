#include "tarnwick/block/sql/literal_sql.h"

#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/datetime.h"
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tarnwick::block {

namespace {

std::string Quoted(std::string_view text) {
    std::string out = "'";
    for (char ch : text) {
        if (ch == '\'') out += '\'';
        out += ch;
    }
    return out + "'";
}

// A negative number in brackets, so that "x - ?" never becomes the comment "x --5".
std::string Signed(std::string text) { return !text.empty() && text[0] == '-' ? "(" + text + ")" : text; }

std::string DoubleText(double d) {
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), d);
    std::string text(buf.data(), r.ptr);
    // A whole double would read back as an integer; the exponent keeps it a double.
    if (std::isfinite(d) && text.find_first_of(".eE") == std::string::npos) text += "e0";
    return text;
}

std::string NumericType(const TVar& v) {
    return "NUMERIC(" + std::to_string(v.Precision > 0 ? v.Precision : 18) + "," + std::to_string(-v.Scale) + ")";
}

// The SQL type a variable is declared with, for a NULL of it; empty when it has none.
std::string DeclaredSqlType(const TVar* v) {
    if (!v) return {};
    if (v->Scale != 0 && (v->DeclaredType == dt::SmallInt || v->DeclaredType == dt::Integer ||
                          v->DeclaredType == dt::BigInt || v->DeclaredType == dt::Double))
        return NumericType(*v);
    switch (v->DeclaredType) {
        case dt::SmallInt: case dt::Integer: return "INTEGER";
        case dt::BigInt: return "BIGINT";
        case dt::Float: case dt::Double: return "DOUBLE PRECISION";
        case dt::Date: return "DATE";
        case dt::Time: return "TIME";
        case dt::Timestamp: return "TIMESTAMP";
        case dt::Char: case dt::VarChar: case dt::Blob: return "CHAR";
        case dt::Boolean: return "BOOLEAN";
        default: return {};
    }
}

std::string TypedNull(const TVar* v) {
    const std::string type = DeclaredSqlType(v);
    return type.empty() ? "NULL" : "CAST(NULL AS " + type + ")";
}

bool IsWordChar(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == '$' || static_cast<unsigned char>(ch) >= 0x80;
}

bool IsBlank(char ch) { return ch >= 0x01 && ch <= 0x20; }

// The end of `word` (any case) at `at` when it stands there as a whole word, else npos.
std::size_t WordAt(std::string_view sql, std::size_t at, std::string_view word) {
    if (at + word.size() > sql.size()) return std::string_view::npos;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char ch = sql[at + i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch != word[i]) return std::string_view::npos;
    }
    const std::size_t end = at + word.size();
    return end < sql.size() && IsWordChar(sql[end]) ? std::string_view::npos : end;
}

std::size_t SkipBlanks(std::string_view sql, std::size_t at) {
    while (at < sql.size() && IsBlank(sql[at])) ++at;
    return at;
}

// The end of "NULL IS [NOT] NULL" at `at` (blanks between the words required), else npos.
std::size_t NullIsNull(std::string_view sql, std::size_t at, bool& negated) {
    std::size_t p = WordAt(sql, at, "NULL");
    if (p == std::string_view::npos || SkipBlanks(sql, p) == p) return std::string_view::npos;
    p = WordAt(sql, SkipBlanks(sql, p), "IS");
    if (p == std::string_view::npos || SkipBlanks(sql, p) == p) return std::string_view::npos;
    const std::size_t afterIs = SkipBlanks(sql, p);
    negated = false;
    if (std::size_t n = WordAt(sql, afterIs, "NOT"); n != std::string_view::npos && SkipBlanks(sql, n) > n) {
        negated = true;
        return WordAt(sql, SkipBlanks(sql, n), "NULL");
    }
    return WordAt(sql, afterIs, "NULL");
}

// The end of the string, q-literal, quoted name or comment that starts at `at`; `at` when none starts there.
std::size_t SkippedEnd(std::string_view sql, std::size_t at) { return SkipSqlLexeme(sql, at).end; }

// Whether a text names the block's set: only 8-bit UTF-8 needs it, and bytes that are no UTF-8
// (a NONE column's, a script's in another set) go as they stand, as the connection sends them.
bool SaysSet(const std::string& text, const std::string& textSet) {
    if (textSet.empty() || !IsUtf8(text)) return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// Texts up to this many bytes are cast to VARCHAR: the longest a UTF-8 VARCHAR may be.
constexpr std::size_t kLongestVarChar = 8191;

}  // namespace

std::string MarkType(const Value& v, const TVar* var, const std::string& textSet) {
    const int type = var ? var->DeclaredType : dt::Variant;
    switch (v.type()) {
        case ValueType::Null: return DeclaredSqlType(var);
        case ValueType::Boolean: return "BOOLEAN";
        case ValueType::Int32: return "INTEGER";
        case ValueType::Int64: return "BIGINT";
        case ValueType::Decimal: return "NUMERIC(18," + std::to_string(v.asDecimal().scale) + ")";
        case ValueType::Double: return "DOUBLE PRECISION";
        case ValueType::DateTime: return type == dt::Date ? "DATE" : type == dt::Time ? "TIME" : "TIMESTAMP";
        case ValueType::Text: {
            const std::size_t bytes = v.asText().size();
            if (bytes > kLongestVarChar) return {};
            return "VARCHAR(" + std::to_string(bytes ? bytes : 1) + ")" +
                   (SaysSet(v.asText(), textSet) ? " CHARACTER SET " + textSet : "");
        }
        default: return {};
    }
}

std::string TypedMarksSql(std::string_view sql, const std::vector<Value>& values, const std::vector<const TVar*>& vars,
                          const std::string& textSet) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < sql.size()) {
        std::size_t end = SkippedEnd(sql, i);
        if (end == i) {
            end = i + 1;
            if (sql[i] == '?' && next < values.size()) {
                const std::string type = MarkType(values[next], next < vars.size() ? vars[next] : nullptr, textSet);
                ++next;
                out += type.empty() ? std::string("?") : "(CAST(? AS " + type + "))";
                i = end;
                continue;
            }
        }
        out.append(sql.substr(i, end - i));
        i = end;
    }
    return out;
}

std::string SqlLiteral(const Value& v, const TVar* var, const std::string& textSet) {
    const int type = var ? var->DeclaredType : dt::Variant;
    switch (v.type()) {
        case ValueType::Null: return TypedNull(var);
        case ValueType::Boolean: return v.asBoolean() ? "TRUE" : "FALSE";
        case ValueType::Int32: return Signed(std::to_string(v.asInt32()));
        case ValueType::Int64: return Signed(std::to_string(v.asInt64()));
        case ValueType::Decimal: return Signed(v.asDecimal().toText());
        case ValueType::Double: return Signed(DoubleText(v.asDouble()));
        case ValueType::DateTime:
            if (type == dt::Date) return "CAST(" + Quoted(datetime::formatDate(v.asDateTime())) + " AS DATE)";
            if (type == dt::Time) return "CAST(" + Quoted(datetime::formatTime(v.asDateTime())) + " AS TIME)";
            return "CAST(" + Quoted(datetime::formatDate(v.asDateTime()) + " " + datetime::formatTime(v.asDateTime())) +
                   " AS TIMESTAMP)";
        case ValueType::Text: return (SaysSet(v.asText(), textSet) ? "_" + textSet + " " : "") + Quoted(v.asText());
        default: return Quoted(toText(v));
    }
}

std::string LiteralSql(std::string_view sql, const std::vector<Value>& values, const std::vector<const TVar*>& vars,
                       const std::string& textSet) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char ch = sql[i];
        std::size_t end = SkippedEnd(sql, i);
        if (end != i) {
            // a string, quoted name or comment: as it stands
        } else if (end = i + 1; ch == '?' && next < values.size()) {
            out += SqlLiteral(values[next], next < vars.size() ? vars[next] : nullptr, textSet);
            ++next;
            i = end;
            continue;
        } else if (ch == '=' && (i == 0 || std::string_view("<>!^~").find(sql[i - 1]) == std::string_view::npos)) {
            if (const std::size_t n = WordAt(sql, SkipBlanks(sql, i + 1), "NULL"); n != std::string_view::npos) {
                out += " IS NULL";
                i = n;
                continue;
            }
        } else if ((ch == 'N' || ch == 'n') && (i == 0 || !IsWordChar(sql[i - 1]))) {
            bool negated = false;
            if (const std::size_t n = NullIsNull(sql, i, negated); n != std::string_view::npos) {
                out += negated ? "0 <> 0" : "0 = 0";
                i = n;
                continue;
            }
        }
        out.append(sql.substr(i, end - i));
        i = end;
    }
    return out;
}

}  // namespace tarnwick::block
