// Tokens, blocks and PSQL statements of the body grammar.
#include <unordered_set>

#include "tarnwick/DBComparer/constraint.h"
#include "tarnwick/DBComparer/field.h"
#include "tarnwick/DBComparer/parser.h"
#include "tarnwick/DBComparer/psql_grammar.h"
#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// Firebird 3 words, double-quoted names, Q-strings and X-strings; no terminator.
class BodyScanner : public TCustomParser {
public:
    explicit BodyScanner(TIBSQLServerVersionType version) {
        SetTerm("");
        Version = version;
        Dialect = 3;
    }
    bool Introducer = false;

protected:
    // Adds two rules to the base scanner. For _UTF8 'abc' it yields two String tokens: the first
    // with Introducer set, the second without, which is how the grammar can tell a character set
    // prefix from the literal itself.
    void ScanToken() override {
        // Cleared for every token, because ParseBody copies the flag into each Tok it builds.
        Introducer = false;
        const char c = Ch();
        if (c == '_' && ((Peek() >= 'A' && Peek() <= 'Z') || (Peek() >= 'a' && Peek() <= 'z'))) {
            Advance();
            ReadIdent();
            Token = tk::String;  // stands for the literal that follows
            Introducer = true;
            return;
        }
        TCustomParser::ScanToken();
        // The base scanner can hand over double-quoted text as a String. Here it is a name, so it
        // becomes an Ident and later counts as a word that is never a keyword.
        if (Token == tk::String && QuoteChar == '"') Token = tk::Ident;
    }
};

// Takes a column counted from 1, as tokens carry it, and stores it counted from 0. The body's
// prefix goes before the text, so callers pass the bare message.
void AddError(TMsgManager& messages, const BodyText& body, const std::string& text, int line, int column) {
    messages.AddAt(body.Prefix + text, body.ScriptName, column - 1, line, TMsgManager::kError);
}

// The limits of a text that are checked before its tokens are read.
bool WithinLimits(const BodyText& body, TMsgManager& messages, const BodyLimits& limits) {
    if (body.Text.size() > limits.MaxBytes) {
        AddError(messages, body, "Text longer than " + std::to_string(limits.MaxBytes) + " bytes.", body.Line,
                 body.Column);
        return false;
    }
    std::size_t lineStart = 0;
    int line = body.Line;
    // Runs one step past the last byte so that a final line without a newline is measured too. For
    // "ab\ncd" the checks happen at i = 2 and i = 5, each finding a length of 2. A line of exactly
    // MaxLine bytes passes.
    for (std::size_t i = 0; i <= body.Text.size(); ++i) {
        if (i == body.Text.size() || body.Text[i] == '\n') {
            if (i - lineStart > limits.MaxLine) {
                AddError(messages, body, "Line longer than " + std::to_string(limits.MaxLine) + " bytes.", line, 1);
                return false;
            }
            lineStart = i + 1;
            ++line;
        }
    }
    return true;
}

}  // namespace

