/*
 * Reads a Firebird or InterBase script statement by statement, fills the model in Objs and reports
 * statements through OnStatement. ParseScript loads the text and ParseStatements picks a handler
 * by the first word; CREATE and ALTER branch once more by object kind. Handlers work on one
 * current token and leave it on the start of the next statement, while an error makes the main
 * loop skip to the terminator. The dialect and terminator in force shape the scanning of what
 * follows, so SET statements must act before the next token is read. Both Objs and OnStatement may
 * be null.
 */
#include "tarnwick/DBComparer/ib_parser.h"

#include <algorithm>

#include "tarnwick/DBComparer/script_charset.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

TIbParser::TIbParser(TObjs* objs) : Objs(objs) {
    ServerOptions.SQLDialect = 1;
    if (objs) ServerOptions.SQLServerVersion = objs->IBServerOptions.SQLServerVersion;
}

void TIbParser::ScanToken() {
    // A character set introducer: _utf8 before a literal becomes one token with the text "_UTF8".
    // The underscore is stepped over before the identifier is read and put back in front
    // afterwards. An underscore without a letter behind it goes to the general scanner.
    if (Ch() == '_' && ((Peek() >= 'A' && Peek() <= 'Z') || (Peek() >= 'a' && Peek() <= 'z'))) {
        Advance();
        ReadIdent();
        Token = IBIntroducerCode();
        TokenText = "_" + UpperCase(TokenText);
        return;
    }
    TCustomParser::ScanToken();
    // In dialect 3 double quotes enclose a name, in dialect 1 a string. The choice falls when the
    // token is scanned, so Dialect must be right before the scanner moves on. An empty "" stays a
    // string, as a name cannot be empty.
    if (Token == tk::String && QuoteChar == '"' && Dialect == 3 && !TokenText.empty()) Token = tk::Ident;
}

void TIbParser::ParseScript(std::string_view text, const std::string& scriptName) {
    ScriptName = scriptName;
    Version = ServerOptions.SQLServerVersion;
    // Each script starts with AUTODDL on and in dialect 1, whatever an earlier one set; its own
    // SET statements change that from there on.
    AutoDDL = true;
    ServerOptions.SQLDialect = 1;
    Dialect = 1;
    Load(text);
    // Lines are the line ends plus one, so a text without a line end counts as 1 and the total is
    // never zero.
    ProgressTotal = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (OnProgressUpdate) OnProgressUpdate(0, ProgressTotal);
    // isql-fb -x states its database only in a comment.
    if (const std::optional<CommentedDatabase> db = CommentedDatabaseOf(text); db && !dbCharsetKnown_) {
        // A comment that names the database without a character set means NONE. Marking the set as
        // known keeps a later SET NAMES, which tells the client's set, from replacing it.
        ServerOptions.SetDBCharSet(db->charset.empty() ? "NONE" : db->charset);
        if (db->pageSize) ServerOptions.DatabaseOptions.PageSize = db->pageSize;
        dbCharsetKnown_ = true;
    }
    Log("Parse Script: " + scriptName);
    ParseStatements();
    // The options go to the model only after the whole script is read, since any statement may
    // still change them.
    if (Objs) {
        Objs->ConnectionOptions = ConnectionOptions;
        // The assignment below overwrites all server options, so the model's database options are
        // saved first and put back when the script gave no page size (0).
        const TIBDatabaseOptions db = Objs->IBServerOptions.DatabaseOptions;
        Objs->IBServerOptions = ServerOptions;
        Objs->DBCharSetUnknown = !dbCharsetKnown_;
        if (ServerOptions.DatabaseOptions.PageSize == 0) Objs->IBServerOptions.DatabaseOptions = db;
    }
}

void TIbParser::Report(StmtKind kind, const std::string& name, std::uint8_t action, std::uint8_t type,
                       const std::string& owner, bool fromSource, const std::string& description) {
    // The handlers below report while the statement's terminator is the current token, before they
    // step past it. The text is taken from StatementStart on, so a call made after that step would
    // come too late.
    if (!OnStatement) return;
    ParsedStatement s;
    s.Kind = kind;
    s.Text = fromSource ? StatementText(StatementStart) : std::string();
    s.Name = name;
    s.Owner = owner;
    s.Action = action;
    s.ObjectType = type;
    s.Description = description;
    OnStatement(s);
}

