// The statements that define objects.
#include "tarnwick/DBComparer/ib_parser.h"
#include "tarnwick/DBComparer/script_charset.h"
#include "tarnwick/DBComparer/links.h"

#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <regex>
#include <set>

namespace tarnwick::dbc {

namespace {
// With the position fixed at 0, rfind tests the prefix only: UVA$X matches, while MY_UVA$X and
// uva$X do not.
bool StartsWithUVA(const std::string& name) { return name.rfind("UVA$", 0) == 0; }
}  // namespace

// Without Objs or with the option off nothing is ignored. Callers read and report the whole
// statement first and use this only to decide whether its object is stored.
bool TIbParser::IgnoreUVA(const std::string& name) const {
    return Objs && Objs->IBServerOptions.IBCompareOptions.IgnoreUVAObjects && StartsWithUVA(name);
}

// Starts at the opening parenthesis and ends past the closing one: (A, B) gives A and B. At least
// one name is required, so an empty pair is an error. Without the opening parenthesis the result
// is empty and the current token stays.
std::vector<std::string> TIbParser::ReadNameList() {
    std::vector<std::string> names;
    if (!Expect(tk::LParen)) return names;
    do {
        NextExpect(tk::Ident);
        names.push_back(TokenText);
        NextToken();
    } while (Token == tk::Comma);
    ExpectNext(tk::RParen);
    return names;
}

// Takes the raw text that follows the current token, up to the terminator or the end of the text,
// and then reads the token found there. The trimmed text is returned, while bodyLine_, bodyColumn_
// and bodyEnd_ hold its place until the next call.
std::string TIbParser::ReadBody() {
    const std::size_t start = pos_;
    const int line = line_, column = column_;
    while (!AtEnd()) {
        // Comments and quoted text are skipped whole below, so this test never sees a terminator
        // inside them: with ; as terminator, 'a;b' does not end the body.
        if (!terminator_.empty() && text_.compare(pos_, terminator_.size(), terminator_) == 0) break;
        const char c = Ch();
        if ((c == '-' && Peek() == '-') || (c == '/' && Peek() == '*')) {
            SkipComment();
        } else if (IsQStringStart(text_, pos_)) {
            // Such a string may hold plain quotes. Read character by character, q'{it's}' would
            // close at its inner quote and open a new string at its last one.
            Advance(SkipQString(text_, pos_).end - pos_);
        } else if (c == '\'' || c == '"') {
            // A doubled quote needs no case of its own: 'it''s' is passed as two strings standing
            // side by side.
            Advance();
            while (!AtEnd() && Ch() != c) Advance();
            Advance();
        } else {
            Advance();
        }
    }
    std::string body = text_.substr(start, pos_ - start);
    // The position of the body's first significant character, for messages of the body parser.
    std::size_t lead = 0;
    int bodyLine = line, bodyColumn = column;
    while (lead < body.size() && IsBlankChar(static_cast<unsigned char>(body[lead]))) {
        if (body[lead] == '\n') { ++bodyLine; bodyColumn = 1; } else { ++bodyColumn; }
        ++lead;
    }
    bodyLine_ = bodyLine;
    bodyColumn_ = bodyColumn;
    // Has to be kept before NextToken moves pos_ past the terminator; ParseTrigger cuts its own
    // text up to here.
    bodyEnd_ = pos_;
    NextToken();
    return Trim(body);
}

// Starts at the value's first token and ends past the value. Forms of one token fall through to
// the last NextToken; the others first move to their own last token. The caller cuts the text from
// the source itself.
void TIbParser::ReadDefault() {
    const bool oneToken = Token == tk::Ident || Token == tk::Integer || Token == tk::Float || Token == tk::String ||
                          IsKw("USER") || IsKw("NULL") || IsKw("CURRENT_DATE") || IsWord("CURRENT_USER") ||
                          IsWord("CURRENT_ROLE") || IsWord("TRUE") || IsWord("FALSE") || IsWord("LOCALTIME") ||
                          IsWord("LOCALTIMESTAMP") || IsWord("NOW");
    if (Token == tk::LParen) {
        pos_ = TokenStart;
        ReadParenthesized();
    } else if (Token == tk::Minus || Token == tk::Plus) {
        // Steps from the sign to the number, which the last line then passes: -1 takes two steps.
        NextToken();
    } else if (Token == IBIntroducerCode()) {
        NextExpect(tk::String);
    } else if (IsKw("CURRENT_TIME") || IsKw("CURRENT_TIMESTAMP")) {
        NextToken();  // a precision may follow
        // Without a precision the current token is already the one after the value. Going on to
        // the last NextToken would swallow the start of the next clause, such as NOT.
        if (Token != tk::LParen) return;
        pos_ = TokenStart;
        ReadParenthesized();
    } else if (!oneToken) {
        SyntaxError("DEFAUT <value> error...");
    }
    NextToken();
}

// A type without a length has length 1, so CHAR reads as CHAR(1). With parentheses the current
// token ends past the closing one; without them it does not move.
int TIbParser::ReadLength() {
    int len = 1;
    if (Token == tk::LParen) {
        NextExpect(tk::Integer);
        len = static_cast<int>(IntValue);
        NextExpect(tk::RParen);
        NextToken();
    }
    return len;
}

// Changes only the numbers that are written, so the caller sets its defaults beforehand. With 9
// and 0 going in, no parentheses leave 9 and 0, (12) gives 12 and 0, and (12, 2) gives 12 and 2.
void TIbParser::ReadNumberPair(int& first, int& second) {
    if (Token != tk::LParen) return;
    NextExpect(tk::Integer);
    first = static_cast<int>(IntValue);
    NextToken();
    if (Token == tk::Comma) {
        NextExpect(tk::Integer);
        second = static_cast<int>(IntValue);
        NextToken();
    }
    ExpectNext(tk::RParen);
}

// One pair is added for each dimension. A single number is the upper bound with 1 below it: [5]
// gives (1, 5), [-2:3] gives (-2, 3) and [0:9, 4] gives (0, 9) and (1, 4).
void TIbParser::ReadArrayBounds(TFldData& def) {
    if (Token != tk::LBracket) return;
    do {
        NextToken();
        int sign = 1;
        if (Token == tk::Minus) { sign = -1; NextToken(); }
        Expect(tk::Integer);
        int lower = 1, upper = static_cast<int>(IntValue) * sign;
        NextToken();
        if (Token == tk::Colon) {
            // The colon shows that the number already read was the lower bound, so it moves there
            // with its sign and the upper bound is read next.
            lower = upper;
            NextToken();
            sign = 1;
            if (Token == tk::Minus) { sign = -1; NextToken(); }
            Expect(tk::Integer);
            upper = static_cast<int>(IntValue) * sign;
            NextToken();
        }
        def.ArrayBounds.emplace_back(lower, upper);
    } while (Token == tk::Comma);
    ExpectNext(tk::RBracket);
}

// Starts at the type's first token. The branches settle the type itself; the common end then reads
// array bounds, character set, GENERATED and COMPUTED parts, and last the column options. Table
// columns, procedure parameters, function arguments and domains all come through here, and the
// domain flag is only passed on.
void TIbParser::ReadDataType(TFldData& def, bool domain) {
    bool blobSubType = false;  // the BLOB states its sub-type
    auto simple = [&](int code) {
        def.DataType = code;
        NextToken();
    };
    // TYPE is a keyword of some servers only (Firebird 3 takes it as a name): TYPE OF, or a domain
    // named TYPE.
    if (Token != tk::String && IsWord("TYPE") && WordFollows("OF")) {
        NextExpect(K("OF"));
        NextToken();
        def.TypeOf = true;
        if (IsKw("COLUMN")) {
            // TYPE OF COLUMN table.column: the definition keeps its own name.
            NextExpect(tk::Ident);
            // TYPE OF COLUMN T.C keeps T here and C in DomainName, with the data type set to
            // Domain. A filled TypeOfTable therefore tells this form from a plain domain.
            def.TypeOfTable = TokenText;
            NextExpect(tk::Dot);
            NextExpect(tk::Ident);
            def.DataType = dt::Domain;
            def.DomainName = TokenText;
            NextToken();
        } else {
            // TYPE OF followed by a domain is read by a second call, which also reads everything
            // after the type. Returning here keeps the common end from running twice.
            ReadDataType(def, domain);
            return;
        }
    } else if (((Token == tk::Ident || Token == tk::String) && !AtGenerated()) || AtDomainWord()) {
        // The name is taken as it stands, with no check that such a domain exists, so a domain
        // defined later in the script is accepted too.
        def.DataType = dt::Domain;
        def.DomainName = TokenText;
        NextToken();
    } else if (IsKw("INTEGER")) {
        simple(dt::Integer);
    } else if (IsKw("BIGINT")) {
        simple(dt::BigInt);
    } else if (IsKw("SMALLINT")) {
        simple(dt::SmallInt);
    } else if (IsKw("FLOAT")) {
        simple(dt::Float);
    } else if (IsKw("REAL")) {
        simple(dt::Real);
    } else if (IsKw("BOOLEAN") || (IsWord("BOOLEAN") && Version == st_Firebird_30)) {
        simple(dt::Boolean);
    } else if (IsKw("DOUBLE")) {
        NextExpect(K("PRECISION"));
        simple(dt::Double);
    } else if (IsKw("DATE")) {
        // Dialect 1's DATE is a timestamp: it compares as one with a dialect 3 side.
        simple(Dialect == 1 ? dt::Timestamp : dt::Date);
    } else if (IsKw("TIME") || IsKw("TIMESTAMP")) {
        // The argument is worked out before simple moves on, so IsKw still looks at the type word.
        simple(IsKw("TIME") ? dt::Time : dt::Timestamp);
    } else if (IsKw("VARCHAR") || IsKw("CSTRING")) {
        def.DataType = IsKw("VARCHAR") ? dt::VarChar : dt::CString;
        NextToken();
        def.CharLength = ReadLength();
    } else if (IsKw("CHAR") || IsKw("NCHAR") || IsKw("NATIONAL")) {
        // Noted before the words are passed. NATIONAL CHAR VARYING (10) goes from NATIONAL to CHAR
        // to VARYING and ends as a VarChar of length 10 in ISO8859_1. A CHARACTER SET clause read
        // further down replaces that set.
        const bool national = IsKw("NATIONAL") || IsKw("NCHAR");
        if (IsKw("NATIONAL")) NextToken();  // NATIONAL CHAR
        if (national) def.CharSet = "ISO8859_1";
        def.DataType = dt::Char;
        NextToken();
        if (IsKw("VARYING")) {
            def.DataType = dt::VarChar;
            NextToken();
        }
        def.CharLength = ReadLength();
    } else if (IsKw("NUMERIC") || IsKw("DECIMAL")) {
        def.DataType = IsKw("NUMERIC") ? dt::Numeric : dt::Decimal;
        NextToken();
        // ReadNumberPair leaves unwritten parts alone, so NUMERIC with no parentheses ends as
        // precision 9, scale 0.
        def.Precision = 9;
        def.Scale = 0;
        ReadNumberPair(def.Precision, def.Scale);
    } else if (IsKw("BLOB")) {
        def.DataType = dt::Blob;
        def.SegmentSize = 80;
        NextToken();
        // SUB_TYPE and SEGMENT SIZE are taken in either order. The flag is raised again only when
        // one of them was read, so the first other token ends the loop.
        for (bool more = true; more;) {
            more = false;
            if (IsKw("SUB_TYPE")) {
                blobSubType = true;
                NextToken();
                if (IsWord("BINARY")) def.BlobSubType = 0;
                else if (IsWord("TEXT")) def.BlobSubType = 1;
                else if (IsWord("BLR")) def.BlobSubType = 2;
                else {
                    int sign = 1;
                    if (Token == tk::Minus) { sign = -1; NextToken(); }
                    if (Token != tk::Integer) SyntaxError("Unknown blob-subtype.");
                    // The server keeps a sub-type in a SMALLINT.
                    const auto subType = static_cast<long long>(IntValue) * sign;
                    // The sign is applied in long long and the range is tested before the cast to
                    // int: -32768 passes, 32768 does not.
                    if (subType < -32768 || subType > 32767) SyntaxError("Blob sub-type out of range.");
                    def.BlobSubType = static_cast<int>(subType);
                }
                NextToken();
                more = true;
            } else if (IsKw("SEGMENT")) {
                NextExpect(K("SIZE"));
                NextExpect(tk::Integer);
                def.SegmentSize = static_cast<int>(IntValue);
                NextToken();
                more = true;
            }
        }
        // The short form gives segment size and sub-type in one pair: BLOB(100, 1) sets 100 and 1.
        // Without it the values from above stay.
        ReadNumberPair(def.SegmentSize, def.BlobSubType);
    } else if (IsKw("COMPUTED")) {
        ReadComputed(def);
    } else if (IsWord("GENERATED")) {
        // GENERATED stands where the type would be, so no type has been read; Integer is set when
        // ReadGenerated returns false.
        if (!ReadGenerated(def)) def.DataType = dt::Integer;
    }
    // The common end for the branches above. Each step does nothing when its first token is not
    // there, so a plain INTEGER passes through to the column options.
    ReadArrayBounds(def);
    if (IsKw("CHARACTER")) {
        NextExpect(K("SET"));
        NextExpect(tk::Ident);
        // The database's own set reads as none; an unknown one is settled against the other side.
        def.CharSet = dbCharsetKnown_ &&
                              SameText(TokenText, ServerOptions.DBCharSet().empty() ? "NONE" : ServerOptions.DBCharSet())
                          ? std::string()
                          : UpperCase(TokenText);
        NextToken();
        // A BLOB with a character set and no sub-type is text (isql-fb -x writes a text blob so).
        if (def.DataType == dt::Blob && !blobSubType) def.BlobSubType = 1;
    }
    // Here GENERATED follows a written type. The Identity test keeps a column already read as an
    // identity from being read again.
    if (IsWord("GENERATED") && !def.Identity) ReadGenerated(def);
    // isql-fb -x states a computed column's type before COMPUTED BY.
    if (IsKw("COMPUTED") && def.DataType != dt::None) {
        ReadComputed(def);
        // Blanks and case are taken out so that ( null ) equals (NULL). A column computed as a
        // bare NULL does not count as stating its type; with another expression the type read
        // before COMPUTED does.
        std::string expression = UpperCase(def.Source);
        std::erase_if(expression, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        def.TypeStated = expression != "(NULL)";
    }
    ReadColumnOptions(def, domain, nullptr);
}

// A word the server does not reserve (KEY, ASC, SIZE, SUB_TYPE ...) names a domain where a type
// goes, unless it starts a type itself, or COMPUTED [BY] (expression).
bool TIbParser::AtDomainWord() {
    // Words that begin a type. They are held in upper case, so the word looked up has to be put in
    // upper case first.
    static const std::set<std::string, std::less<>> kTypeWords = {
        "BIGINT",  "BLOB", "BOOLEAN",  "CHAR",     "CHARACTER", "CSTRING",  "DATE",     "DEC",  "DECIMAL",
        "DOUBLE",  "FLOAT", "INT",     "INTEGER",  "NATIONAL",  "NCHAR",    "NUMERIC",  "REAL", "SMALLINT",
        "TIME",    "TIMESTAMP", "VARCHAR"};
    // Plain names and literals are numbered below the keywords. ReadDataType tests for names
    // itself, so only keywords can be domain words here.
    if (Token < tk::FirstKeyword || Token == IBIntroducerCode()) return false;
    const std::string word = UpperCase(TokenText);
    if (IBReservedWord(word, Version) || kTypeWords.contains(word)) return false;
    // What follows decides: COMPUTED BY and COMPUTED ( start an expression, while COMPUTED before
    // anything else may name a domain. GENERATED is treated the same way with ALWAYS and BY.
    if (word == "COMPUTED" && (WordFollows("BY") || CharFollows() == '(')) return false;
    if (word == "GENERATED" && (WordFollows("ALWAYS") || WordFollows("BY"))) return false;
    return AtName();
}

// Starts at COMPUTED, with BY optional. The source keeps its outer parentheses, which both the
// pattern below and the comparison with (NULL) in ReadDataType count on.
void TIbParser::ReadComputed(TFldData& def) {
    NextToken();
    if (IsKw("BY")) NextToken();
    if (Expect(tk::LParen)) {
        pos_ = TokenStart;
        def.Source = ReadParenthesized();
        // isql-fb -x first makes a computed column COMPUTED BY (CAST(NULL AS type) COLLATE c): the
        // collation its expression gives it, which the later ALTER ... TYPE does not state.
        static const std::regex placeholder(R"(^\(\s*CAST\s*\(\s*NULL\s+AS\s+[^()]*(?:\([^()]*\))?[^()]*\)\s+COLLATE\s+(\w+)\s*\)$)",
                                            std::regex::icase);
        std::smatch m;
        // For example, (CAST(NULL AS VARCHAR(10)) COLLATE UNICODE_CI) gives the collation
        // UNICODE_CI. An expression of another shape leaves the collation alone.
        if (std::regex_match(def.Source, m, placeholder)) def.Collation = UpperCase(m.str(1));
        def.SourceLine = TokenLine;
        def.SourceScript = ScriptName;
        def.SourceColumn = TokenColumn;
        NextToken();
    }
}

// Reads a name and everything ReadDataType takes after it; procedure parameters use it as well.
// The owner is null when ALTER TABLE names a table not in Objs, and the field then has no parent.
// Setting the position and storing the field are left to the caller.
std::unique_ptr<TFldData> TIbParser::ParseColumn(TDbObj* owner) {
    Expect(tk::Ident);
    auto f = std::make_unique<TFldData>(Objs);
    f->Name = TokenText;
    if (owner) {
        // Set before the type is read, because the column options use Parent and ParentName, for
        // instance as the table name of a constraint.
        f->Parent = owner;
        f->ParentName = owner->Name;
    }
    columnName_ = f->Name;
    NextToken();
    ReadDataType(*f, false);
    return f;
}

// The one way a parsed constraint gets stored. While collecting_ is on it is held in collected_;
// ParseCreateTable later passes it here again with the flag off. A constraint is dropped when
// either its own name or its table's is ignored.
void TIbParser::AddConstraint(std::unique_ptr<TCtrData> ctr) {
    if (IgnoreUVA(ctr->Name) || IgnoreUVA(ctr->TableName)) return;
    // An ascending index named like its constraint is the one the server makes anyway: the
    // database reader shows no USING for it, a descending one it shows.
    if (!ctr->DescIndex && !ctr->IndexName.empty() && ctr->IndexName == ctr->Name) ctr->IndexName.clear();
    if (collecting_) {
        collected_.push_back(std::move(ctr));
        return;
    }
    if (Objs) Objs->Constraints.Add(std::move(ctr));
}

// The clause is optional, so without USING the current token stays. USING DESC INDEX IX sets
// DescIndex and the name IX; ASC is the default and is only passed over.
void TIbParser::ReadUsingIndex(TCtrData& ctr) {
    if (!(IsKw("USING") || IsWord("USING"))) return;
    NextToken();
    if (IsKw("ASC")) NextToken();
    else if (IsKw("DESC")) { ctr.DescIndex = true; NextToken(); }
    Expect(K("INDEX"));
    NextExpect(tk::Ident);
    ctr.IndexName = TokenText;
    NextToken();
}

// Reads both forms: FOREIGN KEY (A) REFERENCES T (B) at table level, and REFERENCES T (B) in a
// column, where ctr.Columns already holds the column's name. RefColumns stays empty when no list
// follows the table.
void TIbParser::ParseForeignKey(TCtrData& ctr) {
    ctr.SetKind(TCtrData::ForeignKey);
    if (IsKw("FOREIGN")) {
        NextExpect(K("KEY"));
        NextToken();
        ctr.Columns = ReadNameList();
    }
    Expect(K("REFERENCES"));
    NextExpect(tk::Ident);
    ctr.RefTable = TokenText;
    NextToken();
    if (Token == tk::LParen) ctr.RefColumns = ReadNameList();
    while (IsKw("ON")) {
        NextToken();
        // Kept now, because the current token moves on to the action. ON DELETE SET NULL stores 4
        // in DeleteRule, ON UPDATE NO ACTION stores 5 in UpdateRule. The two clauses come in
        // either order, and a repeated one overwrites the first.
        const bool del = IsKw("DELETE");
        if (!del && !IsKw("UPDATE")) {
            SyntaxError("Missing: UPDATE/DELETE");
            break;
        }
        NextToken();
        int rule = 0;
        if (IsKw("NO")) {
            NextToken();
            if (!IsKw("ACTION") && !IsWord("ACTION")) SyntaxError("Must be: ACTION");
            rule = 5;
        } else if (IsKw("CASCADE") || IsWord("CASCADE")) {
            rule = 2;
        } else if (IsKw("SET")) {
            NextToken();
            if (IsKw("DEFAULT")) rule = 3;
            else if (IsKw("NULL")) rule = 4;
            else SyntaxError("Missing: DEFAULT/NULL");
        } else if (IsWord("RESTRICT")) {
            rule = 1;
        } else {
            SyntaxError("Unknown action into UPDATE/DELETE rule.");
        }
        (del ? ctr.DeleteRule : ctr.UpdateRule) = rule;
        NextToken();
    }
    ReadUsingIndex(ctr);
    Log("Foreign key 1: " + ctr.GetDDL());
}

// The keys of a table still being read are only in collected_, so that list is searched before
// Objs. Table names are compared exactly. The pointer stays owned by the list it was found in.
const TCtrData* TIbParser::PrimaryKeyOf(const std::string& tableName) const {
    for (const auto& c : collected_)
        if (c->CtrKind() == TCtrData::PrimaryKey && c->TableName == tableName) return c.get();
    if (Objs)
        for (const auto& [k, c] : Objs->Constraints)
            if (c->CtrKind() == TCtrData::PrimaryKey && c->TableName == tableName) return c.get();
    return nullptr;
}

// Looks in the same two places as PrimaryKeyOf, but compares by GetKey, so what counts as a
// duplicate is decided there.
bool TIbParser::KeyListed(const TCtrData& ctr) const {
    const std::string key = ctr.GetKey();
    for (const auto& c : collected_)
        if (c->GetKey() == key) return true;
    return Objs && Objs->Constraints.Find(key);
}

// Starts at TABLE. Columns go straight into the new table, while constraints are held back until
// it is complete and stored. The key columns are then made NOT NULL, the table goes to Define, and
// the constraints follow it.
void TIbParser::ParseCreateTable(bool globalTemporary) {
    Expect(K("TABLE"));
    NextExpect(tk::Ident);
    auto table = std::make_unique<TTblData>(Objs);
    table->Name = TokenText;
    table->GlobalTemporary = globalTemporary;
    // A copy that outlives the table's move into Objs, so the message about a second definition
    // can still name it.
    tableName_ = table->Name;
    Log("Table: " + table->Name);
    NextToken();
    if (IsKw("EXTERNAL")) {
        NextToken();
        if (IsKw("FILE")) NextToken();
        if (Expect(tk::String)) table->ExternalFile = TokenText;
        NextToken();
    }
    ReadTableAttributes(*table, true);
    // An Oracle object table (OF type) may have no column list.
    const bool columns = table->OfType.empty() || Token == tk::LParen;
    if (columns) ExpectNext(tk::LParen);
    collecting_ = columns;
    // One turn reads one column or one table constraint; constraints written inside a column are
    // read within ParseColumn. A missing comma or an unexpected token ends the loop, and the
    // closing parenthesis is then checked.
    for (; columns;) {
        if (AtName()) {
            auto f = ParseColumn(table.get());
            // Taken before the field is added, so positions count from 0.
            f->Position = static_cast<int>(table->Fields.Count());
            table->Fields.Add(std::move(f));
        } else if (IsKw("CONSTRAINT")) {
            ParseNamedConstraint(nullptr, table->Name, "Constraint: ");
        } else if (IsKw("PRIMARY") || IsKw("UNIQUE")) {
            ParseConstraint(nullptr, nullptr, table->Name, IsKw("PRIMARY") ? "Primary Key: " : "Unique: ");
        } else if (IsKw("FOREIGN") || IsKw("CHECK")) {
            ParseConstraint(nullptr, nullptr, table->Name);
        } else {
            break;
        }
        if (Token != tk::Comma) break;
        NextToken();
    }
    // Has to be off before the constraints are passed to AddConstraint below, or they would be
    // collected again instead of stored.
    collecting_ = false;
    if (columns) ExpectNext(tk::RParen);
    ReadTableAttributes(*table, false);
    if (IsKw("ON")) {
        NextExpect(K("COMMIT"));
        NextToken();
        if (IsKw("DELETE")) table->OnCommit = 1;
        else if (IsKw("PRESERVE") || IsWord("PRESERVE")) table->OnCommit = 2;
        else SyntaxError("Must be: DELETE ROWS / PRESERVE ROWS.");
        NextToken();
        if (IsKw("ROWS") || IsWord("ROWS")) NextToken();
    }
    // Attributes are read on both sides of ON COMMIT, since they may follow it as well as come
    // before it.
    ReadTableAttributes(*table, false);
    Report(StmtKind::Statement, table->Name, act::Create, ot::Table);
    // A table left out takes the constraints declared inside it along.
    std::vector<std::unique_ptr<TCtrData>> constraints;
    // The swap also empties collected_ for the next statement, whether or not this table is kept.
    constraints.swap(collected_);
    // The server makes the columns of a primary key declared here NOT NULL (also of a domain that is).
    for (const auto& c : constraints)
        if (c->CtrKind() == TCtrData::PrimaryKey)
            for (const std::string& column : c->Columns)
                if (TFldData* f = table->Fields.Find(column)) f->Nullable = false;
    // Define takes the table over, so the NOT NULL pass above has to be done first.
    if (!IgnoreUVA(table->Name) && Objs) {
        if (!Define(Objs->Tables, std::move(table), ot::Table)) SyntaxError("Table defined twice: " + tableName_);
        for (auto& c : constraints) AddConstraint(std::move(c));
    }
    ExpectNext(tk::Terminator);
    tableName_.clear();
    columnName_.clear();
}

// The table is null when it is not in Objs. The statement is then still read and its parts
// reported, so the parser stays in step, but no column is stored.
void TIbParser::ParseAlterTable() {
    Expect(K("TABLE"));
    NextExpect(tk::Ident);
    const std::string name = TokenText;
    TTblData* table = Objs ? Objs->FindTable(name) : nullptr;
    std::string computedAlter;  // the first computed column altered: the statement is reported once, whole
    NextToken();
    while (!AtTerminatorOrEnd()) {
        if (IsKw("ADD")) {
            NextToken();
            if (AtName()) {
                auto f = ParseColumn(table);
                // Copied because the field may be moved into the table before the report needs its
                // name.
                const std::string col = f->Name;
                if (table) {
                    f->Position = static_cast<int>(table->Fields.Count());
                    table->Fields.Add(std::move(f));
                }
                Report(StmtKind::Statement, col, act::Create, ot::Field, name, false);
                continue;  // "ADD a ..., ADD b ..." adds several
            }
            if (IsKw("CONSTRAINT")) ParseNamedConstraint(nullptr, name);
            else if (IsKw("CHECK") || IsKw("FOREIGN") || IsKw("PRIMARY") || IsKw("UNIQUE"))
                ParseConstraint(nullptr, nullptr, name);
            else SyntaxError("Unknown symbol");
        } else if (IsKw("ALTER")) {
            NextToken();
            if (IsKw("COLUMN")) NextToken();
            // Taken before ParseAlterColumn moves on. A name that is not an identifier token is
            // put in upper case, the way an unquoted name is kept.
            const std::string col = Token == tk::Ident ? TokenText : UpperCase(TokenText);
            ParseAlterColumn(table);
            // Only the first column altered is kept: a statement that alters A and then B is
            // reported below as a change of A.
            if (computedAlter.empty()) computedAlter = col;
        } else if (IsKw("DROP")) {
            NextToken();
            if (IsKw("CONSTRAINT")) {
                NextExpect(tk::Ident);
                if (Objs)
                    if (const TCtrData* c = Objs->Constraints.Find(TokenText)) Objs->Constraints.Remove(c);
                Report(StmtKind::Statement, TokenText, act::Drop, ot::TableConstraint, name, false);
            } else if (AtName()) {
                Report(StmtKind::Statement, TokenText, act::Drop, ot::Field, name, false);
                DropColumn(table);
            } else {
                SyntaxError("Unknown ALTER TABLE <table-name> DROP statement");
            }
            NextToken();
        } else if (Token == tk::Comma) {
            NextToken();
        } else {
            SyntaxError("Unknown symbol");
            // Nothing in this branch moves to another token, so the loop would repeat the error
            // without the break.
            break;
        }
    }
    // The whole statement is reported only when it was read up to its terminator, not when the
    // loop broke off or the text ended.
    if (!computedAlter.empty() && Token == tk::Terminator)
        Report(StmtKind::Statement, computedAlter, act::Alter, ot::Field, name);
    else if (Token == tk::Terminator)
        // The parts above are reported without text: the statement itself, whole, once.
        Report(StmtKind::Statement, name, act::Alter, ot::Table);
    Expect(tk::Terminator);
    NextToken();
}

// Starts at the first word after CREATE: UNIQUE, then a direction, then INDEX, with the first two
// optional. An index has either a column list or, after COMPUTED [BY], an expression.
void TIbParser::ParseCreateIndex() {
    auto idx = std::make_unique<TIdxData>(Objs);
    if (IsKw("UNIQUE")) { idx->Unique = true; NextToken(); }
    if (IsKw("ASC")) NextToken();
    else if (IsKw("DESC")) { idx->Descending = true; NextToken(); }
    Expect(K("INDEX"));
    NextExpect(tk::Ident);
    idx->Name = TokenText;
    NextExpect(K("ON"));
    NextExpect(tk::Ident);
    idx->TableName = TokenText;
    NextToken();
    if (IsKw("COMPUTED")) {
        NextToken();
        if (IsKw("BY")) NextToken();
        // Back to the opening parenthesis, as ReadParenthesized reads from pos_.
        pos_ = TokenStart;
        idx->ExpressionSource = ReadParenthesized();
        idx->SourceLine = TokenLine;
        idx->SourceScript = ScriptName;
        NextToken();
    } else {
        idx->Columns = ReadNameList();
    }
    Log("Index: " + idx->GetDDL());
    Report(StmtKind::Statement, idx->Name, act::Create, ot::Index);
    // The table's name, not the index's, decides whether it is ignored. The order of the tests
    // matters: an ignored index never reaches Add, so it raises no error, and idx is still whole
    // when its table name is read.
    if (Objs && !IgnoreUVA(idx->TableName) && !Objs->Indices.Add(std::move(idx)))
        SyntaxError("Index defined twice");
    ExpectNext(tk::Terminator);
}

// The syntax is checked even when the index is not in Objs; there is then nothing to switch. The
// object is changed in place, so a later comparison sees the new state.
void TIbParser::ParseAlterIndex() {
    NextExpect(tk::Ident);
    TIdxData* idx = Objs ? Objs->FindIndex(TokenText) : nullptr;
    NextToken();
    if (IsKw("ACTIVE") || IsKw("INACTIVE")) {
        if (idx) idx->Active = IsKw("ACTIVE");
    } else {
        SyntaxError("Must be: ACTIVE/INACTIVE (ALTER INDEX... declaration)");
    }
    if (idx) Log("Alter index: " + idx->GetDDL());
    NextExpect(tk::Terminator);
    NextToken();
}

void TIbParser::ParseDomain() {
    NextExpect(tk::Ident);
    auto d = std::make_unique<TDmnData>(Objs);
    d->Name = TokenText;
    d->Field->Name = d->Name;
    d->Field->ParentName = d->Name;
    NextToken();
    if (IsKw("AS")) NextToken();
    // The true flag makes the column options store a CHECK with the domain instead of making a
    // table constraint of it.
    ReadDataType(*d->Field, true);
    Log("Domain: " + d->Name);
    Report(StmtKind::Statement, d->Name, act::Create, ot::Domain);
    if (Objs && !Define(Objs->Domains, std::move(d), ot::Domain)) SyntaxError("Domain defined twice");
    ExpectNext(tk::Terminator);
}

void TIbParser::ParseException(bool alter) {
    Expect(tk::Ident);
    const std::string name = TokenText;
    // An altered exception is updated in place. ALTER for one that is not in Objs makes a new one,
    // just like CREATE.
    TExcData* existing = alter && Objs ? Objs->FindException(name) : nullptr;
    auto fresh = existing ? nullptr : std::make_unique<TExcData>(Objs);
    TExcData& e = existing ? *existing : *fresh;
    e.Name = name;
    NextExpect(tk::String);
    // The message keeps the bytes its client sent (the server stores it in NONE); a hexadecimal
    // one holds them already.
    std::optional<std::string> bytes =
        ClientCharset.empty() || HexToken ? TokenText : Utf8ToCharset(TokenText, ClientCharset);
    if (!bytes) SyntaxError("The message has a character " + ClientCharset + " lacks");
    // When the conversion fails the error has been reported, and the message keeps the text as
    // read.
    e.Message = bytes ? *bytes : TokenText;
    NextToken();
    Log("Exception: " + name);
    Report(StmtKind::Statement, name, act::Create, ot::Exception);
    // An existing exception is already in the list, so only a new one is added.
    if (fresh && Objs) Objs->Exceptions.Add(std::move(fresh));
    ExpectNext(tk::Terminator);
}

void TIbParser::ParseRole() {
    NextExpect(tk::Ident);
    auto r = std::make_unique<TRolData>(Objs);
    r->Name = TokenText;
    NextToken();
    Report(StmtKind::Statement, r->Name, act::Create, ot::Role);
    if (Objs) Objs->Roles.Add(std::move(r));
}

void TIbParser::ParseView() {
    ExpectNext(K("VIEW"));
    auto v = std::make_unique<TViwData>(Objs);
    Expect(tk::Ident);
    v->Name = TokenText;
    NextToken();
    if (Token == tk::LParen) {
        // The list gives names only, so these fields have no type here. A view without a list
        // keeps its fields empty.
        v->ColumnListGiven = true;
        for (const std::string& n : ReadNameList()) {
            auto f = std::make_unique<TFldData>(Objs);
            f->Name = n;
            f->Parent = v.get();
            f->ParentName = v->Name;
            f->Position = static_cast<int>(v->Fields.Count());
            v->Fields.Add(std::move(f));
        }
    }
    Log("View: " + v->Name);
    // Checked without moving on: ReadBody starts right behind the current token, and a step past
    // AS would lose the first word of the query.
    Expect(K("AS"));
    v->Source = ReadBody();
    // These two members are set by ReadBody and overwritten by its next call, so they are copied
    // at once.
    v->SourceLine = bodyLine_;
    v->SourceScript = ScriptName;
    v->SourceColumn = bodyColumn_;
    Report(StmtKind::Statement, v->Name, act::Create, ot::View);
    if (Objs && !IgnoreUVA(v->Name) && !Define(Objs->Views, std::move(v), ot::View)) SyntaxError("View defined twice");
    ExpectNext(tk::Terminator);
}

// Starts at the token after the procedure's name and stops on AS, from where ReadBody takes the
// body. Parameters are added to what the lists hold, so the caller clears them first.
void TIbParser::ReadParameters(TPrcData& proc) {
    // Without an opening parenthesis there are no parameters and the token stays. An empty pair is
    // accepted too. Input and output positions each count from 0.
    auto list = [&](TFieldList& into, bool output) {
        if (Token != tk::LParen) return;
        NextToken();
        while (AtName()) {
            auto f = ParseColumn(&proc);
            f->Output = output;
            f->Position = static_cast<int>(into.Count());
            into.Add(std::move(f));
            if (Token != tk::Comma) break;
            NextToken();
        }
        ExpectNext(tk::RParen);
    };
    list(proc.InputParams, false);
    if (IsKw("RETURNS")) {
        NextToken();
        list(proc.OutputParams, true);
    }
    Expect(K("AS"));
}

void TIbParser::ParseProcedure(bool alter) {
    Expect(K("PROCEDURE"));
    NextExpect(tk::Ident);
    const std::string name = TokenText;
    // ALTER changes a known procedure in place, so pointers to it stay valid; an unknown one is
    // made new, as by CREATE.
    TPrcData* existing = alter && Objs ? Objs->FindProcedure(name) : nullptr;
    auto fresh = existing ? nullptr : std::make_unique<TPrcData>(Objs);
    TPrcData& p = existing ? *existing : *fresh;
    p.Name = name;
    p.Source.clear();
    Log("Procedure: " + name);
    NextToken();
    // ReadParameters only adds, so without this an altered procedure would have its old and new
    // parameters together.
    p.ClearParams();
    ReadParameters(p);
    p.Source = ReadBody();
    p.SourceLine = bodyLine_;
    p.SourceScript = ScriptName;
    p.SourceColumn = bodyColumn_;
    Report(StmtKind::Procedure, name, alter ? act::Alter : act::Create, ot::Procedure);
    if (fresh && Objs && !Define(Objs->Procedures, std::move(fresh), ot::Procedure))
        SyntaxError("Procedure defined twice");
    ExpectNext(tk::Terminator);
}

void TIbParser::ParseTrigger(bool alter) {
    Expect(K("TRIGGER"));
    NextExpect(tk::Ident);
    const std::string name = TokenText;
    TTrgData* existing = alter && Objs ? Objs->FindTrigger(name) : nullptr;
    auto fresh = existing ? nullptr : std::make_unique<TTrgData>(Objs);
    TTrgData& t = existing ? *existing : *fresh;
    // ALTER of a trigger not in Objs counts as a creation: the header parts are then required and
    // the report says Create. For a known trigger, parts the statement leaves out keep their
    // values.
    const bool create = !existing;
    t.Name = name;
    NextToken();
    if (IsKw("FOR")) {
        NextExpect(tk::Ident);
        t.TableName = TokenText;
        t.Table = Objs ? Objs->FindRelation(t.TableName) : nullptr;
        NextToken();
    } else if (create) {
        // Holds for triggers on database and DDL events. The form that names its table last
        // replaces it further down.
        t.TableName = "DATABASE";
    }
    if (IsKw("ACTIVE") || IsKw("INACTIVE")) {
        t.Active = IsKw("ACTIVE");
        NextToken();
    }
    // ON at this point introduces a database event. The ON that names a table comes only after the
    // events and the position, and is read there.
    if (IsKw("ON")) {
        NextToken();
        if (IsWord("CONNECT")) t.DBEvent = "CONNECT";
        else if (IsWord("DISCONNECT")) t.DBEvent = "DISCONNECT";
        else if (IsWord("TRANSACTION")) {
            NextToken();
            if (IsWord("START") || IsKw("COMMIT") || IsWord("ROLLBACK")) t.DBEvent = "TRANSACTION " + UpperCase(TokenText);
            else SyntaxError("Unknown event for database trigger");
        } else {
            SyntaxError("Unknown event for database trigger");
        }
        NextToken();
        static const char* kEvents[] = {"CONNECT", "DISCONNECT", "TRANSACTION START", "TRANSACTION COMMIT",
                                        "TRANSACTION ROLLBACK"};
        // The place in the list is added to 8192: CONNECT gives 8192, TRANSACTION COMMIT gives
        // 8195.
        for (int i = 0; i < 5; ++i)
            if (t.DBEvent == kEvents[i]) t.TriggerType = 8192 + i;
    } else if (create || IsKw("BEFORE") || IsKw("AFTER")) {
        int type = 0;
        if (IsKw("AFTER")) type = 1;
        else if (!IsKw("BEFORE")) SyntaxError("Must be: BEFORE / AFTER");
        NextToken();
        // Up to three events, each in two bits of its own. BEFORE INSERT is 2 - 1 = 1, AFTER
        // INSERT is 1 + 2 - 1 = 2, and BEFORE INSERT OR UPDATE is 2 + 16 - 1 = 17. When
        // ReadDdlEvents returns true the loop ends without reading a table event.
        for (int slot = 0; slot < 3 && !ReadDdlEvents(t, type); ++slot) {
            int e = 0;
            if (IsKw("INSERT")) e = 1;
            else if (IsKw("UPDATE")) e = 2;
            else if (IsKw("DELETE")) e = 3;
            else { SyntaxError("Must be: INSERT / UPDATE / DELETE"); break; }
            type += e << (1 + 2 * slot);
            NextToken();
            if (!IsKw("OR")) break;
            NextToken();
        }
        // With a DDL event the sum is dropped and the fixed type is used instead.
        t.TriggerType = t.DdlEvent.empty() ? type - 1 : static_cast<int>(kDdlTriggerType);
    }
    if (IsKw("POSITION")) {
        NextExpect(tk::Integer);
        t.Position = static_cast<int>(IntValue);
        NextToken();
    }
    // The standard's form names the table last: ... [POSITION n] ON table.
    if (IsKw("ON") && t.DBEvent.empty() && t.DdlEvent.empty()) {
        NextExpect(tk::Ident);
        t.TableName = TokenText;
        t.Table = Objs ? Objs->FindRelation(t.TableName) : nullptr;
        NextToken();
    }
    Log("Trigger: " + name);
    if (IsKw("AS")) {
        // The server keeps a trigger's text from its header's end on, as written (a comment before
        // AS included): so does the script's.
        std::size_t asStart = PrevTokenEnd;
        while (asStart < TokenStart && IsBlankChar(static_cast<unsigned char>(text_[asStart]))) ++asStart;
        const std::string_view before = std::string_view(text_).substr(asStart, TokenStart - asStart);
        const auto breaks = static_cast<int>(std::count(before.begin(), before.end(), '\n'));
        t.SourceLine = TokenLine - breaks;
        t.SourceColumn = breaks ? 1 : TokenColumn - static_cast<int>(before.size());
        // The returned text starts after AS, so it is not used. The call finds bodyEnd_ and moves
        // the tokens on, and the source is then cut from asStart.
        ReadBody();
        t.Source = TrimRight(text_.substr(asStart, bodyEnd_ - asStart));
        t.SourceScript = ScriptName;
    } else if (create) {
        // Only a new trigger must have a body: ALTER TRIGGER T INACTIVE leaves the stored source
        // as it was.
        Expect(K("AS"));
    }
    Report(StmtKind::Trigger, name, create ? act::Create : act::Alter, ot::Trigger);
    if (fresh && Objs && !Define(Objs->Triggers, std::move(fresh), ot::Trigger)) SyntaxError("Trigger defined twice");
    ExpectNext(tk::Terminator);
}

void TIbParser::ParseExternalFunction() {
    NextExpect(tk::Ident);
    auto fn = std::make_unique<TUdfData>(Objs);
    fn->Name = TokenText;
    NextToken();
    // Arguments have no names, only types, so the list simply goes on while a type word comes;
    // RETURNS is not one and ends it.
    auto typeWord = [this] {
        for (const char* w : {"BLOB", "CHAR", "CSTRING", "DATE", "DECIMAL", "DOUBLE", "FLOAT", "INTEGER", "NUMERIC",
                              "REAL", "SMALLINT", "TIME", "TIMESTAMP", "VARCHAR", "NCHAR", "BIGINT", "BOOLEAN"})
            if (IsKw(w)) return true;
        return false;
    };
    while (typeWord()) {
        auto a = std::make_unique<TFldData>(Objs);
        // The parent has to be set before ReadDataType, because the column options record NULL
        // only for a field whose parent is a function.
        a->Parent = fn.get();
        a->ParentName = fn->Name;
        ReadDataType(*a, false);
        a->Position = static_cast<int>(fn->Arguments.Count());
        fn->Arguments.Add(std::move(a));
        if (Token == tk::Comma) NextToken();
    }
    ExpectNext(K("RETURNS"));
    // RETURNS PARAMETER 2 points to an argument by number, so no type is read for ReturnValue.
    if (IsKw("PARAMETER")) {
        NextExpect(tk::Integer);
        fn->ReturnParam = static_cast<int>(IntValue);
        NextToken();
    } else if (typeWord()) {
        ReadDataType(*fn->ReturnValue, false);
    }
    if (IsKw("FREE_IT") || IsWord("FREE_IT")) {
        fn->FreeIt = true;
        NextToken();
    }
    ExpectNext(K("ENTRY_POINT"));
    if (Expect(tk::String)) fn->EntryPoint = TokenText;
    NextToken();
    ExpectNext(K("MODULE_NAME"));
    if (Expect(tk::String)) fn->ModuleName = TokenText;
    NextToken();
    Log("External function: " + fn->Name);
    Report(StmtKind::Statement, fn->Name, act::Create, ot::Function);
    fn->ToRecordedForm();
    if (Objs) Objs->Functions.Add(std::move(fn));
    ExpectNext(tk::Terminator);
}

// Starts at GRANT. The statement is first read into one pattern object, a list of column
// privileges, a list of roles and a list of grantees. Only at the end are separate grants made
// from these, one set for every pair of object or role and grantee.
void TIbParser::ParseGrant() {
    auto g = std::make_unique<TGntData>(Objs);
    g->Line = TokenLine;
    NextToken();
    // Stays false when the first word is no privilege; the statement is then read as a list of
    // roles.
    bool privileges = false;
    std::vector<std::pair<int, std::vector<std::string>>> columnPrivileges;
    for (;;) {
        int bit = 0;
        if (IsKw("ALL")) bit = priv::All;
        else if (IsKw("DELETE")) bit = priv::Delete;
        else if (IsKw("EXECUTE")) bit = priv::Execute;
        else if (IsKw("INSERT")) bit = priv::Insert;
        else if (IsKw("REFERENCES")) bit = priv::References;
        else if (IsKw("SELECT")) bit = priv::Select;
        else if (IsKw("UPDATE")) bit = priv::Update;
        else if (IsWord("USAGE")) bit = priv::Usage;
        else if (IsKw("CREATE")) bit = priv::DdlCreate;
        else if (IsKw("ALTER") || IsKw("DROP")) bit = IsKw("ALTER") ? priv::DdlAlter : priv::DdlDrop;
        else break;
        privileges = true;
        // A DDL privilege takes the rest of its clause through ReadDdlPrivilegeKind and cannot be
        // followed by others, so the list ends here.
        if (bit & priv::Ddl) {
            ReadDdlPrivilegeKind(*g, bit);
            break;
        }
        NextToken();
        if (bit == priv::All && IsKw("PRIVILEGES")) NextToken();
        // A privilege on columns is a grant of its own, on those columns only.
        if (Token == tk::LParen) columnPrivileges.emplace_back(bit, ReadNameList());
        else g->Privileges |= bit;
        if (Token != tk::Comma) break;
        NextToken();
    }
    if (privileges && (g->Privileges & priv::Ddl)) {
        // CREATE TABLE ...: no object of its own
    } else if (privileges) {
        ExpectNext(K("ON"));
        g->GrantObjectKind = ReadGrantKind(false);
        Expect(tk::Ident);
        g->GrantObject = TokenText;
        // No kind word was written, so the kind is looked up: 0 for a known table, 1 for a known
        // view, 0 for SELECT on a name that starts with RDB$. Otherwise it stays negative.
        if (g->GrantObjectKind < 0 && Objs) {
            if (Objs->FindTable(g->GrantObject)) g->GrantObjectKind = 0;
            else if (Objs->FindView(g->GrantObject)) g->GrantObjectKind = 1;
            else if (SameText(g->GrantObject.substr(0, 4), "RDB$") && (g->Privileges & priv::Select)) g->GrantObjectKind = 0;
        }
    }
    // GRANT R1, R2 TO ...: a role list.
    std::vector<std::string> roles;
    if (!privileges) {
        do {
            // On the first turn the current token is already a name; on later turns it is the
            // comma and has to be passed.
            if (!roles.empty()) NextToken();
            Expect(tk::Ident);
            roles.push_back(TokenText);
            NextToken();
        } while (Token == tk::Comma);
        g->GrantObjectKind = 13;
        g->Category = 11;
    } else {
        // Here the last word of what is granted is still current. The role list has already moved
        // past its own, so both ways arrive at TO.
        NextToken();
    }
    ExpectNext(K("TO"));
    // TO [kind] name {, [kind] name}: one grant a grantee.
    struct Grantee {
        std::string name;
        int kind;
        bool stated;  // the kind word was written
    };
    std::vector<Grantee> grantees;
    for (;;) {
        const int kind = ReadGrantKind(true);
        Expect(tk::Ident);
        const std::string who = TokenText;
        // A written kind wins. Otherwise a name that Objs knows as a role gets 13 and another gets
        // 8, so a role has to be created before the grant that names it.
        grantees.push_back({who, kind >= 0 ? kind : Objs && Objs->FindRole(who) ? 13 : 8, kind >= 0});
        NextToken();
        if (Token != tk::Comma) break;
        NextToken();
    }
    if (IsKw("WITH")) {
        NextToken();
        if (IsKw("GRANT") || IsKw("ADMIN") || IsWord("GRANT") || IsWord("ADMIN")) {
            // WITH GRANT OPTION and WITH ADMIN OPTION are kept in the same flag.
            g->GrantOption = true;
            NextExpect(K("OPTION"));
            NextToken();
        } else {
            SyntaxError("Must be: with GRANT/ADMIN option");
        }
    }
    // GRANTED BY / AS user: who grants is not compared, only kept for a revoke.
    std::string grantor;
    if (IsWord("GRANTED") || IsKw("AS")) {
        if (IsWord("GRANTED")) NextExpect(K("BY"));
        NextToken();
        if (IsKw("USER") || IsWord("USER")) NextToken();
        Expect(tk::Ident);
        grantor = TokenText;
        NextToken();
    }
    ExpectNext(tk::Terminator);
    std::vector<std::unique_ptr<TGntData>> grants;
    // GRANT R1, R2 TO A, B gives four grants. Without roles the single object stands in as a list
    // of one.
    for (const std::string& role : roles.empty() ? std::vector<std::string>{g->GrantObject} : roles)
        for (const Grantee& who : grantees) {
            // A new grant with the pattern's privileges and no columns; the fields that differ for
            // each pair are then filled in.
            std::unique_ptr<TGntData> one = g->ColumnGrant(g->Privileges, {});
            one->GrantObject = role;
            one->Grantee = who.name;
            one->Grantor = grantor;
            // GRANT ... TO ROLE r: read as the grant to r that names no kind.
            one->GranteeKind = who.kind;
            if (who.stated && who.kind != gk::Role)
                one->Category = who.kind == gk::User || who.kind == gk::Group ? 12 : 13;
            for (auto& [bit, columns] : columnPrivileges) {
                // Made from the finished grant, so the column grants take their object and grantee
                // from it.
                std::unique_ptr<TGntData> c = one->ColumnGrant(bit, columns);
                grants.push_back(std::move(c));
            }
            // GRANT SELECT, UPDATE (A) gives one grant for UPDATE on A and one for SELECT. With
            // UPDATE (A) alone nothing is left for the plain grant, so it is not added. It moves
            // last, because the column grants are made from it.
            if (columnPrivileges.empty() || g->Privileges != 0) grants.push_back(std::move(one));
        }
    for (const auto& one : grants) Log("Grant: " + one->GetDDL());
    if (grants.empty() || IgnoreUVA(grants.front()->GrantObject) || !Objs) return;
    if ((g->Privileges & priv::Ddl) && g->GrantObject.empty()) return;  // CREATE DATABASE
    for (auto& one : grants) Objs->AddGrant(std::move(one));
}

}  // namespace tarnwick::dbc

namespace tarnwick::dbc {

void TIbParser::LinkDependencies() {
    // Works on the objects held at the time of the call, so it has to come after the scripts that
    // define them have been parsed.
    if (Objs) LinkStructure(*Objs, OnLogNextLine);
}

}  // namespace tarnwick::dbc
