#pragma once
// The token codes of the InterBase/Firebird keyword table (its words and their
// versions are the engine's list), the quoting rule of object names, and the
// comparer's one literal routine.
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/DBComparer/types.h"

namespace tarnwick::dbc {

// Fixed token codes below 30; keywords have codes from 30 on.
namespace tk {
constexpr int Eof = 0, Ident = 1, Float = 2, String = 3, Integer = 4, LParen = 5, RParen = 6,
              Comma = 7, Minus = 8, Plus = 9, Star = 10, Slash = 11, Terminator = 12, Semicolon = 13,
              Equal = 14, Dot = 15, Colon = 16, Concat = 17, Less = 18, Greater = 19, LessEq = 20,
              GreaterEq = 21, NotEqual = 22, EqualEqual = 23, LBracket = 24, RBracket = 25, At = 26,
              Backslash = 27, Percent = 28, Amp = 29, FirstKeyword = 30;
}

// The keyword code of a word of the table (any version), or tk::Ident.
int IBKeywordCode(std::string_view word);
// The code of the character-set introducer token ("_UTF8'...'").
int IBIntroducerCode();
// The code when the word is a keyword of that version, else tk::Ident.
int IBKeywordOf(std::string_view word, TIBSQLServerVersionType version);
// Display name of a code: "<Ident>", "<)>" ..., a keyword's word (the
// alphabetically last of synonyms), "<???>" for an unknown code.
std::string TokenName(int code);

// Whether the server version refuses the (upper-case) word as a name, so that a reader takes it
// as a keyword: Firebird 3's own list; an older server's list takes away the words it did not
// reserve yet (RETURN, ROW, OFFSET ...).
bool IBReservedWord(std::string_view upper, TIBSQLServerVersionType version);
// True when the name must be written in double quotes for that version.
bool IBNeedsQuotes(std::string_view name, TIBSQLServerVersionType version);
// The name as DDL writes it for the database kind; Firebird quotes only in
// dialect 3, doubling inner double quotes. MySQL (backquotes) and Sybase ASA
// (double quotes, a reserved word upper-cased) double an inner quote too.
std::string QuoteObjectName(const std::string& name, TDatabaseType type, TIBSQLServerVersionType version,
                            int dialect);
// Every word of the keyword table and of the versions' further lists.
std::vector<std::string> IBListedWords();

// A Firebird literal of the bytes: quoted when they are UTF-8 text, else x'...' in hexadecimal
// (the bytes of an 8-bit character set, which a UTF-8 script could not carry).
std::string ByteExactLiteral(std::string_view bytes);
// A string literal for the database kind (Firebird: inner quotes doubled).
std::string QuoteLiteral(std::string_view text, TDatabaseType type = TDatabaseType::dbInterBase);

}  // namespace tarnwick::dbc