namespace psql {

bool Grammar::Reserved(const std::string& upper) const { return IBReservedWord(upper, Version()); }

Grammar::Grammar(std::vector<Tok> toks, const BodyText& body, TBodyUses& uses, TMsgManager& messages,
                 const BodyLimits& limits)
    : toks_(std::move(toks)), body_(body), uses_(uses), messages_(messages), limits_(limits) {}

// Every recursive rule puts a Level on its stack, so deep nesting ends in a message instead of
// exhausting the call stack. If the constructor throws, the destructor does not run and depth_
// stays raised; Stop then ends the parse in ParseBody and the Grammar goes with it.
Grammar::Level::Level(Grammar& g) : g_(g) {
    if (++g_.depth_ > g_.limits_.MaxDepth)
        g_.Error("Nesting deeper than " + std::to_string(g_.limits_.MaxDepth) + " levels.");
}

// The results are ordered by release so that Has can compare them with >=. A server type that is
// not listed falls to 0 and is refused every form guarded by a level of 1 or more.
int Grammar::ServerLevel() const {
    switch (Version()) {
        case st_FireBird_1x: case st_Yaffil_1x: return 1;
        case st_FireBird_15: return 2;
        case st_Firebird_20: return 3;
        case st_Firebird_21: return 4;
        case st_Firebird_25: return 5;
        case st_Firebird_30: return 6;
        default: return 0;  // InterBase
    }
}

void Grammar::Since(int level, const char* what, const Tok& at, bool yaffil) const {
    // Yaffil ranks as level 1, so a form of level 3 is refused there unless the caller passes
    // yaffil = true.
    if (Has(level) || (yaffil && Version() == st_Yaffil_1x)) return;
    ErrorAt(at, std::string(what) + " is not supported by the server version.");
}

const Tok& Grammar::Peek(std::size_t n) const {
    const std::size_t i = pos_ + n;
    // Looking past the end gives the last token, which is Eof because ParseBody stores it before
    // it stops. Lookahead therefore needs no bounds check by the callers, but toks_ must not be
    // empty.
    return i < toks_.size() ? toks_[i] : toks_.back();
}

bool Grammar::IsAt(std::size_t n, const char* word) const {
    const Tok& t = Peek(n);
    // An exact comparison is enough, since unquoted words were put in upper case when the tokens
    // were built. A quoted "BEGIN" never matches the keyword.
    return t.word && !t.quoted && t.text == word;
}

bool Grammar::Accept(const char* word) {
    if (!Is(word)) return false;
    Next();
    return true;
}

bool Grammar::AcceptCode(int code) {
    if (!IsCode(code)) return false;
    Next();
    return true;
}

std::string Grammar::Shown() const {
    const Tok& t = T();
    if (t.code == tk::Eof) return TokenName(tk::Eof);
    return t.raw;
}

void Grammar::ErrorAt(const Tok& at, const std::string& text) const {
    // The message must be recorded before the throw: Stop carries no text, and ParseBody only
    // turns it into a false result.
    AddError(messages_, body_, text, at.line, at.column);
    throw Stop{};
}

void Grammar::Error(const std::string& text) const { ErrorAt(T(), text); }

void Grammar::Expect(int code) {
    if (IsCode(code)) {
        Next();
        return;
    }
    std::string cur = TokenName(T().code);
    if (T().code == tk::Ident) cur += ": " + T().text;
    Error("Missing: " + TokenName(code) + " (" + cur + ")");
}

void Grammar::ExpectWord(const char* word) {
    if (Accept(word)) return;
    std::string cur = TokenName(T().code);
    if (T().code == tk::Ident) cur += ": " + T().text;
    Error(std::string("Missing: ") + word + " (" + cur + ")");
}

// A quoted word can always be a name. An unquoted one depends on the server version, so the same
// text may be a name for one server and a keyword for another.
bool Grammar::IsName() const { return T().word && (T().quoted || !Reserved(T().text)); }

BodyName Grammar::Name() {
    if (!IsName()) Expect(tk::Ident);
    BodyName n = At();
    Next();
    return n;
}

void Grammar::OpenScope() {
    // Scope changes are held in the same list as the names, so that on release each name still
    // falls inside the scope in which it was read.
    if (!held_.empty()) held_.back().push_back({3, {}, {}});
    else uses_.OpenScope();
}

void Grammar::CloseScope() {
    if (!held_.empty()) held_.back().push_back({4, {}, {}});
    else uses_.CloseScope();
}

void Grammar::EmitColumn(const BodyName& qualifier, const BodyName& column) {
    if (!held_.empty()) held_.back().push_back({0, qualifier, column});
    else uses_.Column(qualifier, column);
}

void Grammar::EmitRelation(const BodyName& name, const BodyName& alias) {
    if (!held_.empty()) held_.back().push_back({1, name, alias});
    else uses_.Relation(name, alias);
}

void Grammar::Emit(void (TBodyUses::*fn)(const BodyName&), const BodyName& name) {
    // The member pointer is stored with the name, which lets one kind of record replay variables,
    // procedures, generators and the other single-name reports.
    if (!held_.empty()) held_.back().push_back({2, name, {}, fn});
    else (uses_.*fn)(name);
}

void Grammar::EmitTypeOfColumn(const BodyName& relation, const BodyName& column) {
    if (!held_.empty()) held_.back().push_back({5, relation, column});
    else uses_.TypeOfColumn(relation, column);
}

// Starts a new innermost list; from here on the Emit functions and the scope calls append to it
// instead of reporting. Each call needs a matching TakeHeld, or the names never reach uses_.
void Grammar::HoldNames() { held_.emplace_back(); }

std::vector<Grammar::Held> Grammar::TakeHeld() {
    // Requires an open list, as back() on an empty held_ is undefined. Popping it makes the
    // enclosing list, if there is one, current again.
    std::vector<Held> list = std::move(held_.back());
    held_.pop_back();
    return list;
}

void Grammar::ReleaseNames(const std::vector<Held>& list) {
    for (const Held& h : list) Deliver(h);
}

void Grammar::Deliver(const Held& h) {
    // Releasing an inner list while an outer one is still open moves its records to the outer list
    // in order. With two nested select lists, the inner names reach uses_ only when the outer list
    // is released as well.
    if (!held_.empty()) {
        held_.back().push_back(h);
        return;
    }
    switch (h.kind) {
        case 0: uses_.Column(h.a, h.b); break;
        case 1: uses_.Relation(h.a, h.b); break;
        case 2: (uses_.*h.fn)(h.a); break;
        case 3: uses_.OpenScope(); break;
        case 5: uses_.TypeOfColumn(h.a, h.b); break;
        // Kind 4, the scope close, lands here. A new kind needs its own case above, otherwise it
        // would be replayed as a close.
        default: uses_.CloseScope(); break;
    }
}

void Grammar::Run() {
    switch (body_.Kind) {
        case BodyKind::Trigger:
            Accept("AS");
            Declarations();
            Block();
            break;
        case BodyKind::Procedure:
            Declarations();
            Block();
            break;
        case BodyKind::View:
            // ExpectWord cannot succeed at this point; it is called for its "Missing: SELECT"
            // message.
            if (!AtQueryStart()) ExpectWord("SELECT");
            Query(false);
            // Both words are tested before either is consumed.
            if (Is("WITH") && IsAt(1, "CHECK")) {
                Next();
                Next();
                ExpectWord("OPTION");
            }
            break;
        case BodyKind::Expression:
            Expect(tk::LParen);
            Condition();
            Expect(tk::RParen);
            break;
        case BodyKind::Package:
            // A header declares its routines (each ending in ";"), a body defines them.
            Since(6, "A package");
            ExpectWord("BEGIN");
            while (Is("FUNCTION") || Is("PROCEDURE")) {
                const bool function = Is("FUNCTION");
                Next();
                Subroutine(function);
            }
            ExpectWord("END");
            break;
    }
    // A trigger or procedure may end in a stray ";" after its END.
    if (body_.Kind != BodyKind::Expression) AcceptCode(tk::Semicolon);
    // Without this test a valid beginning followed by leftover text would be accepted.
    if (!IsCode(tk::Eof)) Error("Text after the end of the body (" + Shown() + ")");
}

// DECLARE [VARIABLE] name type [NOT NULL] [COLLATE c] [= | DEFAULT value];
// DECLARE name [SCROLL | NO SCROLL] CURSOR FOR (query);
// DECLARE PROCEDURE / FUNCTION name ... (sub-routines)
void Grammar::Declarations() {
    while (Is("DECLARE")) {
        Next();
        if (Is("PROCEDURE") || Is("FUNCTION")) {
            Since(6, "A sub-routine");
            const bool function = Is("FUNCTION");
            Next();
            Subroutine(function);
            continue;
        }
        Accept("VARIABLE");
        const BodyName name = Name();
        // Reported before it is known whether a variable or a cursor follows, so a cursor's name
        // goes through Variable too, as it does for AS CURSOR in a FOR loop.
        Emit(&TBodyUses::Variable, name);
        if (Is("SCROLL") || (Is("NO") && IsAt(1, "SCROLL"))) {
            Since(6, "A scrollable cursor");
            // Both branches end just after SCROLL: for NO SCROLL, Accept takes NO and Next takes
            // SCROLL; for a lone SCROLL, Next takes it directly.
            if (Accept("NO")) Next();
            else Next();
        }
        if (Is("CURSOR")) {
            Since(3, "A cursor declaration");
            Next();
            ExpectWord("FOR");
            SubqueryInParens();
        } else {
            DataType(false);
            if (Is("NOT")) {
                Next();
                ExpectWord("NULL");
            }
            if (Accept("COLLATE")) Name();
            if (AcceptCode(tk::Equal) || Accept("DEFAULT")) Condition();
        }
        Expect(tk::Semicolon);
    }
}

// name [(params)] [RETURNS ...] AS [declarations] block  (or a forward declaration ending in ";")
void Grammar::Subroutine(bool function) {
    // Sub-routines can declare further sub-routines through Declarations, which has no Level of
    // its own, so this one bounds that recursion.
    Level level(*this);
    Emit(&TBodyUses::Subroutine, Name());
    // Shared by the input parameters and by a procedure's RETURNS list, which have the same form.
    // The list may be absent or an empty pair of parentheses.
    auto params = [&] {
        if (!AcceptCode(tk::LParen)) return;
        if (AcceptCode(tk::RParen)) return;
        do {
            Name();
            DataType(false);
            if (Is("NOT")) {
                Next();
                ExpectWord("NULL");
            }
            if (Accept("COLLATE")) Name();
            if (AcceptCode(tk::Equal) || Accept("DEFAULT")) Condition();
        } while (AcceptCode(tk::Comma));
        Expect(tk::RParen);
    };
    params();
    if (Accept("RETURNS")) {
        if (function) {
            DataType(false);
            if (Is("NOT")) {
                Next();
                ExpectWord("NULL");
            }
            Accept("DETERMINISTIC");
        } else {
            params();
        }
    }
    // A declaration without a body ends here. Package headers rely on this too, because Run reads
    // their routines through the same method.
    if (AcceptCode(tk::Semicolon)) return;
    ExpectWord("AS");
    Declarations();
    Block();
}

void Grammar::Block() {
    // Block and Statement each take a level, so a nested BEGIN costs two. In a procedure the outer
    // block is level 1, its statement 2, a BEGIN inside it 3 and the statement in that one 4.
    Level level(*this);
    ExpectWord("BEGIN");
    while (!Is("END") && !IsCode(tk::Eof)) Statement();
    // The loop above also stops at the end of the text, so an unclosed block is reported here as a
    // missing END.
    ExpectWord("END");
}

// INTO :a, b, NEW.c [AS CURSOR name]
void Grammar::Targets() {
    do {
        if (AcceptCode(tk::Colon)) {
            Name();
            // In a do-while loop, continue goes to the comma test, so the list carries on after a
            // name with a colon.
            continue;
        }
        const BodyName first = Name();
        if (AcceptCode(tk::Dot)) {
            const BodyName column = Name();
            // Just the NEW and OLD columns are reported; any other target is checked for its form
            // and then dropped.
            if (first.Text == "NEW" || first.Text == "OLD") EmitColumn(first, column);
        }
    } while (AcceptCode(tk::Comma));
}

// The statement's expression, then its options; the parameter list in parentheses.
void Grammar::ExecuteStatementOptions() {
    Since(2, "EXECUTE STATEMENT");
    // A parenthesis that opens a subquery is part of an expression and is left to Expr below.
    if (IsCode(tk::LParen) && !AtQueryStart(1)) {
        // (statement) [(params)]: the first parentheses hold the statement text.
        Next();
        Condition();
        Expect(tk::RParen);
        if (IsCode(tk::LParen)) {
            Since(5, "EXECUTE STATEMENT with parameters");
            Next();
            do {
                // The scanner delivers := as two tokens, so a named parameter such as a := 1 is
                // recognised by a word, a colon and an equal sign. All three are skipped and only
                // the value is parsed.
                if (Peek().code == tk::Colon && Peek(2).code == tk::Equal && T().word) {
                    Next();
                    Next();
                    Next();
                }
                Condition();
            } while (AcceptCode(tk::Comma));
            Expect(tk::RParen);
        }
    } else {
        Expr();
    }
    // Options may come in any order and may repeat; the loop ends at the first token that starts
    // none of them.
    for (;;) {
        const bool option = (Is("WITH") && (IsAt(1, "AUTONOMOUS") || IsAt(1, "COMMON") || IsAt(1, "CALLER"))) ||
                            (Is("AS") && IsAt(1, "USER")) || Is("PASSWORD") || Is("ROLE") ||
                            (Is("ON") && IsAt(1, "EXTERNAL"));
        // Checked before the branches so that an older server gets the version message whichever
        // option comes first. An incomplete option such as WITH AUTONOMOUS without TRANSACTION
        // passes this test, matches no branch and is left for the caller to refuse.
        if (option) Since(5, "EXECUTE STATEMENT options");
        if (Is("WITH") && (IsAt(1, "AUTONOMOUS") || IsAt(1, "COMMON")) && IsAt(2, "TRANSACTION")) {
            Next();
            Next();
            Next();
        } else if (Is("WITH") && IsAt(1, "CALLER") && IsAt(2, "PRIVILEGES")) {
            Next();
            Next();
            Next();
        } else if (Is("AS") && IsAt(1, "USER")) {
            Next();
            Next();
            Expr();
        } else if (Accept("PASSWORD") || Accept("ROLE")) {
            Expr();
        } else if (Is("ON") && IsAt(1, "EXTERNAL")) {
            Next();
            Next();
            if (Accept("DATA")) ExpectWord("SOURCE");
            Expr();
        } else {
            break;
        }
    }
}

void Grammar::Statement() {
    Level level(*this);
    // Stays bound to the first token of the statement even after Next, while Is and T follow the
    // current position. The tests that use t rely on both being the same, so they must run before
    // anything is consumed.
    const Tok& t = T();
    // Reached when a statement is required but the text has ended, for example after THEN or DO;
    // the call then always throws.
    if (t.code == tk::Eof) ExpectWord("END");
    if (Is("BEGIN")) {
        Block();
        AcceptCode(tk::Semicolon);
        return;
    }
    // An assignment to a variable named like a statement word (EXIT, IF, DO ...).
    if (t.word && Peek().code == tk::Equal && !Is("SET") && (t.quoted || !Reserved(t.text))) return Assignment();
    // A label: name ":" FOR | WHILE (only a loop takes one; POST_EVENT :v is no label).
    if (t.word && Peek().code == tk::Colon && (IsAt(2, "FOR") || IsAt(2, "WHILE")) &&
        (t.quoted || !Reserved(t.text))) {
        Since(3, "A label");
        Next();
        Next();
        // The labelled loop is read as a statement of its own, which also costs one more level of
        // depth.
        Statement();
        return;
    }
    if (Is("BREAK") || Is("LEAVE") || Is("CONTINUE")) {
        if (Is("CONTINUE")) Since(6, "CONTINUE");
        else if (Is("LEAVE")) Since(2, "LEAVE");
        Next();
        // An optional label after BREAK, LEAVE or CONTINUE.
        if (IsName()) {
            Since(3, "A label");
            Next();
        }
        Expect(tk::Semicolon);
        return;
    }
    if (Is("EXIT") || Is("SUSPEND")) {
        Next();
        Expect(tk::Semicolon);
        return;
    }
    if (Is("RETURN")) {
        Next();
        Condition();
        Expect(tk::Semicolon);
        return;
    }
    if (Is("DELETE")) return Delete();
    if (Is("INSERT")) return Insert();
    if (Is("UPDATE")) return Update();
    if (Is("MERGE")) {
        Since(4, "MERGE");
        return Merge();
    }
    if (Is("SELECT") || Is("WITH")) {
        Query(true);
        Expect(tk::Semicolon);
        return;
    }
    if (Is("FOR")) {
        Next();
        if (AtQueryStart()) {
            Query(true);
        } else if (Is("EXECUTE") && IsAt(1, "STATEMENT")) {
            Next();
            Next();
            ExecuteStatementOptions();
            // INTO is required in a loop, whereas the plain EXECUTE STATEMENT further down may
            // omit it.
            ExpectWord("INTO");
            Targets();
        } else {
            Error("Must be: SELECT / EXECUTE / WITH");
        }
        if (Is("AS") && IsAt(1, "CURSOR")) {
            Next();
            Next();
            Emit(&TBodyUses::Variable, Name());
        }
        ExpectWord("DO");
        // No semicolon is expected after the loop, because the statement inside it reads its own
        // ending. IF, WHILE, WHEN and IN AUTONOMOUS TRANSACTION work the same way.
        Statement();
        return;
    }
    if (Is("IF")) {
        Next();
        Expect(tk::LParen);
        Condition();
        Expect(tk::RParen);
        ExpectWord("THEN");
        Statement();
        // The inner call takes an ELSE first, so it belongs to the nearest IF: in IF (a = 1) THEN
        // IF (b = 1) THEN c = 1; ELSE c = 2; the ELSE goes with b = 1.
        if (Accept("ELSE")) Statement();
        return;
    }
    if (Is("WHILE")) {
        Next();
        Expect(tk::LParen);
        Condition();
        Expect(tk::RParen);
        ExpectWord("DO");
        Statement();
        return;
    }
    if (Is("WHEN")) {
        Next();
        if (!Accept("ANY")) {
            do {
                if (Accept("EXCEPTION")) {
                    Emit(&TBodyUses::Exception, Name());
                } else if (Accept("SQLCODE")) {
                    // The sign is a token of its own, so -803 arrives as Minus and Integer. The ||
                    // is used for its short circuit: at most one sign is taken, and having none is
                    // fine.
                    AcceptCode(tk::Minus) || AcceptCode(tk::Plus);
                    Expect(tk::Integer);
                } else if (Accept("GDSCODE")) {
                    Name();
                } else if (Is("SQLSTATE")) {
                    Since(6, "WHEN SQLSTATE");
                    Next();
                    Expect(tk::String);
                } else {
                    Error("Must be: ANY / EXCEPTION / SQLCODE / GDSCODE / SQLSTATE");
                }
            } while (AcceptCode(tk::Comma));
        }
        ExpectWord("DO");
        Statement();
        return;
    }
    if (Is("EXECUTE")) {
        Next();
        if (Accept("PROCEDURE")) {
            // The name cannot be reported until the next token is seen: P alone is a procedure,
            // while in K.P the first name is a package and P is read without being reported.
            if (const BodyName first = Name(); AcceptCode(tk::Dot)) {  // a packaged procedure
                Since(6, "A packaged procedure");
                Emit(&TBodyUses::Package, first);
                Name();
            } else {
                Emit(&TBodyUses::Procedure, first);
            }
            if (IsCode(tk::LParen)) {
                Next();
                if (!IsCode(tk::RParen)) ExprList();
                Expect(tk::RParen);
            } else if (!IsCode(tk::Semicolon) && !Is("RETURNING_VALUES")) {
                // Arguments may also be given without parentheses; a semicolon or RETURNING_VALUES
                // at this point means that there are none.
                ExprList();
            }
            if (Accept("RETURNING_VALUES")) {
                // Remembers whether the list was opened, since the closing parenthesis is required
                // only in that case.
                const bool paren = AcceptCode(tk::LParen);
                Targets();
                if (paren) Expect(tk::RParen);
            }
        } else if (Is("STATEMENT")) {
            Next();
            ExecuteStatementOptions();
            if (Accept("INTO")) Targets();
        } else {
            Error("Must be: PROCEDURE / STATEMENT.");
        }
        Expect(tk::Semicolon);
        return;
    }
    if (Is("EXCEPTION")) {
        Next();
        // The name may be missing: a bare EXCEPTION; raises the current exception again inside a
        // handler.
        if (IsName()) {
            Emit(&TBodyUses::Exception, Name());
            if (Is("USING")) {
                Since(6, "EXCEPTION ... USING");
                Next();
                Expect(tk::LParen);
                ExprList();
                Expect(tk::RParen);
            } else if (!IsCode(tk::Semicolon)) {
                // Anything other than USING or the semicolon is an expression giving the message
                // text.
                Expr();
            }
        }
        Expect(tk::Semicolon);
        return;
    }
    if (Is("POST_EVENT")) {
        Next();
        Expr();
        Expect(tk::Semicolon);
        return;
    }
    if (Is("ALTER")) {
        Next();
        // Comes before the version check, so ALTER with any other word is called unknown rather
        // than unsupported.
        if (!Is("SEQUENCE")) Error("Unknown ALTER-statement");
        Since(3, "ALTER SEQUENCE");
        Next();
        Emit(&TBodyUses::Generator, Name());
        ExpectWord("RESTART");
        if (Accept("WITH")) {
            AcceptCode(tk::Minus) || AcceptCode(tk::Plus);
            Expect(tk::Integer);
        }
        Expect(tk::Semicolon);
        return;
    }
    // SET followed by an equal sign is passed on to Assignment at the end, which accepts it only
    // if the server version does not reserve the word.
    if (Is("SET") && !(Peek().code == tk::Equal)) {
        Next();
        if (Accept("GENERATOR")) {
            Emit(&TBodyUses::Generator, Name());
            ExpectWord("TO");
            Expr();
        } else if (Accept("STATISTICS")) {
            ExpectWord("INDEX");
            Emit(&TBodyUses::Index, Name());
        } else {
            Error("Unknown SET-statement");
        }
        Expect(tk::Semicolon);
        return;
    }
    if (Is("FETCH")) {
        Since(3, "FETCH");
        Next();
        if (Is("NEXT") || Is("PRIOR") || Is("FIRST") || Is("LAST")) {
            Since(6, "FETCH of a scrollable cursor");
            Next();
            ExpectWord("FROM");
        } else if (Is("ABSOLUTE") || Is("RELATIVE")) {
            Since(6, "FETCH of a scrollable cursor");
            Next();
            Expr();
            ExpectWord("FROM");
        }
        // The cursor name follows directly in the plain form; once a direction was given, FROM has
        // already been required and consumed.
        Name();
        ExpectWord("INTO");
        Targets();
        Expect(tk::Semicolon);
        return;
    }
    if (Is("OPEN") || Is("CLOSE")) {
        Next();
        Name();
        Expect(tk::Semicolon);
        return;
    }
    if (Is("IN")) {
        Since(5, "IN AUTONOMOUS TRANSACTION");
        Next();
        if (!Accept("AUTONOMOUS")) Error("AUTONOMOUS expected, but " + UpperCase(Shown()) + " found.");
        if (!Accept("TRANSACTION")) Error("TRANSACTION expected, but " + UpperCase(Shown()) + " found.");
        ExpectWord("DO");
        Statement();
        return;
    }
    // A call of a function whose value is not wanted: RDB$SET_CONTEXT('USER_SESSION', 'X', '1');
    if (t.word && !t.quoted && Peek().code == tk::LParen && !Reserved(t.text)) {
        // The name is taken before Next because Function receives it as an argument and starts at
        // the opening parenthesis.
        const BodyName name = At();
        Next();
        Function(name);
        Expect(tk::Semicolon);
        return;
    }
    Assignment();
}

// [:]name = value; NEW.c = value; OLD.c is refused the same way.
void Grammar::Assignment() {
    AcceptCode(tk::Colon);
    // NEW and OLD are let through explicitly, since IsName refuses them wherever the server
    // version reserves them.
    if (!IsName() && !Is("NEW") && !Is("OLD")) Error("Invalid statement (? assignment)");
    const Tok target = T();
    Next();
    if (AcceptCode(tk::Dot)) {
        const BodyName column = Name();
        if (!target.quoted && (target.text == "NEW" || target.text == "OLD")) {
            // Reported at the saved target, as the current token is already past the column name.
            if (!InTrigger()) ErrorAt(target, "NEW./OLD. context variable is not into trigger body.");
            EmitColumn({target.text, target.line, target.column}, column);
        }
    }
    if (!IsCode(tk::Equal)) Error("Invalid statement (? assignment)");
    Next();
    Condition();
    Expect(tk::Semicolon);
}

}  // namespace psql

