// A column's options (default, nullability, collation, its constraints) and the constraints a
// table or column states.
#include "tarnwick/DBComparer/ib_parser.h"

#include "tarnwick/DBComparer/stored_clause.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

// ReadDataType calls this last, with the current token just past the type. Options are taken in
// any order until a token starts none of them; that token, often a comma or a closing parenthesis,
// is left for the caller. For a domain, the key and REFERENCES clauses are not taken.
void TIbParser::ReadColumnOptions(TFldData& def, bool domain, TTblData*) {
    for (;;) {
        if (IsKw("DEFAULT") || Token == tk::Equal) {
            // As the server stores it (and isql-fb -x writes it): from the comments before DEFAULT
            // to those before the next clause; compared without them.
            const std::size_t from = PrevTokenEnd;
            NextToken();
            // ReadDefault returns no value, it only moves past it. The text is then cut from the
            // source, up to the token it stopped at.
            ReadDefault();
            def.DefaultAsWritten = Trim(SourceRange(from, TokenStart));
            def.DefaultSource = CleanDefaultSource(def.DefaultAsWritten);
            // A column that repeats its domain's default compares as one without a default;
            // DefaultAsWritten still keeps the text. This works only for a domain already in Objs.
            if (def.DataType == dt::Domain && Objs)
                if (const TDmnData* d = Objs->FindDomain(def.DomainName))
                    if (d->Field->DefaultSource == def.DefaultSource) def.DefaultSource.clear();
        } else if (IsKw("NOT")) {
            NextExpect(K("NULL"));
            def.Nullable = false;
            NextToken();
        } else if (IsKw("NULL")) {
            // NULL is accepted everywhere but leaves Nullable alone; it has a meaning of its own
            // only for a field whose parent is a function.
            def.NullPointer = def.Parent && def.Parent->ObjectKind == ok::Function;
            NextToken();
        } else if (IsKw("COLLATE")) {
            NextExpect(tk::Ident);
            def.Collation = TokenText;
            NextToken();
        } else if (IsKw("BY")) {
            NextToken();
            if (IsKw("DESCRIPTOR") || IsWord("DESCRIPTOR")) def.ByDescriptor = true;
            else if (IsKw("VALUE")) def.ByValue = true;
            else SyntaxError("Must be: BY DESCRIPTOR / BY VALUE");
            NextToken();
        } else if (IsKw("CONSTRAINT")) {
            if (domain) {
                // CHECK stays the current token, so the next turn of the loop reads the condition.
                NextExpect(K("CHECK"));
            } else {
                ParseNamedConstraint(&def, def.ParentName);
            }
        } else if (IsKw("CHECK")) {
            if (domain) {
                // The condition belongs to the domain, not to its field, so it goes to the parent.
                // With another parent it is still read, to get past it, and then dropped.
                auto* dmn = dynamic_cast<TDmnData*>(def.Parent);
                const int line = TokenLine;
                std::string condition, stored;
                ReadCheck(condition, stored);
                if (dmn) {
                    dmn->CheckSource = condition;
                    dmn->CheckAsWritten = stored;
                    dmn->SourceLine = line;
                    dmn->SourceScript = ScriptName;
                }
            } else {
                ParseConstraint(nullptr, &def, def.ParentName);
            }
        } else if (!domain && (IsKw("FOREIGN") || IsKw("PRIMARY") || IsKw("UNIQUE") || IsKw("REFERENCES"))) {
            ParseConstraint(nullptr, &def, def.ParentName);
        } else {
            return;
        }
    }
}

// Starts at CHECK. The condition gets the parenthesized text, while stored gets the wider stretch
// from the end of the token before CHECK to the start of the token after the condition. Without an
// opening parenthesis both strings stay as they came.
void TIbParser::ReadCheck(std::string& condition, std::string& stored) {
    // The server keeps the comments before CHECK and those after the condition.
    const std::size_t from = PrevTokenEnd;
    NextExpect(tk::LParen);
    if (Token != tk::LParen) return;
    // The parenthesis has already been read as a token; going back to it lets ReadParenthesized
    // take the text from there.
    pos_ = TokenStart;
    condition = ReadParenthesized();
    // Moves TokenStart to the following token, which is the end of the stretch cut on the next
    // line.
    NextToken();
    stored = Trim(SourceRange(from, TokenStart));
}

