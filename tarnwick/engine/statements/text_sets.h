#pragma once
// The character set of a script file the engine writes or reads back: the SET NAMES at its head,
// and texts moved from one set to another with an error that names the character that failed.
#include <string>
#include <string_view>

namespace tarnwick {

// The set named by a SET NAMES statement that opens the text (after a byte-order mark, blanks and
// comments, however long); "" when the text opens with anything else. The first statement is read
// within kNamesHeadSize bytes: when the text goes on past them (more) and they hold only the start
// of a SET NAMES, the head cannot be told and CharsetError says so.
inline constexpr std::size_t kNamesHeadSize = 4096;
std::string NamesAtHead(std::string_view head, bool more = false);
// The same for a file's first bytes; "" when it cannot be read.
std::string NamesAtHeadOfFile(const std::string& fileName);

// Bytes of one Firebird set as another (unchanged when either is NONE or OCTETS). A character the
// target set lacks, or bytes that are no text of the source set, raise CharsetError naming them.
std::string RecodeNaming(std::string_view text, int fromCharset, int toCharset);

}  // namespace tarnwick