// Stops on the terminator without taking it, or at the end of the text, so callers test for the
// terminator before they move on.
void TIbParser::SkipStatement() { SkipUntil({tk::Terminator}); }

void TIbParser::ParseStatements() {
    NextToken();
    while (Token != tk::Eof) {
        // Marks where the text of this statement begins for Report. The error count taken next to
        // it tells after the handler whether this very statement failed.
        StatementStart = TokenStart;
        const int errors = ErrorCount();
        // Some statement words are scanned as plain identifiers and others as keywords, so they
        // are tested by IsWord here and by IsKw below. DESCRIBE and RECREATE are accepted in both
        // forms.
        if (Token == tk::Ident) {
            if (IsWord("CONNECT")) {
                NextToken();
                if (IsKw("DATABASE")) NextToken();
                ParseConnect(false);
            } else if (IsWord("RECONNECT")) {
                NextToken();
                Report(StmtKind::ReConnect, {}, act::None, ot::None);
                ExpectNext(tk::Terminator);
            } else if (IsWord("DESCRIBE")) {
                ParseDescribe();
                ExpectNext(tk::Terminator);
            } else if (IsWord("COMMENT")) {
                ParseComment();
                ExpectNext(tk::Terminator);
            } else if (IsWord("REINSERT")) {
                // Read over without a report: it neither changes the model nor reaches
                // OnStatement.
                SkipStatement();
                ExpectNext(tk::Terminator);
            } else if (IsWord("RECREATE")) {
                // Firebird's RECREATE defines like CREATE.
                ParseCreate();
            } else {
                SyntaxError("Unknown statement: " + TokenText);
                NextToken();
            }
        } else if (IsKw("DESCRIBE")) {
            ParseDescribe();
            ExpectNext(tk::Terminator);
        } else if (IsKw("RECREATE")) {
            ParseCreate();
        } else if (IsKw("ALTER")) {
            ParseAlter();
        } else if (IsKw("COMMIT")) {
            NextToken();
            if (IsKw("WORK")) NextToken();
            Expect(tk::Terminator);
            NextToken();
        } else if (IsKw("CREATE")) {
            ParseCreate();
        } else if (IsKw("DECLARE")) {
            NextExpect(K("EXTERNAL"));
            NextExpect(K("FUNCTION"));
            ParseExternalFunction();
        } else if (IsKw("DELETE")) {
            ParseDataStatement(StmtKind::Delete, act::Delete, "FROM");
        } else if (IsKw("DROP")) {
            ParseDrop();
        } else if (IsKw("GRANT")) {
            ParseGrant();
        } else if (IsKw("INSERT")) {
            ParseDataStatement(StmtKind::Insert, act::Insert, "INTO");
        } else if (IsKw("REVOKE")) {
            ParseRevoke();
        } else if (IsKw("SELECT")) {
            SkipStatement();
            Report(StmtKind::Select, {}, act::None, ot::None);
            // Tested, not demanded: a last statement that ends with the text instead of a
            // terminator is no error.
            if (Token == tk::Terminator) NextToken();
        } else if (IsKw("SET")) {
            ParseSet();
        } else if (IsKw("UPDATE")) {
            ParseDataStatement(StmtKind::Update, act::Update, nullptr);
        } else if (Token == tk::Terminator) {
            NextToken();  // an empty statement
        } else {
            SyntaxError("Missing/unknown: DDL-statement: " + TokenName(Token));
            NextToken();
        }
        // After an error the rest of the statement is skipped: one error per bad statement.
        if (ErrorCount() > errors && Token != tk::Eof) {
            SkipStatement();
            if (Token == tk::Terminator) NextToken();
        }
    }
}

// INSERT INTO t, UPDATE t, DELETE FROM t: reported with their table, read over.
void TIbParser::ParseDataStatement(StmtKind kind, std::uint8_t action, const char* word) {
    // UPDATE passes no word because its table follows at once; INSERT and DELETE must have INTO or
    // FROM first.
    if (word) NextExpect(K(word));
    NextExpect(tk::Ident);
    // TokenText changes with the next token, so the table's name is copied before the values or
    // conditions are skipped.
    const std::string table = TokenText;
    SkipStatement();
    Report(kind, table, action, ot::Table);
    if (Token == tk::Terminator) NextToken();
}

