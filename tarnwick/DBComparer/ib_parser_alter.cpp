// ALTER TABLE ... ALTER / DROP column and ALTER DOMAIN: each change is applied to the schema read,
// as the server applies it; a form not known is refused with its line (never skipped, since the
// comparison would then undo it: a column renamed would be dropped with its rows).
#include "tarnwick/DBComparer/ib_parser.h"

#include "tarnwick/DBComparer/stored_clause.h"

#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

void TIbParser::CopyType(const TFldData& from, TFldData& to) {
    to.DataType = from.DataType;
    to.DomainName = from.DomainName;
    to.TypeOf = from.TypeOf;
    to.TypeOfTable = from.TypeOfTable;
    to.CharLength = from.CharLength;
    to.Precision = from.Precision;
    to.Scale = from.Scale;
    to.BlobSubType = from.BlobSubType;
    to.SegmentSize = from.SegmentSize;
    to.CharSet = from.CharSet;
    to.Collation = from.Collation;
    to.ArrayBounds = from.ArrayBounds;
}

// At the column's name after ALTER [COLUMN]: TO name | POSITION n | TYPE type [COMPUTED BY (...)]
// | COMPUTED BY (...) | SET DEFAULT value | DROP DEFAULT | SET NOT NULL | DROP NOT NULL
// | RESTART [WITH n]. Reads one change; false when it is the computed form isql-fb -x writes.
void TIbParser::ParseAlterColumn(TTblData* table) {
    if (!AtName()) {
        SyntaxError("Unknown ALTER TABLE <table-name> ALTER statement");
        return;
    }
    TFldData* field = table ? table->Fields.Find(TokenText) : nullptr;
    if (table && !field) SyntaxError("Column unknown: " + TokenText);
    TFldData scratch(Objs);
    TFldData& f = field ? *field : scratch;
    NextToken();
    if (IsKw("TO")) {
        NextExpect(tk::Ident);
        f.Name = TokenText;
        NextToken();
    } else if (IsKw("POSITION")) {
        NextExpect(tk::Integer);
        if (IntValue < 1) SyntaxError("Invalid position: " + std::to_string(IntValue));
        else if (field) table->Fields.Move(field, static_cast<std::size_t>(IntValue - 1));
        NextToken();
    } else if (IsWord("TYPE") || IsKw("COMPUTED") || IsWord("GENERATED")) {
        if (IsWord("TYPE")) NextToken();
        TFldData def(Objs);
        def.Nullable = f.Nullable;
        ReadDataType(def, false);
        const std::string placeholderCollation = f.IsComputed() ? f.Collation : std::string();
        if (def.IsComputed()) {
            // isql-fb -x restates the type it wrote before its COMPUTED BY (NULL) placeholder.
            std::string before = UpperCase(f.Source);
            std::erase_if(before, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
            if (def.DataType == dt::None) def.DataType = f.DataType;
            else if (before != "(NULL)") f.TypeStated = true;
            f.Source = def.Source;
            f.SourceLine = def.SourceLine;
            f.SourceScript = def.SourceScript;
            f.SourceColumn = def.SourceColumn;
        }
        if (def.DataType != dt::None) CopyType(def, f);
        if (def.IsComputed() && f.Collation.empty()) f.Collation = placeholderCollation;
    } else if (IsKw("SET")) {
        if (!ReadAlterSet(f, false)) SyntaxError("Unknown ALTER TABLE <table-name> ALTER SET statement");
    } else if (IsKw("DROP")) {
        if (!ReadAlterDrop(f)) SyntaxError("Unknown ALTER TABLE <table-name> ALTER DROP statement");
        NextToken();
    } else if (IsWord("RESTART")) {
        NextToken();
        if (IsKw("WITH")) {
            NextToken();
            f.IdentityStart = ReadSignedInteger();
        }
    } else {
        SyntaxError("Unknown ALTER TABLE <table-name> ALTER statement");
    }
}

// At SET: DEFAULT value | NOT NULL; false at anything else.
bool TIbParser::ReadAlterSet(TFldData& f, bool domain) {
    NextToken();
    if (IsKw("DEFAULT")) {
        ReadColumnOptions(f, domain, nullptr);
        return true;
    }
    if (!IsKw("NOT")) return false;
    NextExpect(K("NULL"));
    f.Nullable = false;
    NextToken();
    return true;
}

// At DROP: DEFAULT | NOT NULL, leaving the last word current; false at anything else.
bool TIbParser::ReadAlterDrop(TFldData& f) {
    NextToken();
    if (IsKw("DEFAULT")) {
        f.DefaultSource.clear();
        f.DefaultAsWritten.clear();
        return true;
    }
    if (!IsKw("NOT")) return false;
    NextExpect(K("NULL"));
    f.Nullable = true;
    f.NotNullName.clear();
    return true;
}

void TIbParser::DropColumn(TTblData* table) {
    if (!table) return;
    if (TFldData* f = table->Fields.Find(TokenText)) table->Fields.Remove(f);
    else SyntaxError("Column unknown: " + TokenText);
}

// At the domain's name: TO name | SET DEFAULT value | DROP DEFAULT | ADD [CONSTRAINT] CHECK (...)
// | DROP CONSTRAINT | SET NOT NULL | DROP NOT NULL | TYPE type, several in one statement.
void TIbParser::ParseAlterDomain() {
    NextExpect(tk::Ident);
    const std::string name = TokenText;
    TDmnData* d = Objs ? Objs->FindDomain(name) : nullptr;
    if (Objs && !d) SyntaxError("Domain unknown: " + name);
    TDmnData scratch(Objs);
    if (!scratch.Field) scratch.Field = std::make_unique<TFldData>(Objs);
    TDmnData& dom = d ? *d : scratch;
    NextToken();
    const int errors = ErrorCount();
    while (!AtTerminatorOrEnd() && ErrorCount() == errors) {
        if (IsKw("TO")) {
            NextExpect(tk::Ident);
            dom.Name = TokenText;
            NextToken();
        } else if (IsKw("ADD")) {
            NextToken();
            if (IsKw("CONSTRAINT")) NextToken();
            if (Token == tk::LParen) {
                // isql-fb -x writes a check stored with a comment before CHECK in parentheses:
                // ADD CONSTRAINT ( /* c */ CHECK (...)).
                pos_ = TokenStart;
                const std::string whole = ReadParenthesized();
                const std::string inner = Trim(whole.substr(1, whole.size() >= 2 ? whole.size() - 2 : 0));
                dom.CheckSource = CheckCondition(inner);
                dom.CheckAsWritten = StoredClause(inner, "CHECK");
                dom.SourceLine = TokenLine;
                dom.SourceScript = ScriptName;
                NextToken();
                continue;
            }
            if (!IsKw("CHECK")) {
                SyntaxError("Must be: CHECK");
                break;
            }
            dom.SourceLine = TokenLine;
            dom.SourceScript = ScriptName;
            ReadCheck(dom.CheckSource, dom.CheckAsWritten);
        } else if (IsKw("SET")) {
            if (!ReadAlterSet(*dom.Field, true)) SyntaxError("Unknown ALTER DOMAIN SET statement");
        } else if (IsKw("DROP")) {
            if (ReadAlterDrop(*dom.Field)) {
                // DEFAULT or NOT NULL
            } else if (IsKw("CONSTRAINT")) {
                dom.CheckSource.clear();
                dom.CheckAsWritten.clear();
            } else {
                SyntaxError("Unknown ALTER DOMAIN DROP statement");
            }
            NextToken();
        } else if (IsWord("TYPE")) {
            NextToken();
            TFldData def(Objs);
            ReadDataType(def, true);
            CopyType(def, *dom.Field);
        } else {
            SyntaxError("Unknown ALTER DOMAIN statement");
        }
    }
    // A renamed domain is filed again under its new name.
    if (d && d->Name != name) Objs->Domains.Rekey();
    Report(StmtKind::Statement, name, act::Alter, ot::Domain);
    ExpectNext(tk::Terminator);
}

}  // namespace tarnwick::dbc