// Starts at the constraint's first keyword. A ctr passed in already carries its name, a null one
// makes an unnamed constraint. A column passed in becomes the one key column unless a name list
// follows. The result goes to AddConstraint, except after a syntax error or for a second primary
// key.
void TIbParser::ParseConstraint(std::unique_ptr<TCtrData> ctr, TFldData* column, const std::string& tableName,
                                const char* logAs) {
    if (!ctr) ctr = std::make_unique<TCtrData>(Objs);
    ctr->TableName = tableName;
    if (column) ctr->Columns.push_back(column->Name);
    ctr->SourceLine = TokenLine;
    ctr->SourceScript = ScriptName;
    if (IsKw("CHECK")) {
        ctr->SetKind(TCtrData::Check);
        // A check keeps no column list, even when stated inside a column, so the name added above
        // is taken out again.
        ctr->Columns.clear();
        ctr->SourceLine = TokenLine;
        ctr->SourceScript = ScriptName;
        ctr->SourceColumn = TokenColumn;
        ReadCheck(ctr->Source, ctr->SourceAsWritten);
        Log((logAs ? logAs : std::string("Check: ")) + ctr->GetDDL());
        Report(StmtKind::Statement, ctr->Name, act::Create, ot::Check, {}, false);
    } else if (IsKw("FOREIGN") || IsKw("REFERENCES")) {
        ParseForeignKey(*ctr);
        // A repeated foreign key is only warned about; it goes on to AddConstraint like the
        // others.
        if (KeyListed(*ctr)) {
            AddWarning("Duplicate Foreign Key:");
            AddWarning(ctr->GetDDL());
            AddWarning("");
        }
        Log(logAs ? logAs + ctr->GetDDL() : "Foreign key 2: " + ctr->GetDDL());
        Report(StmtKind::Statement, ctr->Name, act::Create, ot::ForeignKey, {}, false);
    } else if (IsKw("PRIMARY")) {
        ctr->SetKind(TCtrData::PrimaryKey);
        NextExpect(K("KEY"));
        NextToken();
        // PRIMARY KEY (A, B) sets both columns. Without a list the column added at the top stays.
        if (Token == tk::LParen) ctr->Columns = ReadNameList();
        ReadUsingIndex(*ctr);
        // A table has one primary key: a second one is shown as the unique key it could be, and left out.
        if (const TCtrData* other = PrimaryKeyOf(ctr->TableName)) {
            AddWarning("Duplicate Primary Key, Table: " +
                       QuoteObjectName(ctr->TableName, TDatabaseType::dbInterBase, Version, Dialect) +
                       " (convert to Unique)");
            AddWarning(other->GetDDL());
            AddWarning(ctr->GetDDL());
            // The kind is changed for one GetDDL, to show the unique key in the warning, and set
            // back before the log and the report. The constraint itself is freed on return.
            ctr->SetKind(TCtrData::Unique);
            AddWarning(ctr->GetDDL());
            AddWarning("");
            ctr->SetKind(TCtrData::PrimaryKey);
            Log(logAs ? logAs + ctr->GetDDL() : "Primary key: " + ctr->GetDDL());
            Report(StmtKind::Statement, ctr->Name, act::Create, ot::PrimaryKey, {}, false);
            return;
        }
        Log(logAs ? logAs + ctr->GetDDL() : "Primary key: " + ctr->GetDDL());
        Report(StmtKind::Statement, ctr->Name, act::Create, ot::PrimaryKey, {}, false);
    } else if (IsKw("UNIQUE")) {
        ctr->SetKind(TCtrData::Unique);
        NextToken();
        if (Token == tk::LParen) ctr->Columns = ReadNameList();
        ReadUsingIndex(*ctr);
        Log((logAs ? logAs : std::string("Unique: ")) + ctr->GetDDL());
        Report(StmtKind::Statement, ctr->Name, act::Create, ot::Unique, {}, false);
    } else {
        SyntaxError("Missing: PRIMARY... or UNIQUE...");
        return;
    }
    AddConstraint(std::move(ctr));
}

// Starts at CONSTRAINT and reads the name, then lets ParseConstraint read the rest from the
// keyword that follows.
void TIbParser::ParseNamedConstraint(TFldData* column, const std::string& tableName, const char* logAs) {
    Expect(K("CONSTRAINT"));
    auto ctr = std::make_unique<TCtrData>(Objs);
    NextExpect(tk::Ident);
    ctr->Name = TokenText;
    NextToken();
    // A named NOT NULL makes no constraint object: the column keeps the flag and the name, and ctr
    // is dropped. Without a column, NOT goes to ParseConstraint, which reports it as an error.
    if (column && IsKw("NOT")) {
        NextExpect(K("NULL"));
        column->Nullable = false;
        column->NotNullName = ctr->Name;
        NextToken();
        return;
    }
    ParseConstraint(std::move(ctr), column, tableName, logAs);
}

}  // namespace tarnwick::dbc