// Serves CONNECT and CREATE DATABASE alike. The current token must already be the database string;
// the options after it may come in any order.
void TIbParser::ParseConnect(bool create) {
    if (!Expect(tk::String)) return;
    // A database made without a default character set has NONE.
    if (create) {
        // Set before the options are read, so that a DEFAULT CHARACTER SET among them can still
        // replace it. A CONNECT says nothing about the set and leaves it as it was.
        ServerOptions.SetDBCharSet("NONE");
        dbCharsetKnown_ = true;
    }
    ConnectionOptions.DatabaseName = TokenText;
    Log("Database connect: " + TokenText);
    for (;;) {
        // Each round starts by reading the first token of an option, so every branch has to stop
        // on the last token of its own.
        NextToken();
        if (IsKw("PAGE_SIZE")) {
            NextToken();
            // The equal sign may be left out: PAGE_SIZE = 8192 and PAGE_SIZE 8192 read the same.
            if (Token == tk::Equal) NextToken();
            if (Expect(tk::Integer)) ServerOptions.DatabaseOptions.PageSize = static_cast<int>(IntValue);
        } else if (IsKw("DEFAULT")) {
            NextExpect(K("CHARACTER"));
            NextExpect(K("SET"));
            NextExpect(tk::Ident);
            ServerOptions.SetDBCharSet(TokenText);
        } else if (IsWord("COLLATION") && !ServerOptions.DBCharSet().empty()) {
            // The default character set's default collation, as ALTER CHARACTER SET names it.
            NextExpect(tk::Ident);
            const std::string set = UpperCase(ServerOptions.DBCharSet());
            // A collation named like its character set is not recorded: UTF8 with UTF8 adds
            // nothing, while UTF8 with UNICODE_CI is stored under "UTF8".
            if (Objs && UpperCase(TokenText) != set) Objs->CharsetDefaultCollations[set] = TokenText;
        } else if (IsKw("USER")) {
            NextExpect(tk::String);
            ConnectionOptions.UserName = TokenText;
        } else if (IsKw("PASSWORD")) {
            NextExpect(tk::String);
            ConnectionOptions.Password = TokenText;
        } else if (IsKw("ROLE") || IsWord("ROLE")) {
            NextExpect(tk::String);
            ConnectionOptions.RoleName = TokenText;
        } else if (Token == tk::Terminator) {
            // Only here are all options known, so the report waits for the terminator. A statement
            // cut off by the end of the text leaves the loop without a report and without an
            // error.
            Report(create ? StmtKind::CreateDb : StmtKind::Connect, ConnectionOptions.DatabaseName, act::Set, ot::None);
            break;
        } else if (Token == tk::Eof) {
            break;
        } else {
            SyntaxError("Unknown token in DB-declaration.");
            break;
        }
    }
    NextToken();
}

