/*
 * Cuts PSQL source into tokens and rewrites or splits it by joining token texts again. A single
 * forward pass fills the token list; the body operations then look for the keywords BEGIN, END,
 * RETURNS and AS as whole tokens, so the same words inside a string, quoted name or comment are
 * not taken for them. Disabling wraps the statements in marked comments and adds a stub. Enabling
 * works on the plain text with regular expressions instead, so the marker strings and stub forms
 * used by the two directions must stay in step.
 */
#include "tarnwick/block/code_formatter.h"

#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::block {

namespace {

namespace ct = code_token;

// Code 0 is not a blank, so a NUL byte in the text becomes an Other token of its own.
bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }
bool IsWordChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#';
}
// Bytes of the UTF-8 character that starts with c (1 for a stray continuation byte).
std::size_t CharLength(unsigned char c) {
    // The tests run from the highest lead byte down: 0xE2 fails the first, passes the second and
    // gives 3.
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

// Used to leave comments out when checking whether a body holds nothing but its stub.
bool IsComment(int kind) { return kind == ct::BlockComment || kind == ct::LineComment; }

}  // namespace

// Drops the source as well; Tokenize resets the tokens and the position but keeps Text.
void TUVACodeFormatter::Clear() {
    Text.clear();
    tokens_.clear();
    pos_ = 0;
}

// The sign is tested before the cast, since a negative index would turn into a huge unsigned one.
std::string TUVACodeFormatter::TokenText(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < tokens_.size() ? tokens_[static_cast<std::size_t>(i)].text
                                                                    : std::string();
}

void TUVACodeFormatter::Tokenize() {
    tokens_.clear();
    pos_ = 0;
    while (ReadToken() != ct::End) {
    }
}

// Stores tokens from pos_ on and returns the kind of the first one that is neither a blank run nor
// a line comment. Those two are stored and the loop goes on, so one call may add several tokens,
// and End can come back after trailing blanks were stored.
int TUVACodeFormatter::ReadToken() {
    const std::string& t = Text;
    const std::size_t n = t.size();
    for (;;) {
        if (pos_ >= n) return ct::End;
        const std::size_t start = pos_;
        const auto c = static_cast<unsigned char>(t[pos_]);
        const char next = pos_ + 1 < n ? t[pos_ + 1] : '\0';
        // Stores the text from start up to end and moves pos_ there. Every end passed in lies
        // beyond start, which is what makes the loop in Tokenize finish.
        auto emit = [&](std::size_t end, int kind) {
            tokens_.push_back({t.substr(start, end - start), kind});
            pos_ = end;
            return kind;
        };
        if (IsBlank(c)) {
            std::size_t e = pos_;
            while (e < n && IsBlank(static_cast<unsigned char>(t[e]))) ++e;
            emit(e, ct::Blank);
            continue;  // the blanks are stored, the next token gives the kind
        }
        // Must come before the word test, or the q would be read as a word and the quote after it
        // as an ordinary string. A q inside or at the end of a longer word never gets here,
        // because the word is consumed whole.
        if ((c == 'q' || c == 'Q') && IsQStringStart(t, pos_)) return emit(SkipQString(t, pos_).end, ct::String);
        if (c == '\'' || c == '"') {
            std::size_t e = pos_ + 1;
            while (e < n) {
                if (t[e] == static_cast<char>(c)) {
                    // A doubled quote stands for one quote inside the literal, so 'it''s' stays a
                    // single token.
                    if (e + 1 < n && t[e + 1] == static_cast<char>(c)) {
                        e += 2;
                        continue;
                    }
                    ++e;
                    break;
                }
                // An unclosed quoted name ends at the line break, which limits the damage to one
                // line; a '...' string may span lines and runs to the end of the text if it is
                // never closed.
                if (c == '"' && (t[e] == '\r' || t[e] == '\n')) break;
                ++e;
            }
            return emit(e, c == '\'' ? ct::String : ct::QuotedName);
        }
        if (IsWordChar(c)) {
            std::size_t e = pos_;
            while (e < n && IsWordChar(static_cast<unsigned char>(t[e]))) ++e;
            return emit(e, ct::Word);
        }
        if (c == '-' && next == '-') {
            std::size_t e = t.find_first_of("\r\n", pos_);
            emit(e == std::string::npos ? n : e, ct::LineComment);
            continue;
        }
        if (c == '/' && next == '*') {
            const std::size_t close = t.find("*/", pos_ + 2);
            if (close != std::string::npos) return emit(close + 2, ct::BlockComment);
            // The stored text is two characters longer than what was read, so emit cannot be used
            // and pos_ is set to the end by hand.
            tokens_.push_back({t.substr(start) + "*/", ct::BlockComment});
            pos_ = n;
            return ct::BlockComment;
        }
        // The two-character operators are tried before the switch, which would otherwise split
        // them into single characters.
        if ((c == '!' && next == '=') || (c == '<' && next == '>')) return emit(pos_ + 2, ct::NotEqual);
        if (c == '<' && next == '=') return emit(pos_ + 2, ct::LessEqual);
        if (c == '>' && next == '=') return emit(pos_ + 2, ct::GreaterEqual);
        switch (c) {
        case '-': return emit(pos_ + 1, ct::Minus);
        case '(': return emit(pos_ + 1, ct::OpenParen);
        case ')': return emit(pos_ + 1, ct::CloseParen);
        case ',': return emit(pos_ + 1, ct::Comma);
        case ':': return emit(pos_ + 1, ct::Colon);
        case ';': return emit(pos_ + 1, ct::Semicolon);
        case '.': return emit(pos_ + 1, ct::Dot);
        case '=': return emit(pos_ + 1, ct::Equal);
        case '/': return emit(pos_ + 1, ct::Slash);
        case '>': return emit(pos_ + 1, ct::Greater);
        case '<': return emit(pos_ + 1, ct::Less);
        // The limit n matters for a multi-byte character cut off at the end of the text.
        default: return emit(std::min(n, pos_ + CharLength(c)), ct::Other);
        }
    }
}

