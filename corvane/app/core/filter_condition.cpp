/*
 * Converts a filter between its tree, its WHERE text and its file form, and checks stored sort
 * orders. nodeText walks the tree and writes the text; FilterParser reads that text back by
 * recursive descent, with body, item and condition calling one another over a single current
 * token. Both directions look fields up in the caller's list and raise FilterError for an unknown
 * one. The file functions wrap the text in a signature and a case line. A change to what nodeText
 * writes needs the matching change in the parser, or saved filters stop loading.
 */
#include "corvane/app/core/filter_condition.h"

#include "aside/aside_file.h"
#include "corvane/app/core/system_error_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane {

namespace {

constexpr const char* kSignature = "CORVANE-FILTER 1";
// Limits how deep body may nest, and so the recursion a text from outside can cause.
constexpr int kMaxDepth = 32;

// The match is exact, including case. The pointer refers into fields and is valid only while that
// list is unchanged.
const FilterField* fieldOf(const FilterFields& fields, const std::string& origin) {
    for (const auto& f : fields)
        if (f.origin == origin) return &f;
    return nullptr;
}

// Accepts "-12" and "3.5" but refuses "", "-", ".5", "5." and "1.2.3": the point clears digits, so
// at least one digit must stand on each side of it.
bool isNumber(const std::string& s) {
    std::size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            digits = true;
        } else if (s[i] == '.' && !point && digits) {
            point = true;
            digits = false;
        } else {
            return false;
        }
    }
    return digits;
}

// Doubles each inner quote, so O'Neil becomes 'O''Neil' and the value cannot end its literal
// early; next() undoes this.
std::string quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

bool textOperator(const std::string& op) { return op == "LIKE" || op == "NOT LIKE" || op == "CONTAINING" || op == "STARTING WITH"; }

// Returns an empty string for a group without conditions. The field and operator go into the text
// unquoted, so both are checked against their lists first.
std::string nodeText(const FilterNode& node, bool root, bool caseSensitive, const FilterFields& fields) {
    if (node.kind == FilterNode::Condition) {
        const FilterField* f = fieldOf(fields, node.origin);
        if (!f) throw FilterError("Поле \"" + node.origin + "\" не может участвовать в фильтре");
        const auto& ops = filterOperators();
        if (std::find(ops.begin(), ops.end(), node.op) == ops.end())
            throw FilterError("Недопустимая операция фильтра: " + node.op);
        const bool upper = !caseSensitive && f->text;
        std::string c = upper ? "UPPER(" + f->origin + ")" : f->origin;
        c += " " + node.op;
        if (operatorTakesValue(node.op)) {
            // A bare number is written only for a non-text field with a comparing operator: value
            // 5 gives "= 5", but LIKE gives "LIKE '5'". With case ignored, a text field gives
            // "UPPER(T.NAME) = UPPER('abc')".
            std::string v = !f->text && !textOperator(node.op) && isNumber(node.value) ? node.value : quoted(node.value);
            c += " " + (upper ? "UPPER(" + v + ")" : v);
        }
        return node.negated ? "NOT (" + c + ")" : c;
    }
    std::string body;
    for (const auto& child : node.children) {
        const std::string t = nodeText(child, false, caseSensitive, fields);
        if (t.empty()) continue;
        if (!body.empty()) body += node.all ? " AND " : " OR ";
        body += t;
    }
    // Tested before the negation, so an empty negated group vanishes instead of leaving "NOT ()",
    // which is not valid SQL.
    if (body.empty()) return {};
    if (node.negated) return "NOT (" + body + ")";
    return root ? body : "(" + body + ")";
}

// The tokens of a WHERE body as filterText writes it.
struct Token {
    enum Kind { End, Word, Literal, Number, Punct } kind = End;
    std::string text;
};

// Holds one token of lookahead in tok_, filled by the constructor and advanced by next(). It keeps
// references to the text and the fields, so both must outlive the parser.
class FilterParser {
public:
    FilterParser(const std::string& text, const FilterFields& fields) : s_(text), fields_(fields) { next(); }