void TIbParser::ParseSet() {
    NextToken();
    if (IsWord("AUTODDL")) {
        NextToken();
        if (IsKw("ON")) AutoDDL = true;
        else if (IsWord("OFF")) AutoDDL = false;
        else SyntaxError("Missing: ON/OFF in \"SET AUTODDL...\"");
        NextToken();
        Report(StmtKind::Set, {}, act::Set, ot::None);
        ExpectNext(tk::Terminator);
    } else if (IsWord("SQL")) {
        NextToken();
        MustBeWord("DIALECT");
        NextToken();
        if (Token == tk::Equal) NextToken();
        if (Expect(tk::Integer)) {
            // Two copies with different uses: ServerOptions is handed to the model at the end,
            // Dialect steers the scanner. Both are set before the next token is read, so that "T"
            // counts as a name from there on once the dialect is 3.
            ServerOptions.SQLDialect = static_cast<int>(IntValue);
            Dialect = ServerOptions.SQLDialect;
        }
        NextToken();
        Report(StmtKind::SqlDialect, std::to_string(ServerOptions.SQLDialect), act::Set, ot::None);
        Expect(tk::Terminator);
        NextToken();
    } else if (IsWord("BLOBFILE")) {
        NextExpect(tk::String);
        const std::string f = TokenText;
        NextToken();
        Report(StmtKind::BlobFile, f, act::Set, ot::None);
        ExpectNext(tk::Terminator);
    } else if (IsWord("TERM")) {
        // The new terminator: the characters up to a blank or the current terminator.
        while (!AtEnd() && (Ch() == ' ' || Ch() == '\t' || Ch() == '\n' || Ch() == '\r')) Advance();
        // The new terminator is gathered character by character, because it can be any run of
        // signs and need not form a token. With ";" in force, "SET TERM ^ ;" gives "^"; with "^"
        // in force, "SET TERM ; ^" gives ";".
        std::string term;
        while (!AtEnd() && Ch() != ' ' && Ch() != '\t' && Ch() != '\n' && Ch() != '\r' &&
               (terminator_.empty() || Ch() != terminator_[0]))
            term += Ch(), Advance();
        // The order matters: the old terminator still ends this statement, so it is read before
        // SetTerm, and the next token is read only after the switch. With an empty term the old
        // one stays in force.
        NextExpect(tk::Terminator);
        if (term.empty()) SyntaxError("Missing: terminator in \"SET TERM...\"");
        else SetTerm(term);
        NextToken();
    } else if (IsKw("GENERATOR")) {
        NextExpect(tk::Ident);
        const std::string name = TokenText;
        Log("Generator: " + name);
        NextExpect(K("TO"));
        NextToken();
        // The sign is a token of its own, so -5 arrives as a minus and the integer 5 and is put
        // together when the value is stored.
        bool negative = false;
        if (Token == tk::Minus || Token == tk::Plus) {
            negative = Token == tk::Minus;
            NextToken();
        }
        if (Expect(tk::Integer) && Objs)
            if (TGnrData* g = Objs->FindGenerator(name)) g->Value = negative ? -IntValue : IntValue;
        NextExpect(tk::Terminator);
        // Reported as a change of the generator even when the model has none of that name; in that
        // case no value is stored.
        Report(StmtKind::Statement, name, act::Alter, ot::Generator);
        NextToken();
    } else if (IsKw("NAMES")) {
        NextExpect(tk::Ident);
        Names = UpperCase(TokenText);
        // It stands in for the database's set only while no database is stated.
        if (!dbCharsetKnown_) ServerOptions.SetDBCharSet(Names);
        NextToken();
        Report(StmtKind::SetNames, Names, act::Set, ot::None);
        Expect(tk::Terminator);
        NextToken();
    } else if (IsKw("STATISTICS")) {
        // New index statistics change nothing in the structure, so the statement is only reported
        // with its index.
        NextExpect(K("INDEX"));
        NextExpect(tk::Ident);
        const std::string name = TokenText;
        NextToken();
        Report(StmtKind::Statement, name, act::Set, ot::Index);
        Expect(tk::Terminator);
        NextToken();
    } else {
        // Other SET statements are read over and reported without a name, so whoever collects the
        // statements still gets their text.
        SkipStatement();
        Report(StmtKind::Set, {}, act::Set, ot::None);
        if (Token == tk::Terminator) NextToken();
    }
}

void TIbParser::ParseDrop() {
    NextToken();
    // The type picks what is reported and undefined. DROP FUNCTION and DROP EXTERNAL FUNCTION both
    // give ot::Function.
    std::uint8_t type = ot::None;
    if (IsKw("DOMAIN")) type = ot::Domain;
    else if (IsKw("EXCEPTION")) type = ot::Exception;
    else if (IsKw("EXTERNAL")) { NextExpect(K("FUNCTION")); type = ot::Function; }
    else if (IsKw("INDEX")) type = ot::Index;
    else if (IsKw("PROCEDURE")) type = ot::Procedure;
    else if (IsKw("ROLE") || IsWord("ROLE")) type = ot::Role;
    else if (IsKw("TABLE")) type = ot::Table;
    else if (IsKw("TRIGGER")) type = ot::Trigger;
    else if (IsKw("VIEW")) type = ot::View;
    else if (IsKw("GENERATOR") || IsWord("SEQUENCE")) type = ot::Generator;
    else if (IsWord("COLLATION")) type = ot::Collation;
    else if (IsKw("FUNCTION") || IsWord("FUNCTION")) type = ot::Function;
    else if (IsWord("PACKAGE")) type = ot::Package;
    else SyntaxError("Unknown DROP statement");
    NextExpect(tk::Ident);
    std::string name = TokenText;
    // One token is read beyond the name, because only what follows tells whether BODY was a
    // keyword or the package's own name.
    NextToken();
    // DROP PACKAGE BODY p drops the body alone; DROP PACKAGE BODY drops a package named BODY.
    if (type == ot::Package && name == "BODY" && Token == tk::Ident) {
        name = TokenText;
        NextToken();
    }
    Report(StmtKind::Statement, name, act::Drop, type);
    Undefine(type, name);
    ExpectNext(tk::Terminator);
}

