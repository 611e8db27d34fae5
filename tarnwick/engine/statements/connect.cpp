// CONNECT, CREATE DATABASE, RECONNECT and the settings of the next
// connection: SET CLIENTLIB, SET NAMES, SET SQL DIALECT.
#include "tarnwick/engine/statements/families.h"

#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/error.h"

namespace tarnwick {

namespace {

// Longest tail, in characters, that CREATE DATABASE keeps when it cuts off a literal it has read.
constexpr std::size_t kMaxCut = 10000;

// An empty result counts as no value: the callers then leave the parameter out of the connection.
std::string EnvOrEmpty(const char* name) {
    std::string v;
    GetEnvVariable(name, v, false);
    return v;
}

// A "NAME 'literal'" clause: its literal, removed from the rest.
bool TakeClause(std::string& rest, const char* pattern, std::string& value, bool trim) {
    // The pattern has to cover the keyword and its literal, since the whole match is cut out. Find
    // counts from 0 and ExtractQuotedLiteral from 1, hence the + 1. With the USER pattern, " USER
    // 'ANN' ROLE 'R1'" gives ANN and leaves "ROLE 'R1'" once trimmed. Without a match, value and
    // rest stay as they were and the caller picks the fallback.
    const RegExpr& re = CachedRegExpr(pattern);
    RegMatch m = re.Find(rest);
    if (!m.found) return false;
    value = ExtractQuotedLiteral(rest, m.start + 1).literal;
    rest = re.ReplaceAll(rest, "");
    if (trim) rest = Trim(rest);
    return true;
}

// CONNECT and CREATE DATABASE need the executor's database object.
ScriptDatabase* RequireDatabase(TpFIBScript& script, TScriptStatement& st, const std::string& text) {
    // The error is already reported when null is returned, so a caller only has to stop.
    ScriptDatabase* db = script.Database();
    if (!db) script.ReportError(&st, "Database not assigned!", text);
    return db;
}

// The hook is optional. It runs after CONNECT and CREATE DATABASE have opened their connection;
// RECONNECT calls AfterReconnect instead.
void Connected(TpFIBScript& script) {
    if (ScriptHook hook = FindConnectedHook()) hook(script);
}

// Closes the old connection, rebuilds the parameters from the statement, the environment and
// earlier SET statements, then opens the new one. With UseCurrentConnect it does nothing at all,
// so no after-execute event is fired either.
void ExecConnect(TpFIBScript& script, TScriptStatement& st) {
    if (script.UseCurrentConnect) return;
    const std::string text = script.GetStatementText(st, true);
    ScriptDatabase* db = RequireDatabase(script, st, text);
    if (!db) return;
    try {
        // Closing comes before any change to the settings, so a failure here leaves the old
        // parameters and client library name in place.
        db->Close();
    } catch (const fbapi::Error& e) {
        script.ReportExceptionWithoutCode(&st, e, text);
        return;
    }
    db->Params.clear();
    db->ClientLibName = script.ClientLibName;

    RegMatch head = CachedRegExpr(R"(^[\x01-\x20]*(?i)CONNECT[\x01-\x20]+)").Find(text);
    QuotedLiteral name;
    if (head.found) name = ExtractQuotedLiteral(text, head.start + head.length + 1);
    if (!name.found) {
        script.ReportError(&st, "Database name not defined!", text);
        return;
    }
    // The literal's end is the 1-based position just past its closing quote, so end - 1 is where
    // the remaining clauses start, counted from 0. The min keeps that start within the text, as
    // substr throws beyond its size.
    std::string rest = text.substr(std::min(name.end - 1, text.size()));
    std::string user, password, role;
    st.details.clear();
    // The clauses may come in any order, since each is searched for in the whole rest. The
    // environment steps in only when a clause is absent: USER '' gives an empty user and so no
    // user_name parameter. The details show a user only when the script names one, and they leave
    // out the password.
    if (TakeClause(rest, R"([\x01-\x20]*(?i)USER[\x01-\x20]+'([^']|'')*')", user, true))
        st.details = "User: " + user;
    else
        user = EnvOrEmpty("ISC_USER");
    if (!TakeClause(rest, R"([\x01-\x20]*(?i)PASSWORD[\x01-\x20]+'([^']|'')*')", password, true))
        password = EnvOrEmpty("ISC_PASSWORD");
    bool hasRole = TakeClause(rest, R"([\x01-\x20]*(?i)ROLE[\x01-\x20]+'([^']|'')*')", role, false);
    if (hasRole) {
        if (!st.details.empty()) st.details += ", ";
        st.details += "Role: " + role;
    }

    db->DatabaseName = name.literal;
    if (!user.empty()) db->Params.push_back("user_name=" + user);
    if (!password.empty()) db->Params.push_back("password=" + password);
    if (!script.ConnectionCharset.empty()) db->Params.push_back("lc_ctype=" + script.ConnectionCharset);
    // Unlike the user and the password, a role given as an empty literal is still passed on.
    if (hasRole) db->Params.push_back("sql_role_name=" + role);
    if (script.NoGarbageCollect) db->Params.push_back("isc_dpb_no_garbage_collect");

    // Announced here, since the dispatch does not announce CONNECT; the
    // connection is made whatever the answer.
    st.text = text;
    if (script.OnBeforeExecuteStatement) script.OnBeforeExecuteStatement(st);
    st.text.clear();

    try {
        db->Open();
        // Only a kind of 0 is probed; a kind that is already set is kept for the new connection.
        if (script.ServerKind == 0) {
            script.ServerKindKnown = false;
            script.ProbeServerKind();
        }
        Connected(script);
        script.FireAfterExecute(st, text, true);
        db->SetConnectionDialect(db->DatabaseSQLDialect());
    } catch (const std::exception& e) {
        script.ReportExceptionWithoutCode(&st, e, text);
        script.FireAfterExecute(st, text, false);
    }
}

// Works in two stages: it creates the database, then closes it and connects again with parameters
// built here. The after-execute event tells of the creation only; if the second stage fails, the
// exception is reported without another event.
void ExecCreateDatabase(TpFIBScript& script, TScriptStatement& st) {
    if (script.UseCurrentConnect) return;
    const std::string text = script.GetStatementText(st, true);
    ScriptDatabase* db = RequireDatabase(script, st, text);
    if (!db) return;
    std::string file, rest;
    try {
        db->Close();
        db->ClientLibName = script.ClientLibName;
        RegMatch head = CachedRegExpr(R"(^[\x01-\x20]*(?i)CREATE[\x01-\x20]+DATABASE[\x01-\x20]+)").Find(text);
        if (head.found) {
            QuotedLiteral lit = ExtractQuotedLiteral(text, head.start + head.length + 1);
            if (lit.found) {
                file = lit.literal;
                rest = text.substr(std::min(lit.end - 1, text.size()), kMaxCut);
            }
        }
        db->DatabaseName = file;
        // Creation starts with an empty parameter list; USER and PASSWORD clauses are still in the
        // text handed to CreateDatabase.
        db->Params.clear();
        db->SQLDialect = script.NewDatabaseDialect;
        db->CreateDatabase(rest);
        script.FireAfterExecute(st, text, true);
    } catch (const std::exception& e) {
        script.ReportExceptionWithoutCode(&st, e, text);
        script.FireAfterExecute(st, text, false);
        return;
    }

    // The connection that follows: USER, then PASSWORD, then DEFAULT CHARACTER SET.
    std::string user, password, charset;
    auto clause = [&](const char* pattern, std::string& value, const char* env) {
        // Here the pattern stops before the literal, so start + length + 1 is the 1-based place
        // where the literal begins. Everything up to its end is cut off, so the calls must follow
        // the order of the clauses: from " USER 'ANN' PASSWORD 'pw'" the first call takes ANN and
        // leaves " PASSWORD 'pw'" for the second.
        RegMatch m = CachedRegExpr(pattern).Find(rest);
        if (m.found) {
            QuotedLiteral lit = ExtractQuotedLiteral(rest, m.start + m.length + 1);
            value = lit.literal;
            if (lit.found) rest = rest.substr(std::min(lit.end - 1, rest.size()), kMaxCut);
        } else {
            value = EnvOrEmpty(env);
        }
    };
    clause(R"([\x01-\x20]*(?i)USER[\x01-\x20]+)", user, "ISC_USER");
    clause(R"([\x01-\x20]*(?i)PASSWORD[\x01-\x20]+)", password, "ISC_PASSWORD");
    RegMatch cs = CachedRegExpr(R"([\x01-\x20]*(?i)DEFAULT[\x01-\x20]+CHARACTER[\x01-\x20]+SET[\x01-\x20]+)").Find(rest);
    if (cs.found) {
        std::string after = rest.substr(cs.start + cs.length);
        RegMatch w = CachedRegExpr(R"([\x01-\x20]*(?i)[\$0-9A-Z_]+[\x01-\x20]+)").Find(after);
        if (w.found) charset = Trim(after.substr(w.start, w.length));
    }
    try {
        db->Close();
        db->Params.clear();
        if (!user.empty()) db->Params.push_back("user_name=" + user);
        if (!password.empty()) db->Params.push_back("password=" + password);
        // A script that said SET NAMES goes on in that set, as isql-fb does (its texts are in it);
        // else in the new database's default set.
        const std::string names = script.ConnectionCharset.empty() ? charset : script.ConnectionCharset;
        if (!names.empty()) db->Params.push_back("lc_ctype=" + names);
        db->Open();
        db->SetConnectionDialect(db->DatabaseSQLDialect());
        Connected(script);
    } catch (const std::exception& e) {
        script.ReportExceptionWithoutCode(&st, e, text);
    }
}

// Reopens with the parameters of the last connection, so a SET NAMES or SET CLIENTLIB given since
// then is not picked up here. Without an open connection it returns silently.
void ExecReconnect(TpFIBScript& script, TScriptStatement& st) {
    ScriptDatabase* db = script.Database();
    if (!db || !db->Connected()) return;
    try {
        db->Close();
        db->Open();
        db->SetConnectionDialect(db->DatabaseSQLDialect());
        script.FireAfterExecute(st, "RECONNECT", true);
        if (script.AfterReconnect) script.AfterReconnect(script);
    } catch (const std::exception& e) {
        script.ReportExceptionWithoutCode(&st, e, "RECONNECT");
        script.FireAfterExecute(st, "RECONNECT", false);
    }
}

void ExecSetClientLib(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = script.GetStatementText(st, true);
    std::string name =
        Trim(CachedRegExpr(R"(^[\x01-\x20]*(?i)SET[\x01-\x20]+CLIENTLIB?[\x01-\x20]+)").ReplaceAll(text, ""));
    // Takes off the surrounding quotes: 'fb.dll' has 8 characters and keeps the 6 from index 1. A
    // lone quote becomes an empty name and meets the error below.
    if (!name.empty() && (name[0] == '"' || name[0] == '\''))
        name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
    if (name.empty()) {
        script.ReportError(&st, "Empty file name in SET CLIENTLIB directive.", text);
        name = "gds32.dll";
    }
    // Only stored here; CONNECT and CREATE DATABASE copy it to the database object before they
    // open it.
    script.ClientLibName = name;
}

// Leaves an open connection alone; the set becomes lc_ctype at the next CONNECT or CREATE
// DATABASE.
void ExecSetNames(TpFIBScript& script, TScriptStatement& st) { script.ConnectionCharset = st.objectName; }

// Sets the dialect for databases created later, not that of the current connection. Values other
// than 1 and 3 are ignored without an error, and the earlier setting stays.
void ExecSetSQLDialect(TpFIBScript& script, TScriptStatement& st) {
    const std::string text = Trim(script.GetStatementText(st, true));
    if (!CachedRegExpr(R"(^[\x01-\x20]*(?i)SET[\x01-\x20]+SQL([\x01-\x20]+DIALECT)?[\x01-\x20]+(1|3)$)").Matches(text))
        return;
    // With the keywords and blanks removed only the digit is left: "SET SQL DIALECT 3" becomes
    // "3".
    std::string digit = CachedRegExpr(R"((?i)(SET)|(SQL)|(DIALECT)|([\x01-\x20]+))").ReplaceAll(text, "");
    script.NewDatabaseDialect = digit == "3" ? 3 : 1;
}

}  // namespace

void RegisterConnectStatements(HandlerRegistry& r) {
    r.Set(kind::Connect, ExecConnect);
    r.Set(kind::CreateDatabase, ExecCreateDatabase);
    r.Set(kind::Reconnect, ExecReconnect);
    r.Set(kind::SetClientLib, ExecSetClientLib);
    r.Set(kind::SetNames, ExecSetNames);
    r.Set(kind::SetSqlDialect, ExecSetSQLDialect);
}

}  // namespace tarnwick