    Filter parse() {
        Filter f;
        f.root = body(0);
        if (tok_.kind != Token::End) fail();
        f.caseSensitive = !upperSeen_;
        return f;
    }

private:
    [[noreturn]] void fail() const { throw FilterError("Условие фильтра не распознано"); }

    void next() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        tok_ = {};
        if (pos_ >= s_.size()) return;
        const char c = s_[pos_];
        if (c == '\'') {
            tok_.kind = Token::Literal;
            for (++pos_;; ++pos_) {
                if (pos_ >= s_.size()) fail();
                if (s_[pos_] == '\'') {
                    // A doubled quote stands for one quote in the value; this step and the loop's
                    // own increment skip the pair. A literal still open at the end of the text is
                    // refused.
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                        tok_.text += '\'';
                        ++pos_;
                        continue;
                    }
                    ++pos_;
                    return;
                }
                tok_.text += s_[pos_];
            }
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && pos_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
            tok_.kind = Token::Number;
            tok_.text += s_[pos_++];
            while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) tok_.text += s_[pos_++];
            if (!isNumber(tok_.text)) fail();
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            tok_.kind = Token::Word;
            // The point belongs to the word, so "TABLE.COLUMN" arrives as a single token.
            while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' ||
                                        s_[pos_] == '$' || s_[pos_] == '.'))
                tok_.text += s_[pos_++];
            return;
        }
        tok_.kind = Token::Punct;
        // The two-character operators are tried first, otherwise "<=" would be read as "<"
        // followed by "=".
        for (const char* p : {"<>", "<=", ">="})
            if (s_.compare(pos_, 2, p) == 0) {
                tok_.text = p;
                pos_ += 2;
                return;
            }
        if (std::string("()=<>").find(c) == std::string::npos) fail();
        tok_.text = std::string(1, c);
        ++pos_;
    }

    // The token may be in either case, but word must be given in capitals, as only the token is
    // converted.
    bool keyword(const char* word) const {
        if (tok_.kind != Token::Word || tok_.text.size() != std::char_traits<char>::length(word)) return false;
        for (std::size_t i = 0; i < tok_.text.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(tok_.text[i])) != word[i]) return false;
        return true;
    }
    bool punct(const char* p) const { return tok_.kind == Token::Punct && tok_.text == p; }
    void expectPunct(const char* p) {
        if (!punct(p)) fail();
        next();
    }

    // Reads one or more items joined by the same connective. "a AND b OR c" is refused, so the
    // tree never depends on SQL precedence; mixing needs parentheses, as nodeText writes them. It
    // stops at the first other token, which the caller must check.
    FilterNode body(int depth) {
        if (depth > kMaxDepth) fail();
        FilterNode g = FilterNode::group(true);
        g.children.push_back(item(depth));
        int connective = -1;
        while (keyword("AND") || keyword("OR")) {
            const int c = keyword("AND") ? 1 : 0;
            if (connective >= 0 && connective != c) fail();  // one connective a group
            connective = c;
            next();
            g.children.push_back(item(depth));
        }
        // A single item leaves connective at -1 and so makes an AND group.
        g.all = connective != 0;
        return g;
    }

    FilterNode item(int depth) {
        if (keyword("NOT")) {
            next();
            expectPunct("(");
            FilterNode inner = body(depth + 1);
            expectPunct(")");
            // "NOT (condition)" is a negated condition; anything longer a negated group.
            if (inner.children.size() == 1 && inner.children[0].kind == FilterNode::Condition &&
                !inner.children[0].negated) {
                FilterNode c = inner.children[0];
                c.negated = true;
                return c;
            }
            inner.negated = true;
            return inner;
        }
        if (punct("(")) {
            next();
            FilterNode inner = body(depth + 1);
            expectPunct(")");
            return inner;
        }
        return condition();
    }

    // Reads a field, an operator and, where the operator takes one, a value. The operator is
    // rebuilt in the exact spelling of filterOperators, which nodeText compares against.
    FilterNode condition() {
        bool upper = false;
        std::string origin;
        if (keyword("UPPER")) {
            next();
            expectPunct("(");
            origin = tok_.text;
            if (tok_.kind != Token::Word) fail();
            next();
            expectPunct(")");
            upper = true;
        } else {
            if (tok_.kind != Token::Word) fail();
            origin = tok_.text;
            next();
        }
        if (!fieldOf(fields_, origin)) throw FilterError("Поле \"" + origin + "\" не может участвовать в фильтре");
        std::string op;
        if (tok_.kind == Token::Punct && tok_.text != "(" && tok_.text != ")") {
            op = tok_.text;
            next();
        } else if (keyword("LIKE") || keyword("CONTAINING")) {
            op = keyword("LIKE") ? "LIKE" : "CONTAINING";
            next();
        } else if (keyword("NOT")) {
            next();
            if (!keyword("LIKE")) fail();
            op = "NOT LIKE";
            next();
        } else if (keyword("STARTING")) {
            next();
            if (!keyword("WITH")) fail();
            op = "STARTING WITH";
            next();
        } else if (keyword("IS")) {
            next();
            op = "IS NULL";
            if (keyword("NOT")) {
                op = "IS NOT NULL";
                next();
            }
            if (!keyword("NULL")) fail();
            next();
        } else {
            fail();
        }
        std::string value;
        if (operatorTakesValue(op)) {
            bool upperValue = false;
            if (keyword("UPPER")) {
                next();
                expectPunct("(");
                upperValue = true;
            }
            if (tok_.kind != Token::Literal && tok_.kind != Token::Number) fail();
            value = tok_.text;
            next();
            if (upperValue) expectPunct(")");
            // UPPER must wrap both sides or neither; "UPPER(T.NAME) = 'abc'" is refused because
            // nodeText never writes it.
            if (upperValue != upper) fail();
        }
        // One UPPER anywhere makes parse() mark the whole filter as ignoring case.
        upperSeen_ = upperSeen_ || upper;
        return FilterNode::condition(origin, op, value);
    }

    const std::string& s_;
    const FilterFields& fields_;
    std::size_t pos_ = 0;
    Token tok_;
    bool upperSeen_ = false;
};

}  // namespace