void TIbParser::ParseRevoke() {
    // REVOKE is not taken apart: it is reported as a dropped grant, and the grants in the model
    // stay as they are.
    SkipStatement();
    Report(StmtKind::Statement, {}, act::Drop, ot::Grant);
    if (Token == tk::Terminator) NextToken();
}

void TIbParser::ParseDescribe() {
    NextToken();
    TDbObj* obj = nullptr;
    std::uint8_t type = ot::None;
    std::string owner, objName;
    // Moves to the next token and returns it as a name, so the kind word must be tested before
    // this is called.
    auto name = [this]() {
        NextExpect(tk::Ident);
        return TokenText;
    };
    if (IsWord("FIELD")) {
        // The field comes before its owner, as in DESCRIBE FIELD F TABLE T 'text', so the lookup
        // has to wait until both names are read.
        const std::string field = name();
        objName = field;
        NextToken();
        type = ot::Field;
        if (IsKw("TABLE") || IsKw("VIEW")) {
            const bool table = IsKw("TABLE");
            owner = name();
            if (Objs) obj = table ? Objs->FindTableField(owner, field) : Objs->FindViewField(owner, field);
        } else {
            SyntaxError("Unknown DESCRIBE statement.");
        }
    } else if (IsKw("PARAMETER")) {
        const std::string param = name();
        objName = param;
        NextExpect(K("PROCEDURE"));
        owner = name();
        type = ot::Parameter;
        if (Objs) obj = Objs->FindProcedureParameter(owner, param);
    } else if (Token == tk::Ident && !IsWord("ROLE") && !IsWord("SEQUENCE")) {
        SyntaxError("Unknown DESCRIBE statement.");
    } else if (Objs) {
        // The kinds are worked out first because reading the name replaces the token they are
        // tested on.
        const bool role = IsKw("ROLE") || IsWord("ROLE");
        const bool gen = IsKw("GENERATOR") || IsWord("SEQUENCE");
        const bool dom = IsKw("DOMAIN"), exc = IsKw("EXCEPTION"), fn = IsKw("FUNCTION"), idx = IsKw("INDEX"),
                   prc = IsKw("PROCEDURE"), tbl = IsKw("TABLE"), trg = IsKw("TRIGGER"), vw = IsKw("VIEW");
        const std::string n = name();
        objName = n;
        if (dom) { obj = Objs->FindDomain(n); type = ot::Domain; }
        else if (exc) { obj = Objs->FindException(n); type = ot::Exception; }
        else if (fn) { obj = Objs->FindExternalFunction(n); type = ot::Function; }
        else if (gen) { obj = Objs->FindGenerator(n); type = ot::Generator; }
        else if (idx) { obj = Objs->FindIndex(n); type = ot::Index; }
        else if (prc) { obj = Objs->FindProcedure(n); type = ot::Procedure; }
        else if (role) { obj = Objs->FindRole(n); type = ot::Role; }
        else if (tbl) { obj = Objs->FindTable(n); type = ot::Table; }
        else if (trg) { obj = Objs->FindTrigger(n); type = ot::Trigger; }
        else if (vw) { obj = Objs->FindView(n); type = ot::View; }
    }
    if (objName.empty()) objName = TokenText;
    NextExpect(tk::String);
    const std::string text = TokenText;
    // With no object found the text is not stored in the model, but the report below still carries
    // it.
    if (obj) obj->Description = text;
    NextToken();
    // The text goes with the statement also for an object the script does not make (a loaded
    // script run on a database that has it).
    Report(StmtKind::Description, objName, act::Describe, type, owner, true, text);
}

