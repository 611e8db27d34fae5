#pragma once
#include <string_view>
#include <vector>

#include "tarnwick/block/keywords.h"

// The scanner of the block language: turns a block, procedure, trigger, view or EXECUTE BLOCK
// source into tokens. Positions are 1-based code point offsets into the source, whatever its
// line ends (LF, CR LF or CR): Start is the offset of the token's first character, End the
// offset of the character after its last one. Comments and white space make no tokens.
namespace tarnwick::block {

struct TToken {
  int Code = 0;           // token code (tokens.h), 0 at the end of the text
  int Start = 0;          // 1-based offset of the first character
  int End = 0;            // 1-based offset of the character after the token
  int Line = 1;           // 1-based line of the first character
  std::string_view Text;  // the token as written (quoted texts with their quotes)
};

struct TScannerOptions {
  int Dialect = 3;     // a double-quoted text is an identifier in dialect 3, else a string
  int ServerKind = 0;  // names that begin with $ or @ are identifiers only on some servers
};

// Scans the whole text. The last token is always the end token (code 0) placed just after the
// text. The text must outlive the tokens (they point into it).
std::vector<TToken> ScanText(std::string_view text, const TKeywordList& keywords,
                             const TScannerOptions& options);

}  // namespace tarnwick::block
