// Conditions, expressions and data types of the body grammar.
#include <unordered_set>

#include "tarnwick/DBComparer/psql_grammar.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc::psql {

namespace {

// Tells Predicate that a right-hand operand or a quantified subquery follows.
bool IsComparison(int code) {
    return code == tk::Equal || code == tk::Less || code == tk::Greater || code == tk::LessEq ||
           code == tk::GreaterEq || code == tk::NotEqual || code == tk::EqualEqual;
}

// Values written as a bare word.
const std::unordered_set<std::string>& ContextWords() {
    // Primary takes these as values when neither a parenthesis nor a dot follows; otherwise they
    // are read as a call or a qualified name.
    static const std::unordered_set<std::string> words = {
        "CURRENT_USER", "CURRENT_ROLE", "CURRENT_DATE", "CURRENT_CONNECTION", "CURRENT_TRANSACTION",
        "TRANSACTION_ID", "CONNECTION_ID", "ROWS_AFFECTED", "ROW_COUNT", "SQLCODE", "GDSCODE", "SQLSTATE",
        "USER", "NULL", "TRUE", "FALSE", "UNKNOWN", "INSERTING", "UPDATING", "DELETING", "VALUE",
        "RDB$DB_KEY", "RDB$RECORD_VERSION"};
    return words;
}

// First words of the built-in types. DataType takes any other word as a domain, so a type missing
// here would be emitted as a domain use.
bool IsTypeStart(const std::string& w) {
    static const std::unordered_set<std::string> words = {
        "SMALLINT", "INTEGER", "INT", "BIGINT", "FLOAT", "DOUBLE", "REAL", "DATE", "TIME", "TIMESTAMP",
        "CHAR", "CHARACTER", "VARCHAR", "NCHAR", "NATIONAL", "DECIMAL", "DEC", "NUMERIC", "BLOB", "BOOLEAN",
        "CSTRING"};
    return words.count(w) != 0;
}

// Shared by EXTRACT, DATEADD and DATEDIFF; EXTRACT adds its own version test for two of the words.
bool IsDatePart(const std::string& w) {
    static const std::unordered_set<std::string> words = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND",
                                                          "WEEKDAY", "YEARDAY", "WEEK", "MILLISECOND"};
    return words.count(w) != 0;
}

}  // namespace

// Reads at least one item, so a caller that allows an empty list has to test for the closing
// parenthesis first, as Arguments does.
void Grammar::ExprList() {
    do Condition();
    while (AcceptCode(tk::Comma));
}

// condition: [NOT] predicate {(AND | OR) ...}
void Grammar::Condition() {
    // Parentheses, lists and CASE lead back here, so each nested condition holds its own Level
    // until it returns.
    Level level(*this);
    AndTerm();
    while (Accept("OR")) AndTerm();
}

// AND binds tighter than OR because it is read one step deeper: in a OR b AND c, Condition gets a
// from one AndTerm and b AND c from the next.
void Grammar::AndTerm() {
    NotTerm();
    while (Accept("AND")) NotTerm();
}

// Takes any number of leading NOTs. The NOT inside a NOT LIKE b comes after the value and is read
// by Predicate.
void Grammar::NotTerm() {
    while (Accept("NOT")) {
    }
    Predicate();
}