// Reads COMMENT ON kind name IS 'text' or NULL. The first part only finds the target: an object, a
// column of a view without a column list, a packaged routine or the database itself. The text is
// read after that and stored with whichever was found.
void TIbParser::ParseComment() {
    MustBeWord("COMMENT");
    NextExpect(K("ON"));
    NextToken();
    TDbObj* obj = nullptr;
    std::uint8_t type = ot::None;
    std::string owner, objName;
    bool onName = false;  // the current token is the name already
    // After PROCEDURE or FUNCTION one token is read ahead to look for PARAMETER. When it is
    // something else it is already the name, and onName makes this take it instead of moving on.
    auto name = [this, &onName]() {
        if (onName) Expect(tk::Ident);
        else NextExpect(tk::Ident);
        onName = false;
        return TokenText;
    };
    // A packaged routine PK.R, or its parameter PK.R.P: its package and key, read on from the
    // last name when a "." follows it.
    std::string packageName;
    TPkgRoutineKey routine;
    TViwData* listless = nullptr;  // a view whose columns its SELECT names
    // Looks at the next character, not the next token, so a plain name leaves the scanner in front
    // of IS. FUNCTION PK.R comes with an empty first part and gives package PK with key {true, R,
    // none}; PROCEDURE PARAMETER PK.R.P gives package PK with key {false, R, P}.
    auto packaged = [&](bool function, const std::string& first, const std::string& second) {
        if (CharFollows() != '.') return;
        packageName = first.empty() ? second : first;
        NextExpect(tk::Dot);
        const std::string last = name();
        routine = first.empty() ? TPkgRoutineKey{function, last, {}} : TPkgRoutineKey{function, second, last};
    };
    // Firebird 3 names a parameter COMMENT ON PROCEDURE PARAMETER p.x.
    const bool procedure = IsKw("PROCEDURE");
    if (procedure) {
        NextToken();
        onName = !IsKw("PARAMETER");
    }
    // With onName set, the current token is a procedure's name and must not be read as a kind. The
    // tests on procedure further down guard the same way, so a procedure called PACKAGE or
    // COLLATION still reaches the last branch.
    if (!onName && (IsWord("COLUMN") || IsKw("COLUMN") || IsKw("PARAMETER"))) {
        const bool column = !IsKw("PARAMETER");
        owner = name();
        NextExpect(tk::Dot);
        objName = name();
        type = column ? ot::Field : ot::Parameter;
        if (!column) packaged(false, owner, objName);
        // COLUMN does not say whether its owner is a table or a view, so tables are tried first
        // and views next. A view that gave no column list may have no field to find; its text is
        // then kept by column name.
        if (Objs && packageName.empty()) {
            if (!column) obj = Objs->FindProcedureParameter(owner, objName);
            else if (TFldData* f = Objs->FindTableField(owner, objName)) obj = f;
            else obj = Objs->FindViewField(owner, objName);
            if (TViwData* v = column && !obj ? Objs->FindView(owner) : nullptr; v && !v->ColumnListGiven)
                listless = v;
        }
    } else if (IsKw("EXTERNAL")) {
        NextExpect(K("FUNCTION"));
        objName = name();
        type = ot::Function;
        if (Objs) obj = Objs->FindExternalFunction(objName);
    } else if (!procedure && IsWord("COLLATION")) {
        objName = name();
        type = ot::Collation;
        if (Objs) obj = Objs->FindCollation(objName);
    } else if (IsKw("DATABASE")) {
        type = ot::Database;
    } else if (!procedure && IsKw("CHARACTER")) {
        NextExpect(K("SET"));
        objName = name();
        type = ot::CharSet;  // kept by the model of neither side
    } else if (!procedure && (IsKw("FUNCTION") || IsWord("FUNCTION") || IsWord("PACKAGE"))) {
        const bool package = IsWord("PACKAGE");
        NextToken();
        const bool parameter = IsKw("PARAMETER");
        if (parameter) {
            owner = name();
            NextExpect(tk::Dot);
        } else {
            onName = true;
        }
        objName = name();
        type = package ? ot::Package : ot::Function;
        if (!package) packaged(true, owner, objName);
        // A packaged routine is not looked up as an object: its text goes to the package further
        // down. The empty branch keeps a separate function of the same name from getting it.
        if (!packageName.empty()) {
        } else if (Objs && package) obj = Objs->FindPackage(objName);
        else if (TFncData* f = Objs ? Objs->FindPsqlFunction(owner.empty() ? objName : owner) : nullptr)
            obj = owner.empty() ? static_cast<TDbObj*>(f) : f->InputParams.Find(objName);
    } else {
        const bool role = !procedure && (IsKw("ROLE") || IsWord("ROLE"));
        const bool gen = !procedure && (IsKw("GENERATOR") || IsWord("SEQUENCE"));
        const bool dom = IsKw("DOMAIN"), exc = IsKw("EXCEPTION"), idx = IsKw("INDEX"), prc = procedure,
                   tbl = IsKw("TABLE"), trg = IsKw("TRIGGER"), vw = IsKw("VIEW");
        if (!(role || gen || dom || exc || idx || prc || tbl || trg || vw)) {
            SyntaxError("Unknown Comment-statement");
        } else {
            objName = name();
            if (prc) packaged(false, {}, objName);
            const std::string& n = objName;
            // The test above has made sure that one of the kinds applies, so the view can stand
            // last without a test of its own.
            type = dom ? ot::Domain : exc ? ot::Exception : gen ? ot::Generator : idx ? ot::Index
                 : prc ? ot::Procedure : role ? ot::Role : tbl ? ot::Table : trg ? ot::Trigger : ot::View;
            if (Objs && packageName.empty()) {
                if (dom) obj = Objs->FindDomain(n);
                else if (exc) obj = Objs->FindException(n);
                else if (gen) obj = Objs->FindGenerator(n);
                else if (idx) obj = Objs->FindIndex(n);
                else if (prc) obj = Objs->FindProcedure(n);
                else if (role) obj = Objs->FindRole(n);
                else if (tbl) obj = Objs->FindTable(n);
                else if (trg) obj = Objs->FindTrigger(n);
                else obj = Objs->FindView(n);
            }
        }
    }
    // Firebird 3 names an external function COMMENT ON FUNCTION as well.
    if (!obj && (type == ot::None || type == ot::Function) && owner.empty() && packageName.empty() && Objs)
        if (TUdfData* f = Objs->FindExternalFunction(objName)) {
            // Reached only when nothing else was found, so a PSQL function of the same name goes
            // before the external one.
            obj = f;
            type = ot::Function;
        }
    NextExpect(K("IS"));
    NextToken();
    // NULL and an empty literal both leave this empty, and an empty text takes the comment away:
    // an object's description becomes empty, and entries kept by name are erased instead of stored
    // empty.
    std::string text;
    if (Token == tk::String) text = TokenText;
    else if (!IsKw("NULL")) SyntaxError("Invalid comment text");
    NextToken();
    if (obj) obj->Description = text;
    if (listless && text.empty()) listless->ColumnDescriptions.erase(objName);
    else if (listless) listless->ColumnDescriptions[objName] = text;
    if (TFbPkgData* p = Objs && !packageName.empty() ? Objs->FindPackage(packageName) : nullptr) {
        if (text.empty()) p->RoutineDescriptions.erase(routine);
        else p->RoutineDescriptions[routine] = text;
    }
    // The database has no object of its own in the model, so its text is a field of the model
    // itself.
    if (type == ot::Database && Objs) Objs->DatabaseDescription = text;
    // Reported like DESCRIBE, so a script run through the collector keeps its comments.
    Report(StmtKind::Description, objName, act::Describe, type, owner, true, text);
}

