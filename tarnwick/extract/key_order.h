#pragma once
// The order of primary key values exactly as the server's ORDER BY returns them, so that the
// comparer's merge walk pairs the right rows. Numbers, dates, times, timestamps and booleans
// order by value; texts by their bytes with the server's padding rule, which holds only for
// collations that order by character code (OCTETS, NONE, the default collations of UTF8,
// UNICODE_FSS and the single-byte sets). Any other collation, or a key column whose type or
// collation differs between the two sides, is refused before anything is read.
//
// A text key whose character set differs from the connection's arrives transliterated, in an
// order that need not be the stored one; such a column is read a second time as OCTETS (an
// extra select item after the regular ones) and compared on those bytes.
#include "tarnwick/extract/table_columns.h"

#include <functional>
#include <string>
#include <vector>

namespace fbapi {
class Statement;
}

namespace tarnwick::extract {

class KeyOrder {
public:
    // masterKeys: the key column names in key order, at select positions 0..n-1 on both sides.
    // The connection character sets decide which text keys need the OCTETS reading.
    // Throws CompareError naming table, column and collation.
    KeyOrder(const std::string& masterTable, const std::vector<std::string>& masterKeys,
             const std::vector<TableColumn>& masterColumns, const std::vector<TableColumn>& targetColumns,
             int masterConnectionCharset, int targetConnectionCharset);

    // The extra select items of one side (", CAST(...)" each), given the first free position
    // of the select list and the quoting of names.
    std::string ExtraSelectItems(bool master, int firstPosition, const std::function<std::string(const std::string&)>& quote);

    // -1 when the master row's key is smaller, 1 when greater, 0 when equal.
    int Compare(const fbapi::Statement& master, const fbapi::Statement& target) const;

private:
    struct Key {
        std::string name;
        int fieldType = 0;
        int scale = 0;
        bool zeroPadded = false;  // OCTETS pads with NUL, every other set with a blank
        int masterLength = 0;     // bytes, for the OCTETS reading
        int targetLength = 0;
        bool masterOctets = false;
        bool targetOctets = false;
        int masterPos = 0;        // select position of the bytes compared
        int targetPos = 0;
    };
    std::vector<Key> keys_;
};

// Texts compared as the server compares them under a binary collation: the shorter one padded.
int ComparePadded(std::string_view a, std::string_view b, char pad);

}  // namespace tarnwick::extract