// Reads a value and then any predicates that follow it. The predicate part is optional, so a plain
// value passes too, which lets Condition serve wherever an expression is wanted.
void Grammar::Predicate() {
    // Without a parenthesis behind it the word is left to Expr, which may read it as a name.
    if ((Is("EXISTS") || Is("SINGULAR")) && Peek().code == tk::LParen) {
        Next();
        SubqueryInParens();
        return;
    }
    Expr();
    // Each predicate read goes round again, so its result can be an operand in turn, as in a = b
    // IS NULL.
    for (;;) {
        if (IsComparison(T().code)) {
            Next();
            if (Is("ALL") || Is("ANY") || Is("SOME")) {
                Next();
                SubqueryInParens();
            } else {
                Expr();
            }
            continue;
        }
        // NOT is optional before each of the forms; IS NULL alone needs no version check.
        if (Is("IS")) {
            Next();
            Accept("NOT");
            if (Accept("NULL")) continue;
            if (Is("TRUE") || Is("FALSE") || Is("UNKNOWN")) {
                Since(6, "IS TRUE / FALSE / UNKNOWN");
                Next();
                continue;
            }
            if (Is("DISTINCT")) {
                Since(3, "IS DISTINCT FROM");
                Next();
                ExpectWord("FROM");
                Expr();
                continue;
            }
            Error("Must be: NULL/DISTINCT FROM.");
        }
        // A word the server does not reserve ends the value when an item's end follows it: an alias.
        if (Is("CONTAINING") || Is("STARTING") || Is("STARTS")) {
            // In SELECT A CONTAINING FROM T the next word is FROM, so the value ends and
            // CONTAINING stays unread for the caller. In A STARTING WITH 'x' the next word is WITH
            // and the predicate is read. A quoted "FROM" is a name and does not end the item.
            const Tok& n = Peek();
            if (n.code == tk::Comma || n.code == tk::RParen || n.code == tk::Semicolon || n.code == tk::Eof ||
                (n.word && !n.quoted && (n.text == "FROM" || n.text == "INTO")))
                return;
        }
        // Once NOT is consumed, one of the predicates below must follow; without it, finding none
        // simply ends the value.
        const bool negated = Is("NOT");
        if (negated) Next();
        // The bounds are read with Expr, which leaves AND alone. In a BETWEEN 1 AND 5 AND b = 2
        // the first AND is taken here and the second goes back to AndTerm.
        if (Accept("BETWEEN")) {
            Expr();
            ExpectWord("AND");
            Expr();
        } else if (Accept("LIKE") || Accept("CONTAINING")) {
            Expr();
            if (Accept("ESCAPE")) Expr();
        } else if (Accept("STARTING") || Accept("STARTS")) {
            // WITH may be left out.
            Accept("WITH");
            Expr();
        } else if (Is("SIMILAR")) {
            Since(5, "SIMILAR TO");
            Next();
            ExpectWord("TO");
            Expr();
            if (Accept("ESCAPE")) Expr();
        } else if (Accept("IN")) {
            // The token after the parenthesis decides between a subquery and a value list. The
            // list needs at least one value.
            if (IsCode(tk::LParen) && AtQueryStart(1)) {
                SubqueryInParens();
            } else {
                Expect(tk::LParen);
                ExprList();
                Expect(tk::RParen);
            }
        } else if (negated) {
            Error("Must be: IS/IN/EXISTS/SINGULAR/LIKE/BETWEEN/STARTING/CONTAINING.");
        } else {
            return;
        }
    }
}

// [+ | -] term {(+ | - | ||) term}
void Grammar::Expr() {
    // Checks syntax only and builds no tree, so the three operators can share one level. In 1 + 2
    // * 3 the second Term takes 2 * 3 whole.
    Term();
    while (IsCode(tk::Plus) || IsCode(tk::Minus) || IsCode(tk::Concat)) {
        Next();
        Term();
    }
}

void Grammar::Term() {
    Factor();
    while (IsCode(tk::Star) || IsCode(tk::Slash)) {
        Next();
        Factor();
    }
}

// Signs are read here, before each factor and in any number, so 2 * -3 passes. An array index and
// COLLATE bind to the single factor before them.
void Grammar::Factor() {
    while (IsCode(tk::Plus) || IsCode(tk::Minus)) Next();
    Primary();
    if (IsCode(tk::LBracket)) {  // an array element
        Next();
        ExprList();
        Expect(tk::RBracket);
    }
    if (Accept("COLLATE")) Name();
}