void TIbParser::ParseAlter() {
    NextToken();
    if (IsWord("SEQUENCE") || IsKw("GENERATOR")) {
        ParseAlterSequence();
    } else if (IsKw("DOMAIN")) {
        ParseAlterDomain();
    } else if (IsKw("VIEW")) {
        // ParseView serves CREATE, RECREATE and ALTER; the flag is raised just for this call and
        // lowered again, so that a later CREATE does not count as a redefinition.
        redefine_ = true;  // ALTER VIEW replaces the view's definition
        ParseView();
        redefine_ = false;
    } else if (IsKw("EXCEPTION")) {
        // ParseException starts on the exception's name, so the kind word is passed here; the
        // other handlers are entered with the kind word still current.
        NextToken();
        ParseException(true);
    } else if (IsKw("INDEX")) {
        ParseAlterIndex();
    } else if (IsKw("PROCEDURE")) {
        ParseProcedure(true);
    } else if (IsKw("TABLE")) {
        ParseAlterTable();
    } else if (IsKw("TRIGGER")) {
        ParseTrigger(true);
    } else if (IsKw("CHARACTER")) {
        ParseAlterCharset();
    } else if (IsWord("PACKAGE") || IsKw("FUNCTION")) {
        // isql-fb writes every PSQL function's body this way.
        ParsePackageOrFunction(true);
    } else if (Token == tk::Ident) {
        SyntaxError("Unknown ALTER-statement.");
    } else {
        SyntaxError("Unknown ALTER statement.");
    }
}

