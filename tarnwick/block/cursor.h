#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::block {

// A name with a number beside it: a table with its source position, a WHEN code with its
// object tag (1 exception, 2 GDSCODE, 3 SQLCODE), a used object with its dbo kind, a sub-select
// text with start * 100000 + length.
struct TTaggedText {
  std::string Text;
  std::int64_t Tag = 0;
  bool operator==(const TTaggedText&) const = default;
};

// A cursor declared with DECLARE name CURSOR FOR ( select ). The interpreter keeps its query.
struct TSQLCursor {
  std::string Name;          // normalised
  std::string SelectText;    // its SELECT, cut from the source after the parse
  std::string DeclaredName;  // as written
  int SelectStart = 0;       // 1-based position of SELECT
  int SelectEnd = 0;         // position after the closing parenthesis
  std::vector<std::string> Fields;
  std::vector<TTaggedText> Tables;  // tables of its SELECT with their positions
};

using TSQLCursors = std::vector<std::unique_ptr<TSQLCursor>>;

}  // namespace tarnwick::block