void Grammar::Primary() {
    // The tests on t, and on w further down, are made before Next() moves to another token.
    const Tok& t = T();
    // A character set prefix such as _UTF8 has to be followed by a string.
    if (t.introducer) {
        Next();
        Expect(tk::String);
        return;
    }
    switch (t.code) {
        case tk::Integer:
            // In 0x1F the second character is the x; the size test keeps a single digit such as 7
            // from being indexed past its end.
            if (t.raw.size() > 1 && (t.raw[1] == 'x' || t.raw[1] == 'X')) Since(5, "A hexadecimal number");
            Next();
            return;
        case tk::Float: Next(); return;
        case tk::String:
            // The raw text still has its prefix, which tells q'...' and X'...' from a plain string
            // starting with a quote.
            if (!t.raw.empty() && (t.raw[0] == 'q' || t.raw[0] == 'Q')) Since(6, "A q-string");
            else if (!t.raw.empty() && (t.raw[0] == 'x' || t.raw[0] == 'X')) Since(5, "A hexadecimal string");
            Next();
            return;
        // A variable, or a field of a record variable as :R.F. Nothing is emitted, since it names
        // no database object.
        case tk::Colon:
            Next();
            Name();
            if (AcceptCode(tk::Dot)) Name();
            return;
        case tk::LParen:
            Next();
            if (AtQueryStart()) {
                Query(false);
            } else {
                Condition();
                // A row of values (a, b) only in IN lists; elsewhere one value.
            }
            Expect(tk::RParen);
            return;
        default: break;
    }
    if (!t.word) Error("Invalid factor in expression (" + Shown() + ")");
    // Looks three tokens ahead to tell A.B(...) from the column A.B. It comes before the
    // quoted-name branch so that quoted packages are covered too.
    if (Peek().code == tk::Dot && Peek(2).word && Peek(3).code == tk::LParen) {
        // PKG.FN(...) or "Pkg".FN(...): a packaged function.
        Since(6, "A packaged function");
        // Emitted before the tokens are consumed, while At() is still on the package name; the
        // function's own name is not emitted.
        Emit(&TBodyUses::Package, At());
        for (int i = 0; i < 4; ++i) Next();  // PKG . FN (
        Arguments();
        return;
    }
    if (t.quoted) {
        if (Peek().code == tk::LParen) {  // a quoted name is never a built-in form
            Emit(&TBodyUses::Function, At());
            // Skips the name and the parenthesis, since Arguments starts behind the latter.
            Next();
            Next();
            Arguments();
            return;
        }
        QualifiedName();
        return;
    }
    const std::string& w = t.text;
    const bool call = Peek().code == tk::LParen;
    if (w == "CASE") {
        Since(2, "CASE");
        return Case();
    }
    // A string must follow for a typed literal; otherwise the word goes on to the tests below.
    if ((w == "DATE" || w == "TIME" || w == "TIMESTAMP") && Peek().code == tk::String) {
        Next();
        Next();
        return;
    }
    // Handled ahead of the call test, because the precision in CURRENT_TIMESTAMP(3) would
    // otherwise make it a function call.
    if (w == "CURRENT_TIME" || w == "CURRENT_TIMESTAMP" || w == "LOCALTIME" || w == "LOCALTIMESTAMP") {
        Next();
        if (AcceptCode(tk::LParen)) {
            Expect(tk::Integer);
            Expect(tk::RParen);
        }
        return;
    }
    // All three words are needed, so that NEXT alone can still be a name.
    if (w == "NEXT" && IsAt(1, "VALUE") && IsAt(2, "FOR")) {
        Since(3, "NEXT VALUE FOR");
        Next();
        Next();
        Next();
        Emit(&TBodyUses::Generator, Name());
        return;
    }
    // Before Firebird 3 TRUE, FALSE and UNKNOWN are names.
    const bool boolean = w == "TRUE" || w == "FALSE" || w == "UNKNOWN";
    // With Has(6) false, TRUE, FALSE and UNKNOWN fall through and may end up as column names.
    if (ContextWords().count(w) && !call && Peek().code != tk::Dot && (!boolean || Has(6))) {
        Next();
        return;
    }
    // Any word before "(" here is a call: the reserved ones are built-in functions (LEFT, CAST ...).
    if (call) {
        // The name is copied before Next() leaves it. Function reads the opening parenthesis
        // itself, unlike Arguments.
        const BodyName name = At();
        Next();
        Function(name);
        return;
    }
    // A reserved word that none of the forms above took cannot be a name.
    if (Reserved(w)) Error("Invalid factor in expression (" + Shown() + ")");
    QualifiedName();
}

