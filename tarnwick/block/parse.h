#pragma once
#include <memory>
#include <string_view>

#include "tarnwick/block/keywords.h"
#include "tarnwick/block/parse_context.h"

// Entry points of the block language parser. Each parses one source unit and returns a new
// context that the caller owns; the caller reads its message list (Errors.GetErrorCount() == 0
// means the parse succeeded). A parse that cannot go on (nesting deeper than the parser's stack,
// a number literal that does not convert) raises EBlockParseError. Parses are independent and
// share no state, so they may run on several threads at once.
namespace tarnwick::block {

// A procedural block: EXECUTE UVABLOCK ... AS ... (block words on; no usage warnings; the
// context's Source is left empty).
std::unique_ptr<TParseContext> ParseUVABlock(std::string_view text, int dialect, int serverKind);

// A stored procedure, trigger or view source (SQL words only; the context keeps the source;
// warnings for variables never used, never read, or read before assignment).
std::unique_ptr<TParseContext> ParsePSQLModule(std::string_view text, int dialect,
                                               int serverKind);

// An EXECUTE BLOCK source: as ParsePSQLModule with the keyword BLOCK.
std::unique_ptr<TParseContext> ParsePSQLExecuteBlock(std::string_view text, int dialect,
                                                     int serverKind);

// The keyword list a parse of that kind uses (the script engine builds its own from it).
TKeywordList ParseKeywords(int serverKind, int dialect, bool block, bool executeBlock);

}  // namespace tarnwick::block
