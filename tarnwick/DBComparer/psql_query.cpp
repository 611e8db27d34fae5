// Queries, FROM, PLAN and the data statements of the body grammar.
#include "tarnwick/DBComparer/psql_grammar.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc::psql {

bool Grammar::AtQueryStart(std::size_t n) const { return IsAt(n, "SELECT") || IsAt(n, "WITH"); }

void Grammar::SubqueryInParens() {
    Level level(*this);
    Expect(tk::LParen);
    Query(false);
    Expect(tk::RParen);
}

// [WITH [RECURSIVE] name [(columns)] AS (query) {, ...}] term {UNION [ALL | DISTINCT] term}
// [ORDER BY ...] [ROWS ... | OFFSET ... FETCH ...] [FOR UPDATE [OF ...]] [WITH LOCK] [INTO targets]
void Grammar::Query(bool allowInto) {
    Level level(*this);
    OpenScope();
    if (Is("WITH")) {
        Since(4, "WITH (common table expressions)");
        Next();
        Accept("RECURSIVE");
        do {
            Emit(&TBodyUses::CommonTable, Name());
            if (AcceptCode(tk::LParen)) {
                do Name();
                while (AcceptCode(tk::Comma));
                Expect(tk::RParen);
            }
            ExpectWord("AS");
            SubqueryInParens();
        } while (AcceptCode(tk::Comma));
    }
    auto term = [&] {
        if (IsCode(tk::LParen) && AtQueryStart(1)) {
            SubqueryInParens();
            return;
        }
        ExpectWord("SELECT");
        QuerySpec();
    };
    OpenScope();  // each term of a UNION reads its own relations
    term();
    while (Accept("UNION")) {
        if (!Accept("ALL")) Accept("DISTINCT");
        CloseScope();
        OpenScope();
        term();
    }
    if (Is("ORDER")) OrderBy();
    RowsClause();
    if (Is("FOR") && IsAt(1, "UPDATE")) {
        Next();
        Next();
        if (Accept("OF")) {
            do Name();
            while (AcceptCode(tk::Comma));
        }
    }
    if (Is("WITH") && IsAt(1, "LOCK")) {
        Since(2, "WITH LOCK");
        Next();
        Next();
    } else if (Is("WITH") && !IsAt(1, "CHECK")) {
        Error("Must be: WITH LOCK / WITH CHECK OPTION");
    }
    if (allowInto && Accept("INTO")) Targets();
    CloseScope();
    CloseScope();
}

// After SELECT: [FIRST n] [SKIP n] [DISTINCT | ALL] list [INTO targets] FROM ... [WHERE] [GROUP BY] [HAVING] [PLAN]
void Grammar::QuerySpec() {
    // InterBase 6 has no FIRST and SKIP: there they are names; elsewhere too when no count follows.
    for (const char* w : {"FIRST", "SKIP"}) {
        const int after = Peek().code;
        if (Version() <= st_InterBase_6x || !Is(w) || (after != tk::Integer && after != tk::LParen && after != tk::Colon))
            continue;
        Next();
        if (IsCode(tk::LParen)) {
            Next();
            Condition();
            Expect(tk::RParen);
        } else if (AcceptCode(tk::Colon)) {
            Name();
        } else {
            Expect(tk::Integer);
        }
    }
    if (!Accept("DISTINCT")) Accept("ALL");
    HoldNames();
    do {
        if (AcceptCode(tk::Star)) {
            EmitColumn({}, {"*", T().line, T().column});
            continue;
        }
        Condition();
        if (Accept("AS")) {
            Name();
        } else if (IsName()) {
            Next();
        }
    } while (AcceptCode(tk::Comma));
    // The PSQL singleton form may give its targets before FROM.
    if (Is("INTO")) {
        Next();
        Targets();
    }
    ExpectWord("FROM");
    const auto list = TakeHeld();
    FromList();
    ReleaseNames(list);
    if (Accept("WHERE")) Condition();
    if (Is("GROUP")) {
        Next();
        ExpectWord("BY");
        ExprList();
    }
    if (Accept("HAVING")) Condition();
    if (Is("PLAN")) Plan();
}