namespace {

constexpr std::string_view kOpen = " /*$$UVA$$ ";
constexpr std::string_view kClose = " $$UVA$$*/ ";

std::string ReplaceText(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

using Tokens = std::vector<TUVACodeFormatter::Token>;

// The first (or last) token that reads word in any case; -1 when none.
int FindWord(const Tokens& tokens, std::string_view word, bool last = false) {
    // Compares whole token texts, delimiters included, so a quoted "BEGIN" does not match BEGIN.
    const int n = static_cast<int>(tokens.size());
    for (int k = 0; k < n; ++k) {
        const int i = last ? n - 1 - k : k;
        if (SameText(tokens[static_cast<std::size_t>(i)].text, word)) return i;
    }
    return -1;
}

// Joins the tokens from one index up to, but not including, the other; a limit past the list is
// cut to its size.
std::string Join(const Tokens& tokens, std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t i = from; i < to && i < tokens.size(); ++i) s += tokens[i].text;
    return s;
}

std::string DisableBody(std::string_view source, bool trigger) {
    TUVACodeFormatter f;
    f.Text = std::string(source);
    f.Tokenize();
    const Tokens& tokens = f.Tokens();
    // The first BEGIN and the last END enclose the whole body, nested blocks included. Without
    // such a pair the source comes back merely trimmed.
    const int begin = FindWord(tokens, "BEGIN");
    const int end = FindWord(tokens, "END", true);
    if (begin < 0 || end <= begin) return Trim(source);
    const bool returns = FindWord(tokens, "RETURNS") >= 0;

    // With the comments left out, a disabled body shrinks to its stub, which is how a second call
    // recognises it. A body written by hand as nothing but that stub is left alone as well.
    std::string inner;
    for (int i = begin + 1; i < end; ++i)
        if (!IsComment(tokens[static_cast<std::size_t>(i)].kind)) inner += tokens[static_cast<std::size_t>(i)].text;
    const char* stubPattern = trigger   ? R"(^(?i)POST_EVENT[\x01-\x20]+'\$\$UVA\$\$';$)"
                              : returns ? R"(^(?i)SUSPEND[\x01-\x20]*;$)"
                                        : R"(^(?i)EXIT[\x01-\x20]*;$)";
    if (CachedRegExpr(stubPattern).Matches(Trim(inner))) return Trim(source);

    std::string output;
    std::string pending;
    int wrapped = 0;
    // Puts the collected code into a marked comment and then adds the given text outside it.
    // Pending text of blanks alone is copied without markers and does not count as wrapped.
    auto flush = [&](const std::string& after) {
        if (!Trim(pending).empty()) {
            output += std::string(kOpen) + pending + std::string(kClose) + after;
            ++wrapped;
        } else {
            output += pending + after;
        }
        pending.clear();
    };
    for (int i = begin + 1; i < end; ++i) {
        const TUVACodeFormatter::Token& tok = tokens[static_cast<std::size_t>(i)];
        switch (tok.kind) {
        // Block comments do not nest, so an existing one has to stand between two wrapped pieces
        // and keeps its text.
        case code_token::BlockComment: flush(tok.text); break;
        case code_token::String:
            pending += ReplaceText(ReplaceText(tok.text, "/*", "$$UVA$$*//*"), "*/", "*//*$$UVA$$");
            break;
        case code_token::LineComment: {
            std::string s = ReplaceText(ReplaceText(tok.text, "/*", "/$$$$$"), "*/", "$$$$$/");
            pending += ReplaceText(ReplaceText(s, "/$$$$$", " $$UVA$$*/ /*"), "$$$$$/", "*/ /*$$UVA$$ ");
            break;
        }
        default: pending += tok.text;
        }
    }
    flush("");
    // A body of comments and blanks alone has nothing wrapped and gets no stub. Otherwise "BEGIN x
    // = 1; END" of a procedure without RETURNS ends in "EXIT;", a line break and "END".
    if (wrapped > 0)
        output += std::string(trigger ? "POST_EVENT '$$UVA$$';" : returns ? "SUSPEND;" : "EXIT;") + "\r\n";
    // The result stops at this END; tokens after it are not carried over.
    output += tokens[static_cast<std::size_t>(end)].text;
    return Trim(Join(tokens, 0, static_cast<std::size_t>(begin) + 1) + output);
}

std::string EnableBody(std::string_view source, bool trigger) {
    // Without a marker nothing is removed, so a genuine final EXIT or SUSPEND of an enabled body
    // survives.
    if (!CachedRegExpr(R"((?i)/\*\$\$UVA\$\$)").Matches(source)) return Trim(source);
    std::string text(source);
    // The spaced forms go first, so that the spaces added by the wrapping vanish with them; the
    // bare forms then remove the marks placed inside strings.
    for (const char* marker :
         {R"((?i) /\*\$\$UVA\$\$ )", R"((?i)/\*\$\$UVA\$\$)", R"((?i) \$\$UVA\$\$\*/ )", R"((?i)\$\$UVA\$\$\*/)"})
        text = CachedRegExpr(marker).ReplaceAll(text, "");
    const RegExpr& stub =
        CachedRegExpr(trigger ? R"((?i)[\x01-\x20]+POST_EVENT[\x01-\x20]+'\$\$UVA\$\$';[\x01-\x20]+END[\x01-\x20]*$)"
                              : R"((?i)[\x01-\x20]*(EXIT|SUSPEND);[\x01-\x20]+END[\x01-\x20]*$)");
    const RegMatch m = stub.Find(text);
    if (m.found) {
        const std::string matched = text.substr(m.start, m.length);
        // Only the stub is dropped: the blanks before END and the END itself are put back as they
        // were matched.
        const RegMatch endPart = CachedRegExpr(R"((?i)[\x01-\x20]+END[\x01-\x20]*$)").Find(matched);
        text.replace(m.start, m.length, endPart.found ? matched.substr(endPart.start) : std::string("\r\nEND"));
    }
    return Trim(text);
}

}  // namespace

