#pragma once
// TUVACodeFormatter: a small tokenizer for the sources of stored procedures and triggers, and
// the operations that rest on its tokens:
// - DisableModuleBody / DisableTriggerBody turn a body into comments between $$UVA$$ markers with
//   a stub statement in its place (EXIT;, SUSPEND; or POST_EVENT '$$UVA$$';), so the object can be
//   created before the objects it uses exist; a body disabled already is left as it is;
// - EnableModuleBody / EnableTriggerBody undo that;
// - SplitModuleSource cuts a procedure source into parameters, RETURNS part, declarations, body.
// Concatenating the tokens gives the text back, except that an unterminated block comment is
// closed. Each caller uses an object of its own (the operations below make one per call).
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::block {

namespace code_token {
enum Kind : int {
    End = 1,           // no token is stored for it
    Word = 2,          // letters, digits, _ $ # (numbers too)
    QuotedName = 3,    // "..."
    String = 4,        // '...'
    Minus = 5,
    OpenParen = 7,
    CloseParen = 8,
    Comma = 9,
    Colon = 10,
    Semicolon = 11,
    Dot = 12,
    BlockComment = 13,
    Equal = 14,
    Slash = 15,
    Other = 16,        // any other character (a whole UTF-8 character), and "!"
    Blank = 17,        // a run of codes 1 to 32
    LineComment = 18,  // "--" to the end of the line, the line break not included
    NotEqual = 22,     // "!=" or "<>"
    Greater = 23,
    GreaterEqual = 24,
    Less = 25,
    LessEqual = 26,
};
}  // namespace code_token

// A source that SplitModuleSource cannot cut (it has no BEGIN).
class ECodeFormatterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TUVACodeFormatter {
public:
    struct Token {
        std::string text;
        int kind = 0;
    };

    std::string Text;

    // Clears the token list and reads Text to its end.
    void Tokenize();
    const std::vector<Token>& Tokens() const { return tokens_; }
    // The text of token i; empty outside the list.
    std::string TokenText(int i) const;
    void Clear();

private:
    int ReadToken();
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;  // 0-based byte offset into Text
};

std::string DisableModuleBody(std::string_view source);
std::string DisableTriggerBody(std::string_view source);
std::string EnableModuleBody(std::string_view source);
std::string EnableTriggerBody(std::string_view source);

struct ModuleSourceParts {
    std::string parameters;    // "(" ... up to RETURNS or AS, the parenthesis included; empty when none
    std::string returns;       // after RETURNS up to AS; empty when none
    std::string declarations;  // after AS up to BEGIN
    std::string body;          // from BEGIN to the end
};
// Raises ECodeFormatterError for a source without a BEGIN token.
ModuleSourceParts SplitModuleSource(std::string_view source);

}  // namespace tarnwick::block