// name | name.column | name.* | NEW.column | OLD.column
void Grammar::QualifiedName() {
    // The current token has to be a word already; callers have checked that.
    BodyName first = At();
    Next();
    if (!AcceptCode(tk::Dot)) {
        // Emitted with an empty qualifier. A bare name may also be a variable, which the syntax
        // alone cannot tell.
        EmitColumn({}, first);
        return;
    }
    if (IsCode(tk::Star)) {
        // Emitted before Next() so that line and column are those of the star.
        EmitColumn(first, {"*", T().line, T().column});
        Next();
        return;
    }
    // Keywords count as words and may be column names after a dot, so Expect is reached just for
    // tokens that are not words.
    if (!T().word) Expect(tk::Ident);
    BodyName column = At();
    Next();
    EmitColumn(first, column);
}

// The forms with words inside the parentheses, the aggregates, and any other call.
void Grammar::Function(const BodyName& name) {
    // Starts on the opening parenthesis with the name already consumed. Forms with their own
    // syntax return early and emit no function use; the rest are treated as an ordinary call at
    // the end.
    Level level(*this);
    const std::string& w = name.Text;
    Expect(tk::LParen);
    if (w == "CAST") {
        Condition();
        ExpectWord("AS");
        DataType(true);
        Expect(tk::RParen);
        return;
    }
    if (w == "GEN_ID") {
        // The first argument is a generator's name; read as an expression it would be emitted as a
        // column.
        Emit(&TBodyUses::Generator, Name());
        Expect(tk::Comma);
        Condition();
        Expect(tk::RParen);
        return;
    }
    if (w == "EXTRACT") {
        // WEEK and MILLISECOND came with Firebird 2.1.
        if (!T().word || !IsDatePart(T().text) || ((T().text == "WEEK" || T().text == "MILLISECOND") && !Has(4)))
            Error("Invalid <part> in EXTRACT(part FROM value) function.");
        // The part is skipped as a word, so YEAR is not taken for a column.
        Next();
        ExpectWord("FROM");
        Condition();
        Expect(tk::RParen);
        return;
    }
    if (w == "SUBSTRING") {
        // The first argument is a value: SIMILAR after it is this form's, not a predicate's.
        Expr();
        if (Is("SIMILAR")) {
            Since(6, "SUBSTRING ... SIMILAR");
            Next();
            Expr();
            ExpectWord("ESCAPE");
            Expr();
        } else if (AcceptCode(tk::Comma)) {
            // The comma form, as in SUBSTRING(s, 2, 3): the rest is a plain list.
            ExprList();
        } else {
            ExpectWord("FROM");
            Expr();
            if (Accept("FOR")) Expr();
        }
        Expect(tk::RParen);
        return;
    }
    if (w == "TRIM") {
        Since(3, "TRIM", T(), true);
        // FROM directly after a side word, as in TRIM(BOTH FROM s), means no characters are given.
        // Otherwise the first value is either the characters, with FROM and the source after it,
        // or the source itself.
        const bool side = Accept("LEADING") || Accept("TRAILING") || Accept("BOTH");
        if (side && Accept("FROM")) {
            Expr();
        } else {
            Expr();
            if (Accept("FROM")) Expr();
        }
        Expect(tk::RParen);
        return;
    }
    if (w == "POSITION") {
        // Read with Expr because Condition would take the IN of POSITION(a IN b) for a membership
        // test.
        Expr();
        if (Is("IN")) {
            Since(3, "POSITION ... IN", T(), true);
            Next();
            Expr();
        }
        else while (AcceptCode(tk::Comma)) Expr();
        Expect(tk::RParen);
        return;
    }
    if (w == "OVERLAY") {
        Since(3, "OVERLAY", T(), true);
        Expr();
        ExpectWord("PLACING");
        Expr();
        ExpectWord("FROM");
        Expr();
        if (Accept("FOR")) Expr();
        Expect(tk::RParen);
        return;
    }
    if (w == "DATEADD" || w == "DATEDIFF") {
        Since(3, w == "DATEADD" ? "DATEADD" : "DATEDIFF", T(), true);
        // The comma settles the form: in DATEADD(DAY, 1, d) DAY is the part, while without a comma
        // it may begin DATEADD's amount expression.
        if (T().word && IsDatePart(T().text) && Peek().code == tk::Comma) {  // (part, a, b)
            Next();
            Next();
            Expr();
            Expect(tk::Comma);
            Expr();
        } else if (w == "DATEDIFF") {
            if (!T().word || !IsDatePart(T().text)) Error("Invalid timestamp part in DATEDIFF function.");
            Next();
            ExpectWord("FROM");
            Expr();
            ExpectWord("TO");
            Expr();
        } else {  // DATEADD(n part TO d)
            // In DATEADD(1 DAY TO d) the expression stops at DAY, which is no operator, and the
            // part is read next.
            Expr();
            if (!T().word || !IsDatePart(T().text)) Error("Invalid timestamp part in DATEADD function.");
            Next();
            ExpectWord("TO");
            Expr();
        }
        Expect(tk::RParen);
        return;
    }
    static const std::unordered_set<std::string> aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX", "LIST"};
    if (aggregates.count(w)) {
        if (w == "LIST") Since(4, "LIST");
        // The star stands alone; otherwise one of ALL or DISTINCT may precede a list that cannot
        // be empty.
        if (!AcceptCode(tk::Star)) {
            if (!Accept("ALL")) Accept("DISTINCT");
            ExprList();
        }
        Expect(tk::RParen);
        if (Is("OVER")) Window();
        return;
    }
    // Functions the server's own grammar spells out: no external function can take their place.
    // The other built-ins (ABS, MOD, LEFT, ...) give way to an external function of their name.
    static const std::unordered_set<std::string> keywordForms = {
        "BIT_LENGTH", "CHAR_LENGTH", "CHARACTER_LENGTH", "OCTET_LENGTH", "COALESCE", "NULLIF", "IIF", "DECODE",
        "LOWER", "UPPER", "ROW_NUMBER", "RANK", "DENSE_RANK", "LAG", "LEAD", "FIRST_VALUE", "LAST_VALUE",
        "NTH_VALUE", "STDDEV_POP", "STDDEV_SAMP", "VAR_POP", "VAR_SAMP", "COVAR_POP", "COVAR_SAMP", "CORR",
        "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX",
        "REGR_SXY", "REGR_SYY", "PAD", "CRYPT_HASH", "RDB$ROLE_IN_USE", "RDB$SYSTEM_PRIVILEGE", "RDB$ERROR"};
    // Function uses therefore include built-ins such as ABS. Emitting before the arguments puts F
    // ahead of G for F(G(x)).
    if (!keywordForms.count(w)) Emit(&TBodyUses::Function, name);
    if (!IsCode(tk::RParen)) {
        // These window functions take no ALL or DISTINCT, so the words are not looked for.
        if (w == "NTH_VALUE" || w == "FIRST_VALUE" || w == "LAST_VALUE" || w == "LAG" || w == "LEAD") {
            ExprList();
        } else {
            if (!Accept("ALL")) Accept("DISTINCT");
            ExprList();
        }
    }
    Expect(tk::RParen);
    // FROM FIRST or FROM LAST stands between the closing parenthesis and OVER. After any other
    // function FROM is left unread, as it may open the query's FROM clause.
    if (w == "NTH_VALUE" && Accept("FROM")) {
        if (!Accept("FIRST")) ExpectWord("LAST");
    }
    if (Is("OVER")) Window();
}