std::string DisableModuleBody(std::string_view source) { return DisableBody(source, false); }
std::string DisableTriggerBody(std::string_view source) { return DisableBody(source, true); }
std::string EnableModuleBody(std::string_view source) { return EnableBody(source, false); }
std::string EnableTriggerBody(std::string_view source) { return EnableBody(source, true); }

ModuleSourceParts SplitModuleSource(std::string_view source) {
    TUVACodeFormatter f;
    f.Text = std::string(source);
    f.Tokenize();
    // A copy, because the list is shortened from its end as the parts are taken.
    Tokens tokens = f.Tokens();
    ModuleSourceParts parts;
    const int begin = FindWord(tokens, "BEGIN");
    if (begin < 0) throw ECodeFormatterError("List index out of bounds (-1)");
    parts.body = Join(tokens, static_cast<std::size_t>(begin), tokens.size());
    tokens.resize(static_cast<std::size_t>(begin));
    // Each part takes the tokens after its word to the end and cuts them (and the word) off.
    auto cutAfter = [&tokens](std::string_view word, std::string& part) {
        const int at = FindWord(tokens, word);
        if (at < 0) return;
        part = Join(tokens, static_cast<std::size_t>(at) + 1, tokens.size());
        tokens.resize(static_cast<std::size_t>(at));
    };
    // The order runs from right to left: taking RETURNS first would swallow AS and the
    // declarations. "P (A INT) RETURNS (B INT) AS DECLARE C INT; BEGIN END" gives " DECLARE C INT;
    // ", then " (B INT) ", then "(A INT) ", blanks kept.
    cutAfter("AS", parts.declarations);
    cutAfter("RETURNS", parts.returns);
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == code_token::OpenParen) {
            parts.parameters = Join(tokens, i, tokens.size());
            break;
        }
    return parts;
}

}  // namespace tarnwick::block
