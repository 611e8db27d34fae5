/*
 * Keeps an ordered list of typed statements that can be written out as a script or run one after
 * another over a connection. The Add methods and LoadScript both fill the list through
 * AddStatement; GetScript and Execute walk it, and both pass over statements marked Done. Execute
 * hands each statement to Dispatch, which picks the handler by Kind, and failures are reported
 * through ErrorMessage, which ties them to the current statement. Connect statements and
 * LoadScript rewrite the shared connection options, so their place before the SQL matters. A blob
 * file opened by one statement serves the parameters of later inserts, updates and deletes until
 * the run ends.
 */
#include "tarnwick/DBComparer/sql_exec.h"

#include <charconv>
#include <filesystem>
#include <sstream>

#include "fbapi/error.h"
#include "tarnwick/DBComparer/description.h"
#include "tarnwick/DBComparer/field.h"
#include "tarnwick/DBComparer/ib_parser.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {

// Actions without a suffix, such as those of comments and commits, give "", so their caption is
// the bare object name.
const char* ActionSuffix(std::uint8_t a) {
    switch (a) {
        case act::Create: return ": create";
        case act::Alter: return ": alter";
        case act::Drop: return ": drop";
        case act::EmptyBody: return ": empty body";
        case act::RestoreBody: return ": restore body";
        case act::CreateEmpty: return ": create empty";
        case act::EmptyBeforeDrop: return ": empty before drop";
        case act::Describe: return ": description";
        case act::Insert: return ": insert";
        case act::Update: return ": update";
        case act::Delete: return ": delete";
        default: return "";
    }
}

// Counts line feeds plus one, the same number of pieces AddText makes: an empty text is 1 line and
// "a\nb\n" is 3. GetScript relies on the value 1 to tell a one-line view.
int CountLines(const std::string& text) {
    int n = 1;
    for (char c : text) n += c == '\n';
    return n;
}

// Script lines of a text: every LF ends a line, the piece after the last one included.
void AddText(std::vector<std::string>& lines, const std::string& text) {
    // A text ending in a line feed therefore adds an empty entry too: "SET TERM ^ ;\n" becomes two
    // entries, the command and a blank line.
    std::size_t start = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            return;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

}  // namespace

// A field is shown under its parent, as "T (F): alter", whatever its Action. A statement with no
// object name falls back on the first line of its text, or on the whole text when it has no line
// feed, since substr takes npos as "to the end".
std::string TStatement::Caption() const {
    if (ObjectType == ot::Field) return ParentName + " (" + ObjectName + "): alter";
    std::string r = ObjectName.empty() ? std::string() : ObjectName + ActionSuffix(Action);
    if (r.empty()) r = Text.substr(0, Text.find('\n'));
    return r;
}