// Starts behind the opening parenthesis, allows an empty list and consumes the closing one.
void Grammar::Arguments() {
    if (!IsCode(tk::RParen)) ExprList();
    Expect(tk::RParen);
}

// OVER ([PARTITION BY list] [ORDER BY list] [frame]) or OVER name
void Grammar::Window() {
    Since(6, "A window function (OVER)");
    Next();
    if (!AcceptCode(tk::LParen)) {
        Name();
        return;
    }
    // Partition, order and frame are each optional but have to come in this order; OVER () is
    // valid.
    if (Accept("PARTITION")) {
        ExpectWord("BY");
        ExprList();
    }
    if (Is("ORDER")) OrderBy();
    if (Accept("ROWS") || Accept("RANGE")) {
        // The frame: BETWEEN ... AND ... or one bound, words and values only.
        int depth = 0;
        // The frame is skipped, not checked, and its names are not emitted. In ROWS (1 + 2)
        // PRECEDING) the first closing parenthesis brings depth from 1 to 0 and the second, met at
        // 0, stops the loop. End of text stops it too.
        while (!IsCode(tk::Eof) && !(depth == 0 && IsCode(tk::RParen))) {
            if (IsCode(tk::LParen)) ++depth;
            if (IsCode(tk::RParen)) --depth;
            Next();
        }
    }
    Expect(tk::RParen);
}

