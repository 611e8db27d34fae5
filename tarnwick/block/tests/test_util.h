#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/block/parse.h"

namespace tarnwick::block::test {

// "code:text" of every message, warnings marked with "w".
inline std::vector<std::string> Messages(const TParseContext& ctx) {
  std::vector<std::string> r;
  for (const auto& e : ctx.Errors.Items())
    r.push_back((e.Warning ? "w" : "") + std::to_string(e.Code) + ":" + GetParserMessage(e));
  return r;
}

inline std::vector<int> Kinds(const TParseContext& ctx) {
  std::vector<int> r;
  for (const auto& s : ctx.Statements) r.push_back(s->Kind);
  return r;
}

// A block around a body: "EXECUTE UVABLOCK AS <decls> BEGIN <body> END".
inline std::unique_ptr<TParseContext> Block(const std::string& body, const std::string& decls = {},
                                            int serverKind = 0, int dialect = 3) {
  return ParseUVABlock("EXECUTE UVABLOCK AS " + decls + " BEGIN " + body + " END", dialect,
                       serverKind);
}

// A procedure around a body.
inline std::unique_ptr<TParseContext> Proc(const std::string& body, const std::string& decls = {},
                                           int serverKind = 13, int dialect = 3,
                                           const std::string& params = {}) {
  return ParsePSQLModule("CREATE PROCEDURE P" + params + " AS " + decls + " BEGIN " + body +
                             " END",
                         dialect, serverKind);
}

}  // namespace tarnwick::block::test