bool ParseBody(const BodyText& body, TBodyUses& uses, TMsgManager& messages, const BodyLimits& limits) {
    // A blank body counts as accepted: nothing is reported to uses and no message is added.
    if (Trim(body.Text).empty()) return true;
    // Must come before scanning, so that an oversized text is refused without building a token
    // list from it.
    if (!WithinLimits(body, messages, limits)) return false;
    BodyScanner scanner(body.Version);
    scanner.ScriptName = body.ScriptName;
    // Starting at the body's own line and column makes every message point into the whole script,
    // not into the extracted text.
    scanner.Load(body.Text, body.Line, body.Column);
    std::vector<psql::Tok> toks;
    for (scanner.NextToken();; scanner.NextToken()) {
        if (scanner.Messages.HasErrors()) {
            const TMsgData& m = scanner.Messages.Items().front();
            // Scanner messages count columns from 0 and AddError subtracts 1, so 1 is added first:
            // column 4 is passed as 5 and stored as 4 again.
            AddError(messages, body, m.Text, m.Line, m.Column + 1);
            return false;
        }
        psql::Tok t;
        t.code = scanner.Token;
        t.line = scanner.TokenLine;
        t.column = scanner.TokenColumn;
        t.raw = scanner.SourceRange(scanner.TokenStart, scanner.Position());
        // Measures the token as written, so the quotes of a string or name count towards the
        // limit.
        if (t.raw.size() > limits.MaxToken) {
            AddError(messages, body, "Token longer than " + std::to_string(limits.MaxToken) + " bytes.", t.line,
                     t.column);
            return false;
        }
        t.word = t.code == tk::Ident || t.code >= tk::FirstKeyword;
        t.quoted = t.code == tk::Ident && !t.raw.empty() && t.raw[0] == '"';
        t.introducer = scanner.Introducer;
        // Only unquoted words are put in upper case. Quoted names and string contents keep their
        // case, and IsAt depends on this when it compares keywords.
        t.text = t.word && !t.quoted ? UpperCase(scanner.TokenText) : scanner.TokenText;
        toks.push_back(std::move(t));
        // The test follows the push so that the list ends with an Eof token, on which Peek and
        // Next depend.
        if (scanner.Token == tk::Eof) break;
    }
    try {
        psql::Grammar(std::move(toks), body, uses, messages, limits).Run();
    } catch (const psql::Stop&) {
        // Names found before the error have already been passed to uses, so after a false result
        // its contents are incomplete.
        return false;
    }
    return true;
}