// An operator added here must also be recognised by FilterParser::condition, or the text written
// with it cannot be read back.
const std::vector<std::string>& filterOperators() {
    static const std::vector<std::string> ops = {"=",    "<>",       "<",          ">",             "<=",     ">=",
                                                 "LIKE", "NOT LIKE", "CONTAINING", "STARTING WITH", "IS NULL", "IS NOT NULL"};
    return ops;
}

bool operatorTakesValue(const std::string& op) { return op != "IS NULL" && op != "IS NOT NULL"; }

FilterNode FilterNode::condition(std::string origin, std::string op, std::string value, bool negated) {
    FilterNode n;
    n.kind = Condition;
    n.origin = std::move(origin);
    n.op = std::move(op);
    n.value = std::move(value);
    n.negated = negated;
    return n;
}

FilterNode FilterNode::group(bool all, std::vector<FilterNode> children, bool negated) {
    FilterNode n;
    n.all = all;
    n.children = std::move(children);
    n.negated = negated;
    return n;
}

bool Filter::empty() const {
    // A tree of groups only has no condition.
    std::vector<const FilterNode*> todo{&root};
    // Walks with its own stack and stops at the first condition. The pointers hold because the
    // tree is not changed meanwhile.
    while (!todo.empty()) {
        const FilterNode* n = todo.back();
        todo.pop_back();
        if (n->kind == FilterNode::Condition) return false;
        for (const auto& c : n->children) todo.push_back(&c);
    }
    return true;
}

std::string filterText(const Filter& filter, const FilterFields& fields) {
    return nodeText(filter.root, true, filter.caseSensitive, fields);
}