void TIbParser::ParseCreate() {
    // Must be read before the next token replaces the word.
    const bool recreate = IsWord("RECREATE");
    redefine_ = recreate;
    // Lowers the flag on every way out, the early return under GLOBAL included. It refers to the
    // member itself, so it also clears what the OR ALTER branch sets later.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{redefine_};
    NextToken();
    if (IsWord("SEQUENCE") || IsKw("GENERATOR")) {
        // The generator gets its mode as an argument: RECREATE, OR ALTER or a plain CREATE. Its
        // terminator is taken here and not by ParseGenerator, and the same goes for ParseRole.
        ParseGenerator(recreate ? Redefine::Recreate : Redefine::No);
        ExpectNext(tk::Terminator);
    } else if (IsWord("ROLE") || IsKw("ROLE")) {
        ParseRole();
        ExpectNext(tk::Terminator);
    } else if ((IsWord("GLOBAL") && IsFirebird2x(Version)) || IsKw("GLOBAL")) {
        // GLOBAL opens only GLOBAL TEMPORARY TABLE, and the argument true tells ParseCreateTable
        // so.
        NextToken();
        if (!IsWord("TEMPORARY")) {
            SyntaxError("TEMPORARY expected, but " + UpperCase(TokenText) + " found.");
            return;
        }
        NextExpect(K("TABLE"));
        ParseCreateTable(true);
    } else if (IsWord("PACKAGE") || IsWord("FUNCTION") || IsKw("FUNCTION")) {
        ParsePackageOrFunction(false);
    } else if (IsWord("COLLATION")) {
        ParseCollation();
    } else if (Token == tk::Ident) {
        // Has to stand after the tests by IsWord: SEQUENCE, ROLE, PACKAGE or COLLATION can be
        // identifiers too and would end up here as unknown.
        SyntaxError("Unknown CREATE statement.");
    } else if (IsKw("ASC") || IsKw("DESC") || IsKw("INDEX") || IsKw("UNIQUE")) {
        // Entered on the first word, whichever it is, without passing it: ASC, DESC and UNIQUE
        // stand before INDEX and are left for ParseCreateIndex to read.
        ParseCreateIndex();
    } else if (IsKw("DATABASE")) {
        NextToken();
        ParseConnect(true);
    } else if (IsKw("DOMAIN")) {
        ParseDomain();
    } else if (IsKw("EXCEPTION")) {
        NextToken();
        ParseException(false);
    } else if (IsKw("OR")) {
        NextExpect(K("ALTER"));
        // CREATE OR ALTER takes the place of an earlier definition, so the flag is raised before
        // the kind is known, and procedures, triggers and exceptions are parsed with the same
        // argument as under ALTER.
        redefine_ = true;
        NextToken();
        if (IsKw("PROCEDURE")) ParseProcedure(true);
        else if (IsKw("TRIGGER")) ParseTrigger(true);
        else if (IsKw("VIEW")) ParseView();
        else if (IsKw("EXCEPTION")) { NextToken(); ParseException(true); }
        else if (IsWord("SEQUENCE") || IsKw("GENERATOR")) {
            ParseGenerator(Redefine::OrAlter);
            ExpectNext(tk::Terminator);
        }
        else if (IsWord("PACKAGE") || IsKw("FUNCTION"))
            ParsePackageOrFunction(true);
        else SyntaxError("Unknown CREATE-statement");
    } else if (IsKw("PROCEDURE")) {
        ParseProcedure(false);
    } else if (IsKw("TABLE")) {
        ParseCreateTable(false);
    } else if (IsKw("TRIGGER")) {
        ParseTrigger(false);
    } else if (IsKw("VIEW")) {
        ParseView();
    } else {
        SyntaxError("Unknown CREATE-statement");
    }
}

}  // namespace tarnwick::dbc