// Reads a parameter name of the form H, eight hex digits, an underscore, eight hex digits, 18
// characters in all. "H0000001A_00000010" gives offset 26 and length 16. The results count only
// when true is returned: a name that fails in its second half has already set the offset.
bool ParseBlobReference(const std::string& name, std::uint64_t& offset, std::uint64_t& length) {
    if (name.size() != 18 || (name[0] != 'H' && name[0] != 'h') || name[9] != '_') return false;
    auto hex = [](std::string_view s, std::uint64_t& v) {
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
        // from_chars stops at the first character that is no hex digit and still reports success,
        // so the end pointer must be tested to refuse "12G00000".
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    return hex(std::string_view(name).substr(1, 8), offset) && hex(std::string_view(name).substr(10, 8), length);
}

// Dialect 3 holds until LoadScript replaces it with the one its parser ended with; QuoteName uses
// it while there is no live attachment.
TIBSQLExec::TIBSQLExec() { IBServerOptions.SQLDialect = 3; }
TIBSQLExec::~TIBSQLExec() = default;

// current_ points into the list, so it must go with it. Messages and ErrorCount stay: LoadScript
// clears the first, Execute the second.
void TIBSQLExec::Clear() {
    statements_.clear();
    current_ = nullptr;
}

// An index past the end is ignored. The statements are held by pointer, so addresses AddStatement
// returned for the others stay valid.
void TIBSQLExec::DeleteStatement(std::size_t index) {
    if (index < statements_.size()) statements_.erase(statements_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string TIBSQLExec::QuoteName(const std::string& name) const {
    // As the attachment the statement runs on reads names: dialect 1 has no quoted ones.
    int dialect = IBServerOptions.SQLDialect;
    if (DBCConnection && DBCConnection->Connected()) dialect = DBCConnection->Database().sqlDialect();
    return QuoteObjectName(name, TDatabaseType::dbInterBase, IBServerOptions.SQLServerVersion, dialect);
}

// Besides reporting, this decides the outcome of a run: Execute returns false once ErrorCount is
// above zero. current_ is null before the first statement, and then the text goes to the messages
// and the listener only. ErrorText holds the latest error of a statement, while Messages gets each
// one.
void TIBSQLExec::ErrorMessage(const std::string& text) {
    if (current_) current_->ErrorText = text;
    Messages.Add(text, TMsgManager::kError);
    if (OnErrorMessage) OnErrorMessage(text);
    ++ErrorCount;
}

// Returns null when nothing was added, either because the text was empty or because OnStatementAdd
// refused it, so a caller must test the result before using it. The list owns the statement.
TStatement* TIBSQLExec::AddStatement(const StatementSpec& spec) {
    if (spec.Text.empty() && spec.Kind != StmtKind::Comment) return nullptr;
    std::unique_ptr<TStatement> st;
    // The handler may supply its own object, for instance of a derived type. The fields are filled
    // afterwards, so what it set in those is overwritten.
    if (OnStatementCreate) OnStatementCreate(st);
    if (!st) st = std::make_unique<TStatement>();
    st->Text = spec.Text;
    st->Kind = spec.Kind;
    st->ObjectName = spec.ObjectName;
    st->ParentName = spec.ParentName;
    st->ObjectType = spec.ObjectType;
    st->Action = spec.Action;
    st->LineCount = CountLines(spec.Text);
    // A terminator given in the spec wins; a comment gets none, as it is complete in itself; the
    // rest take the one of the server kind.
    st->Terminator = !spec.Terminator.empty()         ? spec.Terminator
                     : spec.Kind == StmtKind::Comment ? std::string()
                                                      : StatementTerminator(DatabaseType);
    // Asked once the fields are filled, so the handler can judge the finished statement; on
    // refusal it is destroyed without entering the list.
    if (OnStatementAdd && !OnStatementAdd(*st)) return nullptr;
    statements_.push_back(std::move(st));
    return statements_.back().get();
}

TStatement* TIBSQLExec::AddComment(const std::string& text) {
    return AddStatement({text, StmtKind::Comment, {}, {}, act::Comment, ot::None, "/*  */"});
}

// The text carries its own terminator because GetScript writes this kind as it stands. In a run
// Dispatch does nothing for it: the commits come from ExecSQL, ExecStatement and the end of
// Execute.
TStatement* TIBSQLExec::AddCommit() {
    if (DatabaseType == TDatabaseType::dbSybaseASA)
        return AddStatement({"Commit Work\ngo", StmtKind::Commit, {}, {}, act::Commit, ot::None, "Commit Work"});
    return AddStatement({"COMMIT WORK;", StmtKind::Commit, {}, {}, act::Commit, ot::None, "COMMIT WORK"});
}

// Gives null for other server kinds. With UseRECONNECT the statement names no database, and
// Dispatch detaches and attaches again with the parameters the connection already has.
TStatement* TIBSQLExec::AddConnect() {
    if (DatabaseType != TDatabaseType::dbInterBase) return nullptr;
    if (IBServerOptions.IBCompareOptions.UseRECONNECT)
        return AddStatement({"RECONNECT", StmtKind::ReConnect, {}, {}, act::None, ot::None, {}});
    // The password never reaches a script in the clear.
    return AddStatement({IBServerOptions.GetConnectStatement(ConnectionOptions), StmtKind::Connect, {}, {}, act::None,
                         ot::None, ConnectionOptions.DatabaseName});
}

// A character set counts only for attachments made after it, so a connect follows at once.
// UseRECONNECT is switched off for that one call to get a full CONNECT statement, then put back.
void TIBSQLExec::AddSetNames(const std::string& charSet) {
    AddStatement({"SET NAMES " + charSet, StmtKind::CharSet, {}, {}, act::Set, ot::None, charSet});
    const bool reconnect = IBServerOptions.IBCompareOptions.UseRECONNECT;
    IBServerOptions.IBCompareOptions.UseRECONNECT = false;
    AddConnect();
    IBServerOptions.IBCompareOptions.UseRECONNECT = reconnect;
}

// Maps the object's kind to the statement type from which UpdateDescription builds its COMMENT ON.
// Kinds not listed stay None, which that method accepts only if the text is a COMMENT ON already.
TStatement* TIBSQLExec::AddDescription(const TDbObj& obj) {
    std::uint8_t type = ot::None;
    std::string parent;
    switch (obj.ObjectKind) {
        case ok::Domain: type = ot::Domain; break;
        case ok::Table: type = ot::Table; break;
        case ok::View: type = ot::View; break;
        case ok::Index: type = ot::Index; break;
        case ok::Procedure: type = ot::Procedure; break;
        case ok::Trigger: type = ot::Trigger; break;
        case ok::Generator: type = ot::Generator; break;
        case ok::Exception: type = ot::Exception; break;
        case ok::Function: case ok::PsqlFunction: type = ot::Function; break;
        case ok::Package: type = ot::Package; break;
        case ok::Role: type = ot::Role; break;
        case ok::Database: type = ot::Database; break;
        case ok::Field:
            // The owner decides the type: a field of a procedure or function is a parameter, one
            // of another owner a column. COMMENT ON has a different form for each. A field without
            // an owner keeps None.
            if (const auto* f = dynamic_cast<const TFldData*>(&obj); f && f->Parent) {
                parent = f->ParentName;
                const bool routine = f->Parent->ObjectKind == ok::Procedure || f->Parent->ObjectKind == ok::PsqlFunction;
                type = routine ? ot::Parameter : ot::Field;
            }
            break;
        default: break;
    }
    TStatement* st = AddStatement({GetDescriptionStatement(obj), StmtKind::Description, {}, parent, act::Describe,
                                   type, obj.Name});
    // Kept unquoted, since UpdateDescription quotes it when it builds the statement.
    if (st) st->DescriptionText = obj.Description;
    return st;
}

// Appends to lines without clearing them. inBlock says that "^" is the terminator in force; it
// turns on at the first body and off at the next statement that is neither body nor comment. One
// procedure with GenerateCOMMIT gives SET TERM ^ ;, the body with ^, COMMIT WORK ^, then SET TERM
// ; ^.
void TIBSQLExec::GetScript(std::vector<std::string>& lines, bool withLineNumbers) {
    bool inBlock = false;
    const bool ib = DatabaseType == TDatabaseType::dbInterBase;
    const bool commit = ib && IBServerOptions.IBCompareOptions.GenerateCOMMIT;
    for (const auto& p : statements_) {
        TStatement& st = *p;
        // A zero-based index into lines, counting what the caller had there already. It is set
        // before the Done test, so a finished statement gets the place where the next one starts.
        if (withLineNumbers) st.ScriptLine = static_cast<int>(lines.size());
        if (st.Done) continue;
        // Packages and their bodies are PSQL as procedures are: their semicolons are no terminators.
        const bool module = st.Kind == StmtKind::Procedure || st.Kind == StmtKind::Trigger ||
                            st.Kind == StmtKind::Package ||
                            (st.Kind == StmtKind::Statement && st.ObjectType == ot::Package && st.Action == act::Create);
        if (module && !inBlock) {
            if (ib) AddText(lines, "SET TERM ^ ;\n");
            // Taken again because the SET TERM lines have just moved the statement down.
            if (withLineNumbers) st.ScriptLine = static_cast<int>(lines.size());
            inBlock = true;
        } else if (!module && st.Kind != StmtKind::Comment && inBlock) {
            if (ib) AddText(lines, "SET TERM ; ^\n");
            if (withLineNumbers) st.ScriptLine = static_cast<int>(lines.size());
            inBlock = false;
        }
        // A text ending in a "--" comment would take its terminator into the comment.
        const std::string text = EndLine(Trim(st.Text));
        const bool oracleModule = DatabaseType == TDatabaseType::dbOracle && module;
        if (oracleModule) {
            // SQL*Plus ends a PL/SQL unit with "/" on a line of its own.
            AddText(lines, text + "\n/\n");
            continue;
        }
        if (!module && st.Kind != StmtKind::Description && st.ObjectType == ot::View) {
            // A view of several lines takes its terminator on a line of its own.
            if (ib && st.LineCount == 1) {
                AddText(lines, text + StatementTerminator(DatabaseType));
            } else {
                AddText(lines, text);
                AddText(lines, StatementTerminator(DatabaseType));
            }
            // Needed here because the continue below skips the common COMMIT at the end of the
            // loop.
            if (commit && st.Kind == StmtKind::Statement) AddText(lines, "COMMIT WORK;");
            continue;
        }
        if (module) {
            // On InterBase a body holds semicolons of its own, so only "^" may end it; inBlock is
            // true whenever this branch is reached.
            AddText(lines, ib ? EndLine(st.Text) + "^\n" : text + StatementTerminator(DatabaseType));
        } else switch (st.Kind) {
            // A plain semicolon is right here: a description is no body, so an open "^" block was
            // closed above.
            case StmtKind::Description: AddText(lines, text + ";\n"); break;
            case StmtKind::Connect:
            case StmtKind::CreateDb:
            case StmtKind::Set:
            case StmtKind::Statement:
            case StmtKind::SetNames:
            case StmtKind::CharSet:
            case StmtKind::SqlDialect: AddText(lines, text + st.Terminator); break;
            case StmtKind::ReConnect:
            case StmtKind::BlobFile:
            case StmtKind::Insert:
            case StmtKind::Update:
            case StmtKind::Delete: AddText(lines, text + StatementTerminator(DatabaseType)); break;
            // Comments and commits come here and get no terminator, as their text is already
            // complete.
            default: AddText(lines, text); break;
        }
        // The COMMIT has to use the terminator in force, and inside a block that is "^".
        if (commit && (st.Kind == StmtKind::Statement || module || st.Kind == StmtKind::Description))
            AddText(lines, inBlock ? "COMMIT WORK ^" : "COMMIT WORK;");
    }
    // A script ending with bodies gives the terminator back: a caller INPUTs it and goes on.
    if (inBlock && ib) AddText(lines, "SET TERM ; ^\n");
}

// Passes false, so the ScriptLine values of an earlier numbered GetScript stay as they were.
std::string TIBSQLExec::GetScriptText() {
    std::vector<std::string> lines;
    GetScript(lines, false);
    std::string r;
    for (const std::string& l : lines) r += l + "\n";
    return r;
}

// Runs what is not yet Done and commits at the end. SQL, DML and descriptions mark themselves
// Done, so a second call goes on with the rest; connect and blob file statements do not, and run
// again to restore the state the others need. An empty list counts as success.
bool TIBSQLExec::Execute() {
    ErrorCount = 0;
    current_ = nullptr;
    if (statements_.empty()) {
        Log("Update script is empty.");
        return true;
    }
    if (!DBCConnection) {
        ErrorMessage("TIBSQLExec(" + Name + "): Connection property not assigned.");
        return false;
    }
    // Dispatch may attach on demand. A connection opened during the run is closed after it, one
    // the caller had open is left open.
    const bool wasConnected = DBCConnection->Connected();
    Log("Updating target database...");
    bool ok = true;
    const int last = static_cast<int>(statements_.size()) - 1;
    if (OnProgressUpdate) OnProgressUpdate(0, last);
    for (int i = 0; i <= last; ++i) {
        // Tested before the next statement, so the failing one has had its progress and after
        // events. Without BreakOnError the run goes on and ok stays false.
        if (!ok && BreakOnError) {
            Log("< Break on Error! >");
            break;
        }
        if (OnBeforeStatementExecute) OnBeforeStatementExecute(i);
        TStatement& st = *statements_[static_cast<std::size_t>(i)];
        // Dispatch must stand first: with "ok &&" in front, one failure would keep the later
        // statements from running even when BreakOnError is off.
        if (!st.Done) ok = Dispatch(st) && ok;
        else Log("< Skipping statement >: " + st.Caption());
        if (OnProgressUpdate) OnProgressUpdate(i, last);
        if (OnAfterStatementExecute) OnAfterStatementExecute(i);
    }
    blobFile_.reset();
    try {
        // ExecDML does not commit, so rows changed since the last commit are written here.
        DBCConnection->Commit();
        if (!wasConnected) DBCConnection->Disconnect();
    } catch (const std::exception& e) {
        ErrorMessage(e.what());
    }
    current_ = nullptr;
    // Looks at the count and not only at ok, since a failed commit or disconnect above raises an
    // error without changing ok.
    if (ErrorCount > 0) {
        Log("< Script executed: " + std::to_string(ErrorCount) + " errors... >");
        return false;
    }
    Log("< Script executed succesfully! >");
    return ok;
}

// Runs one statement as a unit, with its own commit or rollback. Done is not looked at, so a
// finished statement runs again. Kinds that are no SQL, such as connects and comments, return true
// with nothing done.
bool TIBSQLExec::ExecStatement(TStatement* st) {
    if (!st) return false;
    if (!DBCConnection) {
        ErrorMessage("TIBSQLExec(" + Name + "): Connection property not assigned.");
        return false;
    }
    switch (st->Kind) {
        case StmtKind::Statement:
        case StmtKind::Procedure:
        case StmtKind::Package:
        case StmtKind::Trigger:
        case StmtKind::Description:
        case StmtKind::Insert:
        case StmtKind::Update:
        case StmtKind::Delete: break;
        default: return true;
    }
    const bool ok = Dispatch(*st);
    try {
        if (ok) DBCConnection->Commit();
        else DBCConnection->Rollback();
    } catch (const std::exception& e) {
        ErrorMessage(e.what());
        return false;
    }
    return ok;
}

// Setting current_ first lets an error raised below land in this statement's ErrorText.
bool TIBSQLExec::Dispatch(TStatement& st) {
    current_ = &st;
    switch (st.Kind) {
        case StmtKind::Statement: case StmtKind::Procedure: case StmtKind::Package: case StmtKind::Trigger:
        case StmtKind::Description: case StmtKind::Insert: case StmtKind::Update: case StmtKind::Delete:
            // Attaches on demand for the kinds that need a database, so a list without a CONNECT
            // can run. A failure is reported but does not return from here; ExecSQL tests the
            // connection again itself.
            if (!DBCConnection->Connected()) try {
                    DBCConnection->Connect();
                } catch (const std::exception& e) {
                    ErrorMessage(e.what());
                }
            break;
        default: break;
    }
    switch (st.Kind) {
        case StmtKind::Connect: return ExecConnect(st);
        case StmtKind::ReConnect:
            Log("ReConnect...");
            try {
                DBCConnection->Disconnect();
                DBCConnection->Connect();
                return true;
            } catch (const std::exception& e) {
                ErrorMessage(e.what());
                return false;
            }
        case StmtKind::CreateDb: return ExecCreateDatabase(st);
        // Changes the option only; an attachment already open keeps its character set.
        case StmtKind::SetNames: IBServerOptions.SetDBCharSet(st.ObjectName); return true;
        case StmtKind::Statement:
        case StmtKind::Procedure:
        case StmtKind::Package:
        case StmtKind::Trigger: return ExecSQL(st);
        case StmtKind::BlobFile: return ExecBlobFile(st);
        case StmtKind::Description: Log("<Update Description>"); return UpdateDescription(st);
        case StmtKind::Insert:
        case StmtKind::Update:
        case StmtKind::Delete: return ExecDML(st);
        // Comments, commits, dialect and CharSet statements need no work here; LoadScript has
        // already taken the dialect and character set from its parser.
        default: return true;
    }
}

// Starts from the parameters the connection has. Database and user replace them only when given,
// while password and role are taken over even when empty, so none is left from an earlier login.
bool TIBSQLExec::Connect() {
    if (!DBCConnection) {
        ErrorMessage("TIBSQLExec(" + Name + "): Connection property not assigned.");
        return false;
    }
    try {
        fbapi::AttachParams p = DBCConnection->Params();
        if (!ConnectionOptions.DatabaseName.empty()) p.database = ConnectionOptions.DatabaseName;
        if (!ConnectionOptions.UserName.empty()) p.user = ConnectionOptions.UserName;
        p.password = ConnectionOptions.Password;
        p.role = ConnectionOptions.RoleName;
        DBCConnection->SetParams(p);  // detaches first
        DBCConnection->Connect();
        Log("Connect: \"" + p.database + "\"");
        return true;
    } catch (const std::exception& e) {
        ErrorMessage(e.what());
        return false;
    }
}

void TIBSQLExec::Disconnect() {
    if (!DBCConnection || !DBCConnection->Connected()) return;
    try {
        Log("Disconnect: \"" + DBCConnection->Params().database + "\"");
        DBCConnection->Disconnect();
    } catch (const std::exception& e) {
        ErrorMessage(e.what());
    }
}

// The order matters: ParseConnect fills ConnectionOptions, and Connect reads its parameters from
// there.
bool TIBSQLExec::ExecConnect(TStatement& st) {
    ParseConnect(st.Text);
    if (!Connect()) return false;
    std::string dialect = "Dialect: " + std::to_string(IBServerOptions.SQLDialect) + ".";
    if (!IBServerOptions.DBCharSet().empty()) dialect += " DBCharSet: " + IBServerOptions.DBCharSet() + ".";
    Log(dialect);
    return true;
}

bool TIBSQLExec::ExecCreateDatabase(TStatement& st) {
    try {
        DBCConnection->CreateDatabase(st.Text, IBServerOptions.SQLDialect);
        // The statements that follow need the new database attached: without it the run stops here.
        if (!DBCConnection->Connected()) {
            ErrorMessage("Cann't create database.");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ErrorMessage(e.what());
        return false;
    }
}

// Each statement is committed by itself, because Firebird carries out DDL at commit and later
// statements may use the new object.
bool TIBSQLExec::ExecSQL(TStatement& st) {
    if (!DBCConnection->Connected()) {
        ErrorMessage("Disconnected from database...");
        return false;
    }
    Log("< Exec SQL >: " + st.Caption());
    try {
        fbapi::Transaction& tr = DBCConnection->WriteTransaction();
        tr.executeImmediate(st.Text);
        DBCConnection->Commit();
        // Set after the commit, so a statement whose commit fails stays open for another run.
        st.Done = true;
        return true;
    } catch (const std::exception& e) {
        ErrorMessage(e.what());
        // The rollback has its own try so that its failure is reported too and does not leave this
        // method as an exception.
        try {
            DBCConnection->Rollback();
        } catch (const std::exception& e2) {
            ErrorMessage(e2.what());
        }
        return false;
    }
}

// Binds the parameters by position. With a blob file open, a name that reads as a reference takes
// its bytes from there: H0000001A_00000010 binds 16 bytes from byte 26. The others are left to
// OnGetParamValue.
void TIBSQLExec::SetParams(fbapi::Statement& q) {
    const std::vector<std::string>& names = q.paramNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int idx = static_cast<int>(i);
        std::uint64_t offset = 0, length = 0;
        if (blobFile_ && ParseBlobReference(names[i], offset, length)) {
            std::string bytes(length, '\0');
            // A reference of length 0 binds an empty value, not NULL, and leaves the file alone.
            if (length > 0) {
                // After a failed read the stream keeps its fail state, and seekg would then do
                // nothing; clearing it lets the next reference be read.
                blobFile_->clear();
                blobFile_->seekg(static_cast<std::streamoff>(offset));
                if (!blobFile_->read(bytes.data(), static_cast<std::streamsize>(length)))
                    throw fbapi::Error("Cannot read " + std::to_string(length) + " bytes at " + std::to_string(offset) +
                                       " of the blob file " + blobFileName_);
            }
            q.setBytes(idx, bytes);
            continue;
        }
        // NULL goes in first, so a parameter the handler leaves alone, or one with no handler set,
        // still has a defined value.
        q.setNull(idx);
        if (OnGetParamValue) OnGetParamValue(names[i], q, idx);
    }
}

// Unlike ExecSQL this does not commit: rows collect in the write transaction until a later
// ExecSQL, ExecStatement or the end of Execute commits them.
bool TIBSQLExec::ExecDML(TStatement& st) {
    try {
        fbapi::Transaction& tr = DBCConnection->WriteTransaction();
        fbapi::Statement q(tr, st.Text, true);
        SetParams(q);
        q.execute(tr);
        st.Done = true;
        return true;
    } catch (const std::exception& e) {
        ErrorMessage(e.what());
        return false;
    }
}

// Opens the file that later DML statements read through SetParams. A bare name is looked for
// beside the script: "data.lob" with the script /a/up.sql becomes /a/data.lob. A name with a
// directory part is used as given.
bool TIBSQLExec::ExecBlobFile(TStatement& st) {
    std::filesystem::path name(st.ObjectName);
    if (!name.has_parent_path()) {
        if (ScriptFileName.empty()) {
            ErrorMessage("ScriptFileName not specified (for BlobFile).");
            return false;
        }
        name = std::filesystem::path(ScriptFileName).parent_path() / name;
    }
    // Opened into a local first, so a missing file leaves the one in use untouched. Binary mode
    // matters because the references count raw bytes.
    auto f = std::make_unique<std::ifstream>(name, std::ios::binary);
    if (!*f) {
        ErrorMessage("BlobFile not found: " + name.string());
        return false;
    }
    blobFileName_ = name.string();
    blobFile_ = std::move(f);
    return true;
}

bool TIBSQLExec::UpdateDescription(TStatement& st) {
    // Firebird 3 refuses writes to the system tables: the description goes through COMMENT ON,
    // the text bound as a parameter would not be accepted there, so it is quoted.
    // A COMMENT ON written already (functions, packages and their parameters) runs as it is.
    if (SameText(st.Text.substr(0, 11), "COMMENT ON ")) return ExecSQL(st);
    std::string target;
    switch (st.ObjectType) {
        case ot::Table: target = "TABLE "; break;
        case ot::View: target = "VIEW "; break;
        case ot::Procedure: target = "PROCEDURE "; break;
        case ot::Trigger: target = "TRIGGER "; break;
        case ot::Function: target = "EXTERNAL FUNCTION "; break;
        case ot::Exception: target = "EXCEPTION "; break;
        case ot::Index: target = "INDEX "; break;
        case ot::Domain: target = "DOMAIN "; break;
        case ot::Generator: target = "GENERATOR "; break;
        case ot::Role: target = "ROLE "; break;
        // Columns and parameters need their owner in front, so T and F give COLUMN T.F, each part
        // quoted on its own because the dot must stay outside the quotes.
        case ot::Field: target = "COLUMN " + QuoteName(st.ParentName) + "."; break;
        case ot::Parameter: target = "PARAMETER " + QuoteName(st.ParentName) + "."; break;
        case ot::Database: target = "DATABASE"; break;
        default: ErrorMessage("A description of this kind of object cannot be written: " + st.Caption()); return false;
    }
    // COMMENT ON DATABASE takes no name.
    if (st.ObjectType != ot::Database) target += QuoteName(st.ObjectName);
    // The built text runs from a copy, so st.Text keeps what GetScript writes; Done is carried
    // back below so that the next run passes over it.
    TStatement comment = st;
    comment.Text = "COMMENT ON " + target + " IS " + QuoteLiteral(st.DescriptionText);
    const bool ok = ExecSQL(comment);
    st.Done = comment.Done;
    st.ErrorText = comment.ErrorText;
    current_ = &st;
    return ok;
}

// Replaces the list, the messages and the connection settings with those of the script. The server
// version goes into the parser beforehand because it decides how the text is read; dialect,
// character set and login come back from it afterwards.
void TIBSQLExec::LoadScript(const std::string& text) {
    Clear();
    Messages.Clear();
    TObjs objs;
    TIbParser parser(&objs);
    parser.ServerOptions.SQLServerVersion = IBServerOptions.SQLServerVersion;
    parser.OnLogNextLine = OnLogNextLine;
    // Called by the parser during ParseScript. Going through AddStatement lets the create and add
    // handlers work on loaded statements too, hence the null test.
    parser.OnStatement = [this](const ParsedStatement& p) {
        if (TStatement* st = AddStatement({p.Text, p.Kind, {}, p.Owner, p.Action, p.ObjectType, p.Name}))
            st->DescriptionText = p.Description;
    };
    Log("Loading script...");
    parser.ParseScript(text, ScriptFileName);
    ConnectionOptions = parser.ConnectionOptions;
    IBServerOptions.SQLDialect = parser.ServerOptions.SQLDialect;
    // The script's connection takes its SET NAMES, else the set of the database it makes.
    IBServerOptions.SetDBCharSet(parser.Names.empty() ? parser.ServerOptions.DBCharSet() : parser.Names);
    Messages.AddFrom(&parser.Messages);
    // Parser errors were added to Messages just above, so only the listener is told here;
    // ErrorMessage would add them a second time.
    for (const TMsgData& m : parser.Messages.Items())
        if (m.Kind == TMsgManager::kError && OnErrorMessage) OnErrorMessage(TMsgManager::Format(m));
    Log("Script loaded.");
}

// OnLoadScript, when set, takes the place of reading the file. ScriptFileName has to be set before
// LoadScript, which passes it to the parser, and ExecBlobFile later finds its files by it. On
// failure the statements loaded before stay in the list.
void TIBSQLExec::LoadScriptFromFile(const std::string& fileName) {
    if (OnLoadScript) {
        ScriptFileName = fileName;
        std::string text;
        if (!OnLoadScript(fileName, text)) {
            ErrorMessage("Script not load: " + fileName);
            return;
        }
        LoadScript(text);
        return;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        ScriptFileName.clear();
        ErrorMessage("File not found: " + fileName);
        return;
    }
    ScriptFileName = fileName;
    std::ostringstream text;
    text << in.rdbuf();
    LoadScript(text.str());
}

// Takes the quoted values by position: database, user, password, role. The words between them are
// not read. CONNECT 'db' USER 'u' gives database db and user u; the rest stay empty, as all four
// were cleared first.
void TIBSQLExec::ParseConnect(const std::string& text) {
    ConnectionOptions.DatabaseName.clear();
    ConnectionOptions.UserName.clear();
    ConnectionOptions.Password.clear();
    ConnectionOptions.RoleName.clear();
    std::string rest = text;
    // Only the search is done in upper case; the cut is made in the original text, so the values
    // keep their case. The 9 is the length of "CONNECT '" with its opening quote.
    const std::size_t at = UpperCase(rest).find("CONNECT '");
    if (at != std::string::npos) rest.erase(at, 9);
    std::size_t q = rest.find('\'');
    if (q == std::string::npos) return;
    ConnectionOptions.DatabaseName = rest.substr(0, q);
    rest = rest.substr(q + 1);
    for (std::string* value : {&ConnectionOptions.UserName, &ConnectionOptions.Password, &ConnectionOptions.RoleName}) {
        q = rest.find('\'');
        if (q == std::string::npos) break;
        rest.erase(0, q + 1);
        q = rest.find('\'');
        *value = rest.substr(0, q);
        // With no closing quote the value runs to the end of the text, and the empty rest ends the
        // loop at its next pass.
        rest = q == std::string::npos ? std::string() : rest.substr(q + 1);
    }
}

}  // namespace tarnwick::dbc