void Grammar::FromList() {
    do {
        FromItem();
        for (;;) {
            if (Accept("CROSS")) {
                ExpectWord("JOIN");
                FromItem();
                continue;
            }
            const bool natural = Accept("NATURAL");
            if (Accept("INNER")) {
            } else if (Accept("LEFT") || Accept("RIGHT") || Accept("FULL")) {
                Accept("OUTER");
            }
            if (!Is("JOIN")) {
                if (natural) ExpectWord("JOIN");
                break;
            }
            Next();
            FromItem();
            if (natural) continue;
            if (Accept("USING")) {
                Expect(tk::LParen);
                do EmitColumn({}, Name());
                while (AcceptCode(tk::Comma));
                Expect(tk::RParen);
            } else {
                ExpectWord("ON");
                Condition();
            }
        }
    } while (AcceptCode(tk::Comma));
}

// (query) [AS] alias [(columns)] | (joined items) | name [(arguments)] [[AS] alias]
void Grammar::FromItem() {
    Level level(*this);
    if (IsCode(tk::LParen)) {
        if (AtQueryStart(1)) {
            Since(3, "A derived table");
            SubqueryInParens();
            BodyName alias;  // Firebird takes a derived table without an alias too
            if (AcceptAlias()) alias = Name();
            EmitRelation({}, alias);
            if (AcceptCode(tk::LParen)) {
                do Name();
                while (AcceptCode(tk::Comma));
                Expect(tk::RParen);
            }
            return;
        }
        Next();
        FromList();
        Expect(tk::RParen);
        return;
    }
    BodyName name = Name();
    if (IsCode(tk::Dot) && Peek().word) {
        // A packaged selectable procedure, with its arguments or without them (Firebird has no
        // schemas: a qualified name in FROM is always one): rows of no relation of the schema.
        Since(6, "A packaged procedure");
        Emit(&TBodyUses::Package, name);
        Next();
        Name();
        name = {};
    }
    if (AcceptCode(tk::LParen)) {  // a selectable procedure
        if (!IsCode(tk::RParen)) ExprList();
        Expect(tk::RParen);
    }
    BodyName alias;
    if (AcceptAlias()) alias = Name();
    EmitRelation(name, alias);
}

// At an alias: [AS] name; AS CURSOR belongs to FOR SELECT.
bool Grammar::AcceptAlias() {
    if (Is("AS") && !IsAt(1, "CURSOR")) {
        Next();
        return true;
    }
    return IsName() && !ReturningFollows();
}

// A clause word after a relation, not its alias. RETURNING after a relation is the clause unless an alias of that name is meant, as the server
// reads it: followed by RETURNING itself, the end of the statement or a reserved word that starts
// no value (WHERE, JOIN ...).
bool Grammar::ReturningFollows() const {
    // ROWS, OFFSET and FETCH with their count are the clause, on a server that lacks it too (refused there).
    const int after = Peek().code;
    if ((Is("ROWS") || Is("OFFSET")) && (after == tk::Integer || after == tk::LParen || after == tk::Colon)) return true;
    if (Is("FETCH") && (IsAt(1, "FIRST") || IsAt(1, "NEXT"))) return true;
    if (!Is("RETURNING")) return false;
    const Tok& n = Peek();
    if (n.code == tk::Semicolon || n.code == tk::RParen || n.code == tk::Comma || n.code == tk::Eof) return false;
    if (!n.word || n.quoted) return true;
    if (n.text == "RETURNING") return false;
    const bool value = Peek(2).code == tk::LParen || Peek(2).code == tk::Dot || n.text == "NULL" ||
                       n.text == "USER" || n.text == "CASE" || n.text == "NOT" || n.text.starts_with("CURRENT_");
    return !Reserved(n.text) || value;
}

// PLAN [JOIN | SORT | MERGE | HASH] (items): an item is a group or relation... NATURAL | INDEX (i, ...) | ORDER i [INDEX (...)]
void Grammar::Plan() {
    Next();
    PlanGroup();
}

