/*
 * Decides which of two current rows, one from the master and one from the target, comes first in
 * primary key order. The constructor checks each key column on both sides, throws for one whose
 * order cannot be reproduced, and records how and at which select position it is read.
 * ExtraSelectItems moves the position of a text key that needs its stored bytes, so it has to run
 * for each side before Compare reads rows. Compare takes the keys in order and hands texts to
 * ComparePadded.
 */
#include "tarnwick/extract/key_order.h"

#include "fbapi/statement.h"
#include "tarnwick/extract/compare_error.h"

#include <tuple>

namespace tarnwick::extract {

namespace {

constexpr int kCharsetNone = 0;
constexpr int kCharsetOctets = 1;
constexpr int kCharsetUnicodeFss = 3;
constexpr int kCharsetUtf8 = 4;

// NONE and OCTETS pass whatever their collation, while every other set must have collation 0. A
// multi-byte set other than UTF8 and UNICODE_FSS is refused even then: 2 bytes per character with
// collation 0 gives false.
bool OrdersByCode(const TableColumn& c) {
    if (c.charsetId == kCharsetNone || c.charsetId == kCharsetOctets) return true;
    if (c.collationId != 0) return false;
    return c.charsetId == kCharsetUtf8 || c.charsetId == kCharsetUnicodeFss || c.bytesPerCharacter == 1;
}

// Compare treats a type it has no case for as text, so a non-text type added here needs its own
// case there.
bool ComparableKeyType(int fieldType) {
    switch (fieldType) {
        case 7: case 8: case 16:   // SMALLINT, INTEGER, BIGINT (NUMERIC, DECIMAL)
        case 10: case 27:          // FLOAT, DOUBLE PRECISION
        case 12: case 13: case 35: // DATE, TIME, TIMESTAMP
        case 14: case 37:          // CHAR, VARCHAR
        case 23:                   // BOOLEAN
            return true;
        default:
            return false;
    }
}

// A connection of set NONE gets the stored bytes without transliteration, as does a column in NONE
// or OCTETS, so the second reading is needed only when both sets are real and differ.
bool NeedsOctets(const TableColumn& c, int connectionCharset) {
    return c.charsetId != kCharsetNone && c.charsetId != kCharsetOctets && connectionCharset != kCharsetNone &&
           c.charsetId != connectionCharset;
}

template <typename T>
int Sign(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

auto Tie(const fbapi::Date& d) { return std::make_tuple(d.year, d.month, d.day); }
auto Tie(const fbapi::Time& t) { return std::make_tuple(t.hour, t.minute, t.second, t.fraction); }

}  // namespace

int ComparePadded(std::string_view a, std::string_view b, char pad) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes of 0x80 and above would be negative as a signed char and sort before ASCII.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    const std::string_view longer = a.size() > n ? a : b;
    const int sign = a.size() > n ? 1 : -1;
    // The tail is compared with the pad, not taken as greater for its length. With a blank pad
    // "ab" equals "ab  ", yet "ab" is greater than "ab" plus a tab, since 9 is below 32: sign is
    // -1 there and -sign gives 1.
    for (std::size_t i = n; i < longer.size(); ++i) {
        const auto x = static_cast<unsigned char>(longer[i]);
        if (x != static_cast<unsigned char>(pad)) return x > static_cast<unsigned char>(pad) ? sign : -sign;
    }
    return 0;
}

KeyOrder::KeyOrder(const std::string& masterTable, const std::vector<std::string>& masterKeys,
                   const std::vector<TableColumn>& masterColumns, const std::vector<TableColumn>& targetColumns,
                   int masterConnectionCharset, int targetConnectionCharset) {
    int position = 0;
    for (const std::string& name : masterKeys) {
        const TableColumn* m = FindColumn(masterColumns, name);
        const TableColumn* t = FindColumn(targetColumns, name);
        if (!m) throw CompareError("Key column " + name + " of table " + masterTable + " was not found");
        if (!t) throw CompareError("Key column " + name + " of table " + masterTable + " is missing in the target table");
        const std::string collation = m->collationName.empty() ? std::string("-") : m->collationName;
        if (!ComparableKeyType(m->fieldType))
            throw CompareError("Key column " + name + " of table " + masterTable +
                               " has a type whose order the comparison cannot follow");
        // Compare reads both sides by the master's type, scale and padding, and compares decimals
        // without rescaling, so these must agree. Lengths may differ and are kept per side.
        if (m->fieldType != t->fieldType || m->scale != t->scale || m->charsetId != t->charsetId ||
            m->collationId != t->collationId)
            throw CompareError("Key column " + name + " of table " + masterTable +
                               " differs in type or collation between master and target (master collation " +
                               collation + ", target collation " +
                               (t->collationName.empty() ? std::string("-") : t->collationName) + ")");
        if (m->IsText() && !OrdersByCode(*m))
            throw CompareError("Key column " + name + " of table " + masterTable + " has collation " + collation +
                               ", whose order the comparison cannot follow");
        Key k;
        k.name = name;
        k.fieldType = m->fieldType;
        k.scale = m->scale;
        // Taken from the column's own set: a UTF8 key read as OCTETS is still padded with blanks,
        // as the server orders it.
        k.zeroPadded = m->charsetId == kCharsetOctets;
        k.masterLength = m->fieldLength;
        k.targetLength = t->fieldLength;
        k.masterOctets = m->IsText() && NeedsOctets(*m, masterConnectionCharset);
        k.targetOctets = t->IsText() && NeedsOctets(*t, targetConnectionCharset);
        k.masterPos = k.targetPos = position++;
        keys_.push_back(std::move(k));
    }
}

std::string KeyOrder::ExtraSelectItems(bool master, int firstPosition,
                                       const std::function<std::string(const std::string&)>& quote) {
    std::string items;
    // With firstPosition 5, the first key that needs the second reading is read from position 5
    // and the next from 6.
    for (Key& k : keys_) {
        if (!(master ? k.masterOctets : k.targetOctets)) continue;
        const int length = master ? k.masterLength : k.targetLength;
        // The length counts bytes, so a UTF8 VARCHAR(10) is cast to VARCHAR(40) and nothing is cut
        // off.
        items += ", CAST(" + quote(k.name) + " AS VARCHAR(" + std::to_string(length) + ") CHARACTER SET OCTETS)";
        (master ? k.masterPos : k.targetPos) = firstPosition++;
    }
    return items;
}

int KeyOrder::Compare(const fbapi::Statement& m, const fbapi::Statement& t) const {
    for (const Key& k : keys_) {
        const int a = k.masterPos;
        const int b = k.targetPos;
        int r = 0;
        switch (k.fieldType) {
            case 7: case 8: case 16:
                r = k.scale == 0 ? Sign(m.getInt64(a), t.getInt64(b)) : Sign(m.getDecimal(a).value, t.getDecimal(b).value);
                break;
            case 10: case 27: r = Sign(m.getDouble(a), t.getDouble(b)); break;
            case 12: r = Sign(Tie(m.getDate(a)), Tie(t.getDate(b))); break;
            case 13: r = Sign(Tie(m.getTime(a)), Tie(t.getTime(b))); break;
            case 35: {
                const fbapi::Timestamp x = m.getTimestamp(a);
                const fbapi::Timestamp y = t.getTimestamp(b);
                r = Sign(std::tuple_cat(Tie(x.date), Tie(x.time)), std::tuple_cat(Tie(y.date), Tie(y.time)));
                break;
            }
            case 23: r = Sign(m.getBool(a), t.getBool(b)); break;
            default: r = ComparePadded(m.getTextView(a), t.getTextView(b), k.zeroPadded ? '\0' : ' '); break;
        }
        if (r != 0) return r;
    }
    return 0;
}

}  // namespace tarnwick::extract