// CASE [operand] WHEN a THEN b ... [ELSE c] END
void Grammar::Case() {
    Level level(*this);
    Next();
    // Anything but WHEN here is the operand of a simple CASE.
    if (!Is("WHEN")) Expr();
    // Demands at least one branch: the loop below would otherwise run zero times and accept CASE x
    // END.
    if (!Is("WHEN")) ExpectWord("WHEN");
    while (Accept("WHEN")) {
        Condition();
        ExpectWord("THEN");
        Condition();
    }
    if (Accept("ELSE")) Condition();
    ExpectWord("END");
}

// A type of a variable, parameter or CAST target.
void Grammar::DataType(bool castTarget) {
    // Both words are needed, so a domain may itself be called TYPE.
    if (Is("TYPE") && IsAt(1, "OF")) {
        Since(4, "TYPE OF");
        Next();
        Next();
        if (Is("COLUMN")) {
            Since(5, "TYPE OF COLUMN");
            Next();
            const BodyName relation = Name();
            Expect(tk::Dot);
            const BodyName column = Name();
            EmitTypeOfColumn(relation, column);
        } else {
            Emit(&TBodyUses::Domain, Name());
        }
        return;
    }
    if (!T().word) Error("Missing: data type (" + Shown() + ")");
    // A copy, because it is still tested after Next(). A quoted name gives no text, so "INTEGER"
    // in quotes is a domain and not the type.
    const std::string w = T().quoted ? std::string() : T().text;
    // Optional (n) or (n, m). The minus before the second number allows a negative BLOB subtype,
    // as in BLOB (80, -1).
    auto length = [&] {
        if (AcceptCode(tk::LParen)) {
            Expect(tk::Integer);
            if (AcceptCode(tk::Comma)) {
                AcceptCode(tk::Minus);
                Expect(tk::Integer);
            }
            Expect(tk::RParen);
        }
    };
    auto charset = [&] {
        // Looks for SET as well, so a lone CHARACTER is left unread.
        if (Is("CHARACTER") && IsAt(1, "SET")) {
            Next();
            Next();
            Name();
        }
    };
    if (!IsTypeStart(w)) {  // a domain
        Emit(&TBodyUses::Domain, Name());
        return;
    }
    if (w == "BOOLEAN") Since(6, "BOOLEAN");
    Next();
    if (w == "DOUBLE") {
        ExpectWord("PRECISION");
    } else if (w == "NATIONAL") {
        if (!Accept("CHARACTER")) ExpectWord("CHAR");
        Accept("VARYING");
        length();
    } else if (w == "CHAR" || w == "CHARACTER" || w == "NCHAR") {
        Accept("VARYING");
        length();
        charset();
    } else if (w == "VARCHAR" || w == "CSTRING") {
        length();
        charset();
    } else if (w == "DECIMAL" || w == "DEC" || w == "NUMERIC" || w == "FLOAT") {
        length();
    } else if (w == "TIME" || w == "TIMESTAMP") {
        if (Is("WITH") || Is("WITHOUT")) {
            Since(7, "TIME ZONE");  // no server the comparer knows has it
            Next();
            ExpectWord("TIME");
            ExpectWord("ZONE");
        }
    } else if (w == "BLOB") {
        // BLOB has two spellings: numbers in parentheses, or SUB_TYPE and SEGMENT SIZE in words,
        // each optional. A character set may follow either.
        if (IsCode(tk::LParen)) {
            length();
        } else {
            if (Accept("SUB_TYPE")) {
                AcceptCode(tk::Minus);
                // The subtype is a number, possibly negative, or a name such as TEXT.
                if (!AcceptCode(tk::Integer)) Name();
            }
            if (Is("SEGMENT")) {
                Next();
                ExpectWord("SIZE");
                Expect(tk::Integer);
            }
        }
        charset();
    }
    // Bounds such as [1:10] are skipped without a check, stopping at the end of the text if the
    // bracket is never closed. A CAST target leaves the bracket unread.
    if (!castTarget && IsCode(tk::LBracket)) {  // array bounds
        while (!IsCode(tk::RBracket) && !IsCode(tk::Eof)) Next();
        Expect(tk::RBracket);
    }
}

}  // namespace tarnwick::dbc::psql
