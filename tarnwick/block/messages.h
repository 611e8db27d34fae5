#pragma once
#include <memory>
#include <string>
#include <vector>

// The parser's messages: errors and warnings with a code (0..33), the 0-based offset and the
// length (in characters) of the token they are about, and the text that the code uses.
namespace tarnwick::block {

namespace msg {
constexpr int Syntax = 0, UnknownVariable = 1, Redeclared = 2, NeverUsed = 3,
              TimeDialect = 4, Asterisk = 5, EmptyBlock = 6, NoBigint = 7,
              NoExecuteStatement = 8, NoDynamicException = 9, NoGroupByExpression = 10,
              NoBoolean = 11, NotSupported = 12, NoOrderByExpression = 13, NoMoney = 14,
              NoSavepoints = 15, NoDefaults = 16, NoTrimSide = 17, ExceptionTooLong = 18,
              NotEnoughParams = 19, TooManyParams = 20, SemicolonAfterEnd = 21,
              UnknownOption = 22, UnknownBlock = 23, UnknownCursor = 24, NoDerivedTable = 25,
              NoOrderByInView = 26, PointlessSuspend = 27, MightNotBeInitialized = 28,
              NeverRead = 29, MissingWhere = 30, MatchedExpected = 31, NoCreateOrAlter = 32,
              AutonomousExpected = 33;
}

struct TParserError {
  int Code = 0;
  int Offset = 0;   // characters in front of the token the message is about
  int Length = 0;   // that token's length in characters
  bool Warning = false;
  std::string Text;  // a name or a whole message text, as the code uses it
  int Detail = 0;    // variable kind (0, 1, 2) of the usage warnings 3, 28 and 29
  // The exception-message limit that message 18 quotes.
  int Limit = 78;
};

// The messages of one parse, in the order they were added.
class TParserErrors {
 public:
  TParserError& Add(int code, std::string text, int offset, int length, bool warning,
                    int detail = 0);
  void Clear() { items_.clear(); }
  // The number of messages that are not warnings; a parse succeeded when it is 0.
  int GetErrorCount() const;
  int Count() const { return static_cast<int>(items_.size()); }
  const TParserError& operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
  const std::vector<TParserError>& Items() const { return items_; }

 private:
  std::vector<TParserError> items_;
};

// The text of a message.
std::string GetParserMessage(const TParserError& message);

}  // namespace tarnwick::block