Filter parseFilterText(const std::string& text, const FilterFields& fields) {
    // Blank text means no filter. It is answered here because the parser demands at least one
    // condition.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    return FilterParser(text, fields).parse();
}

std::string filterFileText(const Filter& filter, const FilterFields& fields) {
    return std::string(kSignature) + "\nCASE " + (filter.caseSensitive ? "1" : "0") + "\nWHERE " +
           filterText(filter, fields) + "\n";
}

Filter parseFilterFile(const std::string& content, const FilterFields& fields) {
    const auto fail = [] { return FilterError("Файл не является файлом фильтра"); };
    std::istringstream in(content);
    std::string signature, caseLine;
    if (!std::getline(in, signature) || signature != kSignature) throw fail();
    if (!std::getline(in, caseLine) || (caseLine != "CASE 1" && caseLine != "CASE 0")) throw fail();
    // Offset just past the two lines and their line feeds: 16 + 1 + 6 + 1 = 24. The rest is taken
    // by offset, not by line, since a literal may contain line breaks. Without a line feed after
    // the case line the offset exceeds the size, and compare would throw.
    const std::size_t at = signature.size() + 1 + caseLine.size() + 1;
    if (at > content.size() || content.compare(at, 6, "WHERE ") != 0) throw fail();
    std::string text = content.substr(at + 6);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    Filter f = parseFilterText(text, fields);
    // The text shows ignored case only through UPPER, which "T.N = 5" lacks on a number field, so
    // the case line supplies it. UPPER in the text wins over "CASE 1".
    f.caseSensitive = f.caseSensitive && caseLine == "CASE 1";
    return f;
}

void saveFilterFile(const std::string& path, const Filter& filter, const FilterFields& fields) {
    // Built before the file is opened, so an invalid filter raises its error without touching the
    // path.
    const std::string text = filterFileText(filter, fields);
    try {
        aside::AsideFile out(path);
        // The inner handler separates write failures from failures to create the file. Its
        // FilterError is no aside::FileError, so the outer handler lets it through.
        try {
            out.Write(text);
            out.Commit();
        } catch (const aside::FileError& e) {
            throw FilterError("Ошибка записи файла \"" + path + "\": " + systemErrorText(e.Code()));
        }
    } catch (const aside::FileError& e) {
        throw FilterError("Невозможно создать файл \"" + path + "\": " + systemErrorText(e.Code()));
    }
}

Filter loadFilterFile(const std::string& path, const FilterFields& fields) {
    std::error_code ec;
    // Opening a directory as a stream can succeed on Linux and fail only on reading, so it is
    // refused beforehand. A missing path gives false here and fails at the open below.
    if (std::filesystem::is_directory(path, ec))
        throw FilterError("Невозможно открыть файл \"" + path + "\": " + systemErrorText(EISDIR));
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FilterError("Невозможно открыть файл \"" + path + "\": " + systemErrorText(errno));
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw FilterError("Ошибка чтения файла \"" + path + "\": " + systemErrorText(errno));
    return parseFilterFile(content.str(), fields);
}

// Rebuilds the list from known origins, so "T.A desc, T.B" becomes "T.A DESC,T.B". Empty text
// gives an empty list; an empty item between commas, a third word or an explicit ASC is refused.
// Repeated origins are kept.
std::string checkedOrderString(const std::string& text, const std::vector<std::string>& origins) {
    std::string out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::istringstream words(item);
        std::string origin, direction, extra;
        words >> origin >> direction >> extra;
        std::transform(direction.begin(), direction.end(), direction.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (origin.empty() || !extra.empty() || (!direction.empty() && direction != "DESC") ||
            std::find(origins.begin(), origins.end(), origin) == origins.end())
            throw FilterError("Порядок сортировки не распознан: " + text);
        if (!out.empty()) out += ",";
        out += origin + (direction.empty() ? "" : " DESC");
    }
    return out;
}

}  // namespace corvane
