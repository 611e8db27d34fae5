#pragma once
// The statement collector: object kinds add their statements here; the
// collector writes them as a script (SET TERM runs around procedures and
// triggers, terminators, optional COMMIT WORK, line numbers) or runs them on
// the comparer's own connection.
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/DBComparer/connection.h"
#include "tarnwick/DBComparer/msg_manager.h"
#include "tarnwick/DBComparer/options.h"
#include "tarnwick/DBComparer/type_texts.h"

namespace tarnwick::dbc {

class TDbObj;

// One generated statement.
struct TStatement {
    std::string Text;          // lines joined with LF
    StmtKind Kind = StmtKind::Statement;
    int ScriptLine = 0;        // first script line, set by GetScript with line numbers
    int LineCount = 0;
    bool Done = false;         // ran successfully: left out of scripts and runs
    std::uint8_t ObjectType = ot::None;
    std::uint8_t Action = act::None;
    std::string ObjectName;
    std::string ParentName;
    std::string DescriptionText;
    std::string ErrorText;
    std::string Terminator;
    std::string Caption() const;
};

// What AddStatement is given.
struct StatementSpec {
    std::string Text;
    StmtKind Kind = StmtKind::Statement;
    std::string Terminator;
    std::string ParentName;
    std::uint8_t Action = act::None;
    std::uint8_t ObjectType = ot::None;
    std::string ObjectName;
};

class TIBSQLExec {
public:
    TIBSQLExec();
    ~TIBSQLExec();

    // The component's name, shown in its error texts.
    std::string Name;
    std::string ScriptFileName;
    bool BreakOnError = false;
    int ErrorCount = 0;
    TMsgManager Messages;
    TConnectionOptions ConnectionOptions;
    TIBServerOptions IBServerOptions;
    TDBCConnection* DBCConnection = nullptr;
    std::function<void(const std::string&)> OnLogNextLine;
    std::function<void(const std::string&)> OnErrorMessage;
    std::function<void(int, int)> OnProgressUpdate;
    std::function<bool(const TStatement&)> OnStatementAdd;  // false refuses
    // Around each statement Execute comes to (its index), run or skipped.
    std::function<void(int index)> OnBeforeStatementExecute, OnAfterStatementExecute;
    // May supply the statement object AddStatement fills (left empty: the collector makes one).
    std::function<void(std::unique_ptr<TStatement>& statement)> OnStatementCreate;
    // Supplies the text of a script file in place of reading it; false: not loaded.
    std::function<bool(const std::string& fileName, std::string& script)> OnLoadScript;
    // A value for a parameter that is no blob reference (NULL when unset).
    std::function<void(const std::string& name, fbapi::Statement&, int index)> OnGetParamValue;
    // The server kind the script is for: its terminators; SET TERM, CONNECT and COMMIT WORK on Firebird only.
    TDatabaseType DatabaseType = TDatabaseType::dbInterBase;

    const std::vector<std::unique_ptr<TStatement>>& Statements() const { return statements_; }
    std::size_t Count() const { return statements_.size(); }
    void Clear();
    void DeleteStatement(std::size_t index);

    TStatement* AddStatement(const StatementSpec& spec);
    TStatement* AddComment(const std::string& text);
    TStatement* AddCommit();
    TStatement* AddConnect();
    // SET NAMES with a fresh CONNECT: RECONNECT keeps the attachment's character set.
    void AddSetNames(const std::string& charSet);
    TStatement* AddDescription(const TDbObj& obj);

    // The statements as script lines (LF ends, no line breaks inside an entry).
    void GetScript(std::vector<std::string>& lines, bool withLineNumbers);
    std::string GetScriptText();

    // Runs every statement not yet done; true when all succeeded.
    bool Execute();
    bool ExecStatement(TStatement* st);
    // Attaches anew with ConnectionOptions ("Connect: " logged), or detaches ("Disconnect: ").
    bool Connect();
    void Disconnect();

    // A script's statements, read by the DDL parser.
    void LoadScript(const std::string& text);
    void LoadScriptFromFile(const std::string& fileName);
    // CONNECT 'db' USER 'u' PASSWORD 'p' ROLE 'r': the quoted texts in order.
    void ParseConnect(const std::string& text);

    std::string QuoteName(const std::string& name) const;

private:
    void Log(const std::string& text) const {
        if (OnLogNextLine) OnLogNextLine(text);
    }
    void ErrorMessage(const std::string& text);
    bool Dispatch(TStatement& st);
    bool ExecConnect(TStatement& st);
    bool ExecSQL(TStatement& st);
    bool ExecDML(TStatement& st);
    bool ExecBlobFile(TStatement& st);
    bool ExecCreateDatabase(TStatement& st);
    bool UpdateDescription(TStatement& st);
    void SetParams(fbapi::Statement& q);

    std::vector<std::unique_ptr<TStatement>> statements_;
    TStatement* current_ = nullptr;
    std::string blobFileName_;
    std::unique_ptr<std::ifstream> blobFile_;
};

// "H<8 hex digits>_<8 hex digits>": offset and length in the blob file; false otherwise.
bool ParseBlobReference(const std::string& name, std::uint64_t& offset, std::uint64_t& length);

}  // namespace tarnwick::dbc