std::string BodyMessagePrefix(const TDbObj& obj) {
    switch (obj.ObjectKind) {
        case ok::Procedure: return "Procedure " + obj.Name + ": ";
        case ok::Trigger: return "Trigger " + obj.Name + ": ";
        case ok::View: return "View " + obj.Name + ": ";
        case ok::Index: return "Index " + obj.Name + ": ";
        case ok::PsqlFunction: return "Function " + obj.Name + ": ";
        case ok::Package: return "Package " + obj.Name + ": ";
        case ok::Domain: return "Domain " + obj.Name + ": ";
        case ok::Field: {
            const auto& f = static_cast<const TFldData&>(obj);
            // A field's own name is unique only within its relation, so the parent goes first, as
            // in "Field ORDERS/TOTAL: ". The cast above relies on ok::Field being set on TFldData
            // objects alone.
            return "Field " + f.ParentName + "/" + f.Name + ": ";
        }
        default: break;
    }
    // Constraints have no case in the switch and are recognised by their class; those other than
    // CHECK get the plain caption, like any remaining object.
    if (const auto* c = dynamic_cast<const TCtrData*>(&obj); c && c->CtrKind() == TCtrData::Check)
        return "Check-constraint " + obj.GetCaption() + ": ";
    return obj.GetCaption() + ": ";
}

}  // namespace tarnwick::dbc
