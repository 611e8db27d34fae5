#pragma once
// The character set a DDL script is written in, and its text in UTF-8: a script master is read in
// the character set it names, since the database reader takes every name and text in UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::dbc {

// The character set a script names: its first SET NAMES, else the DEFAULT CHARACTER SET of its
// CREATE DATABASE (a NONE client sends the bytes of the database's character set), else that of
// the CREATE DATABASE isql-fb -x writes in a comment ("" when none). ofDatabase tells the last two.
struct NamedCharset {
    std::string name;
    bool ofDatabase = false;
};
NamedCharset ScriptCharsetOf(std::string_view text);
// isql-fb -x states the database only in a comment:
// "/* CREATE DATABASE 'x.fdb' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8; */". Its character set
// ("" when it names none) and page size (0), or nothing without such a comment.
struct CommentedDatabase {
    std::string charset;
    int pageSize = 0;
};
std::optional<CommentedDatabase> CommentedDatabaseOf(std::string_view text);

// The Firebird set a script's bytes are converted from (through the engine's module for text
// between a set and UTF-8); 0 for the sets whose bytes are taken as they stand (NONE, OCTETS,
// ASCII, UTF8, UNICODE_FSS), nothing for a name Firebird does not know.
std::optional<int> ScriptRecodeSet(const std::string& firebirdCharset);

// The text in UTF-8. A character set named only by the database may not be the one of every text
// (isql-fb -x without -ch writes names in UTF-8, and Firebird 3 takes no other name from a NONE
// client): then a run of 8-bit bytes that is valid UTF-8 stays as it is. Throws std::runtime_error naming the line of a byte not valid in
// the character set.
std::string ScriptToUtf8(std::string_view text, const std::string& charset, bool keepUtf8Runs);

// The script's text (UTF-8, read from bytes of clientCharset, "" when taken as they stood) with
// every 8-bit literal introduced by another set than UTF-8 (_WIN1251 'ы') as the X'...' of the
// file's bytes: the server keeps those bytes, read in the introduced set, not the characters.
std::string IntroducedAsFileBytes(std::string_view utf8, const std::string& clientCharset);

// The script's bytes with every exception message (CREATE, ALTER or RECREATE EXCEPTION) that holds
// 8-bit bytes as the X'...' of those bytes: the server keeps a message in NONE, the bytes its
// client sent, whatever set the rest of the script is read in.
std::string ExceptionMessagesAsFileBytes(std::string_view text);

// UTF-8 text in the bytes of that character set (as a client of it sends it); nothing when a
// character has no code there.
std::optional<std::string> Utf8ToCharset(std::string_view utf8, const std::string& charset);

}  // namespace tarnwick::dbc