void Grammar::PlanGroup() {
    Level level(*this);
    while (Is("JOIN") || Is("SORT") || Is("MERGE") || Is("HASH")) Next();
    if (!IsCode(tk::LParen)) Error("Invalid symbol in PLAN-expression: " + Shown());
    Next();
    do {
        if (IsCode(tk::LParen) || Is("JOIN") || Is("SORT") || Is("MERGE") || Is("HASH")) {
            PlanGroup();
            continue;
        }
        if (!IsName()) Error("Invalid symbol in PLAN-expression: " + Shown());
        while (IsName() && !Is("NATURAL") && !Is("INDEX") && !Is("ORDER")) Next();  // relation [alias ...]
        if (Accept("NATURAL")) {
        } else if (Accept("ORDER")) {
            Emit(&TBodyUses::Index, Name());
            if (Accept("INDEX")) {
                Expect(tk::LParen);
                do Emit(&TBodyUses::Index, Name());
                while (AcceptCode(tk::Comma));
                Expect(tk::RParen);
            }
        } else if (Accept("INDEX")) {
            Expect(tk::LParen);
            do Emit(&TBodyUses::Index, Name());
            while (AcceptCode(tk::Comma));
            Expect(tk::RParen);
        } else {
            Error("Invalid symbol in PLAN-expression: " + Shown());
        }
    } while (AcceptCode(tk::Comma));
    if (!IsCode(tk::RParen)) Error("Invalid symbol in PLAN-expression: " + Shown());
    Next();
}

// ORDER BY item [ASC | DESC] [NULLS FIRST | NULLS LAST] {, ...}
void Grammar::OrderBy() {
    Next();
    ExpectWord("BY");
    do {
        Condition();
        Accept("COLLATE") && (Name(), true);
        if (!Accept("ASC") && !Accept("ASCENDING") && !Accept("DESC")) Accept("DESCENDING");
        if (Accept("NULLS")) {
            if (!Accept("FIRST") && !Accept("LAST")) Error("Must be: NULLS FIRST / NULLS LAST (order by clause).");
        }
    } while (AcceptCode(tk::Comma));
}

// ROWS n [TO m] | OFFSET n {ROW | ROWS} | FETCH {FIRST | NEXT} [n] {ROW | ROWS} ONLY
void Grammar::RowsClause() {
    if (Is("ROWS")) {
        Since(3, "ROWS");
        Next();
        Expr();
        if (Accept("TO")) Expr();
        return;
    }
    if (Is("OFFSET")) {
        Since(6, "OFFSET");
        Next();
        Expr();
        if (!Accept("ROW")) ExpectWord("ROWS");
    }
    if (Is("FETCH")) {
        Since(6, "FETCH FIRST / NEXT");
        Next();
        if (!Accept("FIRST")) ExpectWord("NEXT");
        if (!Is("ROW") && !Is("ROWS")) Expr();
        if (!Accept("ROW")) ExpectWord("ROWS");
        ExpectWord("ONLY");
    }
}

BodyName Grammar::TargetRelation() {
    const BodyName name = Name();
    BodyName alias;
    if (Accept("AS")) alias = Name();
    else if (IsName() && !ReturningFollows()) alias = Name();
    EmitRelation(name, alias);
    return alias.empty() ? name : alias;
}

// [RETURNING list [INTO targets]]
void Grammar::Returning(int level) {
    if (!Is("RETURNING")) return;
    Since(level, "RETURNING");
    Next();
    do {
        if (AcceptCode(tk::Star)) continue;
        Condition();
        if (Accept("AS")) Name();
    } while (AcceptCode(tk::Comma));
    if (Accept("INTO")) Targets();
}

// col = value {, col = value}; a bare column is the target's, whatever else the scope reads.
void Grammar::SetList(const BodyName& target) {
    do {
        BodyName first = Name();
        BodyName qualifier = target;
        if (AcceptCode(tk::Dot)) {
            qualifier = first;
            first = Name();
        }
        EmitColumn(qualifier, first);
        Expect(tk::Equal);
        if (!Accept("DEFAULT")) Condition();
    } while (AcceptCode(tk::Comma));
}

