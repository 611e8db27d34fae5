#pragma once
#include <stdexcept>
#include <string>

namespace tarnwick::block {

// A parse that cannot go on: parser stack overflow from too deep nesting
// ("yyerror: yyparse stack overflow, ...") or a number literal that does not convert.
// Syntax errors and checks are parser messages instead (TParserErrors).
class EBlockParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarnwick::block
