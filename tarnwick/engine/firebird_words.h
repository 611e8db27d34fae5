#pragma once
// Firebird's (and InterBase's) keywords and reserved words by server version: the one list that
// every writer of names and the comparer's script reader share.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The server versions the lists know, in the comparer's order.
enum class FirebirdServer : std::uint8_t {
    InterBase4, InterBase5, InterBase6, Firebird1, Yaffil1, Firebird15, InterBase7, Firebird20, Firebird21,
    Firebird25, InterBase75, Firebird3
};

// The words of the DDL grammar's keyword table in table order; a synonym follows its word with a
// leading "=", the character-set introducer is "_<charset>".
std::span<const std::string_view> FirebirdGrammarWords();
// Whether a word of that table scans as a keyword on that server (upper case expected).
bool IsFirebirdKeyword(std::string_view upperWord, FirebirdServer server);
// Whether the server refuses the word as a bare name, so that it must be quoted.
bool IsFirebirdReserved(std::string_view word, FirebirdServer server);
// Reserved by Firebird 2.5 or 3, the servers a written script is run by.
bool IsFirebirdReserved(std::string_view word);
// The words Firebird 3 itself refuses as bare names (a conservative writer quotes more).
bool IsFirebird3Reserved(std::string_view word);
// Every word of the grammar table and of every version's list, sorted, without duplicates.
std::vector<std::string> FirebirdListedWords();

}  // namespace tarnwick