// INSERT INTO t [(cols)] {VALUES (list) | query | DEFAULT VALUES} [RETURNING ...];
// UPDATE OR INSERT INTO t [(cols)] VALUES (list) [MATCHING (cols)] [RETURNING ...];
void Grammar::Insert(bool orInsert) {
    Level level(*this);
    Next();
    OpenScope();
    ExpectWord("INTO");
    EmitRelation(Name(), {});
    if (AcceptCode(tk::LParen)) {
        do {
            BodyName c = Name();
            BodyName q;
            if (AcceptCode(tk::Dot)) {
                q = c;
                c = Name();
            }
            EmitColumn(q, c);
        } while (AcceptCode(tk::Comma));
        Expect(tk::RParen);
    }
    if (Accept("VALUES")) {
        Expect(tk::LParen);
        do {
            if (!Accept("DEFAULT")) Condition();
        } while (AcceptCode(tk::Comma));
        Expect(tk::RParen);
    } else if (Accept("DEFAULT")) {
        ExpectWord("VALUES");
    } else if (AtQueryStart()) {
        Query(false);
    } else {
        ExpectWord("VALUES");
    }
    if (Accept("MATCHING")) {
        Expect(tk::LParen);
        do EmitColumn({}, Name());
        while (AcceptCode(tk::Comma));
        Expect(tk::RParen);
    }
    Returning(orInsert ? 4 : 3);
    CloseScope();
    Expect(tk::Semicolon);
}

// UPDATE t [[AS] alias] SET ... [WHERE {CURRENT OF c | cond}] [PLAN] [ORDER BY] [ROWS] [RETURNING];
void Grammar::Update() {
    Level level(*this);
    Next();
    if (Is("OR")) {
        Since(4, "UPDATE OR INSERT");
        Next();
        if (!Is("INSERT")) ExpectWord("INSERT");
        Insert(true);
        return;
    }
    OpenScope();
    const BodyName target = TargetRelation();
    ExpectWord("SET");
    SetList(target);
    SearchedTail();
}

// [WHERE {CURRENT OF cursor | cond}] [PLAN ...] [ORDER BY ...] [ROWS ...] [RETURNING ...] ;
// the end an UPDATE and a DELETE share; it closes the statement's scope.
void Grammar::SearchedTail() {
    if (Accept("WHERE")) {
        if (Is("CURRENT") && IsAt(1, "OF")) {
            Next();
            Next();
            Name();
        } else {
            Condition();
        }
    }
    if (Is("PLAN")) Plan();
    if (Is("ORDER")) OrderBy();
    RowsClause();
    Returning(4);
    CloseScope();
    Expect(tk::Semicolon);
}

void Grammar::Delete() {
    Level level(*this);
    Next();
    OpenScope();
    ExpectWord("FROM");
    TargetRelation();
    SearchedTail();
}

// MERGE INTO t [[AS] a] USING {(query) | relation} [[AS] b] ON cond
//   {WHEN MATCHED [AND cond] THEN {UPDATE SET ... | DELETE} | WHEN NOT MATCHED [AND cond] THEN INSERT [(cols)] VALUES (...)}
void Grammar::Merge() {
    Level level(*this);
    Next();
    OpenScope();
    ExpectWord("INTO");
    const BodyName target = TargetRelation();
    ExpectWord("USING");
    if (IsCode(tk::LParen)) {
        SubqueryInParens();
        BodyName alias;
        if (Accept("AS")) alias = Name();
        else if (IsName()) alias = Name();
        EmitRelation({}, alias);
    } else {
        TargetRelation();
    }
    ExpectWord("ON");
    Condition();
    if (!Is("WHEN")) ExpectWord("WHEN");
    while (Accept("WHEN")) {
        const bool notMatched = Accept("NOT");
        ExpectWord("MATCHED");
        if (Is("AND")) {
            Since(6, "WHEN ... MATCHED AND");
            Next();
            Condition();
        }
        ExpectWord("THEN");
        if (notMatched) {
            ExpectWord("INSERT");
            if (AcceptCode(tk::LParen)) {
                do EmitColumn(target, Name());
                while (AcceptCode(tk::Comma));
                Expect(tk::RParen);
            }
            ExpectWord("VALUES");
            Expect(tk::LParen);
            do {
                if (!Accept("DEFAULT")) Condition();
            } while (AcceptCode(tk::Comma));
            Expect(tk::RParen);
        } else if (Accept("UPDATE")) {
            ExpectWord("SET");
            SetList(target);
        } else {
            if (Is("DELETE")) Since(6, "MERGE ... DELETE");
            ExpectWord("DELETE");
        }
    }
    Returning(6);
    CloseScope();
    Expect(tk::Semicolon);
}

}  // namespace tarnwick::dbc::psql
