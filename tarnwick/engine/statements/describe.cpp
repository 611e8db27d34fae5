// DESCRIBE: sets the description of an object, a column or a procedure
// parameter. Firebird 3 keeps its system tables read-only, so the
// description is written with COMMENT ON.
#include "tarnwick/engine/firebird_lexis.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/script_executor.h"
#include "tarnwick/engine/statement_kinds.h"
#include "tarnwick/engine/statements/families.h"
#include "tarnwick/engine/text_routines.h"

#include "fbapi/transaction.h"

namespace tarnwick {

namespace {

// Gives the object word of COMMENT ON for a DESCRIBE kind. The default serves DescribeParameter,
// so a new kind without a case of its own would be written as PARAMETER.
const char* ObjectWord(std::uint8_t k) {
    switch (k) {
        case kind::DescribeDomain: return "DOMAIN";
        case kind::DescribeTable: return "TABLE";
        case kind::DescribeView: return "VIEW";
        case kind::DescribeProcedure: return "PROCEDURE";
        case kind::DescribeTrigger: return "TRIGGER";
        case kind::DescribeFunction: return "FUNCTION";
        case kind::DescribeException: return "EXCEPTION";
        case kind::DescribeGenerator: return "GENERATOR";
        case kind::DescribeRole: return "ROLE";
        case kind::DescribeField: return "COLUMN";
        default: return "PARAMETER";
    }
}

// The value of the first '...' or q'...' literal past names and comments; empty without one.
std::string DescriptionOf(const std::string& text) {
    // Goes lexeme by lexeme, so that an apostrophe inside a quoted name or a comment does not open
    // a literal: in "O'K" 'Note' the name is skipped whole and the value is Note.
    for (std::size_t pos = 0; pos < text.size();) {
        const SqlLexeme kind = SqlLexemeAt(text, pos);
        const SqlLexemeEnd end = SkipSqlLexeme(text, pos);
        if (kind == SqlLexeme::String || kind == SqlLexeme::QString)
            return SqlLiteralValue(std::string_view(text).substr(pos, end.end - pos));
        // Other text advances by one character, anything recognised by its full length.
        pos = kind == SqlLexeme::Other ? pos + 1 : end.end;
    }
    return {};
}

// Brings a name to the form the system tables hold: orders becomes ORDERS, while "My Tab" loses
// its quotes and keeps its case.
std::string NameOf(const std::string& name, bool quoted) {
    std::string n = Trim(name);
    if (!quoted) return UpperCase(n);
    if (!n.empty() && n[0] == '"') return DequoteString(n, '"');
    return n;
}

// Dialect 1 reads a double-quoted name as a string: names are quoted as the connection's dialect
// allows.
std::string SqlName(TpFIBScript& script, const std::string& name) {
    // Without a database object the dialect is passed as 0.
    ScriptDatabase* db = script.Database();
    return FormatIdentifier(name, db ? db->ConnectionDialect() : 0, &script.Keywords);
}

// Runs the COMMENT ON and, under AutoDDL, commits it. Exceptions are reported with the script's
// own text (raw), whereas the after-execute event carries the generated sql. Without AutoDDL the
// change waits in the open transaction, counted in UncommittedCount.
void RunComment(TpFIBScript& script, TScriptStatement& st, const std::string& raw, const std::string& sql) {
    try {
        script.StartTransaction();
        script.Transaction.ExecuteImmediate(sql);
        ++script.UncommittedCount;
        script.FireAfterExecute(st, sql, true);
    } catch (const std::exception& e) {
        script.ReportException(&st, e, raw);
        script.FireAfterExecute(st, sql, false);
        return;
    }
    if (!script.AutoDDL) return;
    try {
        // Retaining keeps the transaction usable for the statements that follow. The count is
        // cleared only once the commit has succeeded.
        script.Transaction.Handle().commitRetaining();
        script.UncommittedCount = 0;
    } catch (const std::exception& e) {
        // When ReportException returns true, the work after a commit is skipped.
        if (script.ReportException(&st, e, raw)) return;
    }
    script.AfterCommitWork();
}

// Handles objects that have a name of their own. A double quote anywhere in objectName marks it as
// quoted: DESCRIBE TABLE orders 'Sales' looks up ORDERS and comments it with Sales.
void ExecDescribe(TpFIBScript& script, TScriptStatement& st) {
    const std::string raw = Trim(script.GetStatementText(st, false));
    std::string description = DescriptionOf(raw);
    st.details = description;
    std::string name = NameOf(st.objectName, st.objectName.find('"') != std::string::npos);
    RunComment(script, st, raw,
               std::string("COMMENT ON ") + ObjectWord(st.kind) + " " + SqlName(script, name) + " IS " +
                   SqlStringLiteral(description, false, false));
}

// Handles columns and parameters, which need their owner's name as well. The text is eaten from
// the left: "DESCRIBE FIELD id TABLE orders 'Key'" loses its head up to TABLE, then orders is
// taken as the owner, and the literal is looked for in what remains. With objectName id, the
// result names ORDERS.ID.
void ExecDescribeField(TpFIBScript& script, TScriptStatement& st) {
    const std::string raw = Trim(script.GetStatementText(st, false));
    std::string text = script.GetStatementText(st, true);
    const RegExpr& head = CachedRegExpr(
        R"(^[\x01-\x20]*(?i)DESCRIBE[\x01-\x20]+(DOMAIN|TABLE|VIEW|PROCEDURE|TRIGGER|UDF|EXCEPTION|FIELD|COLUMN|PARAMETER)[\x01-\x20]+(("([^"]|"")*")|([\$0-9A-Z_]+))?[\x01-\x20]+(TABLE|VIEW|PROCEDURE))");
    RegMatch m = head.Find(text);
    if (m.found) text = Trim(text.substr(m.start + m.length));
    else script.ReportError(&st, "Incorrect DESCRIBE statement!", text);

    std::string owner;
    RegMatch o = CachedRegExpr(R"(("([^"]|"")*")|([\x01-\x20]*[\$0-9A-Za-z_]+[\x01-\x20]+))").Find(text);
    // An unquoted owner is matched together with the blanks around it, which NameOf trims; the
    // character at the match start tells whether it is quoted.
    if (o.found) {
        owner = NameOf(text.substr(o.start, o.length), text[o.start] == '"');
        text = Trim(text.substr(o.start + o.length));
    } else {
        script.ReportError(&st, "Incorrect DESCRIBE statement!", text);
    }
    std::string description = DescriptionOf(text);
    std::string name = NameOf(st.objectName, st.objectName.find('"') != std::string::npos);
    // Owner and name are formatted separately and joined by a dot, because quoting them together
    // would make one identifier of them.
    RunComment(script, st, raw,
               std::string("COMMENT ON ") + ObjectWord(st.kind) + " " + SqlName(script, owner) + "." +
                   SqlName(script, name) + " IS " + SqlStringLiteral(description, false, false));
}

}  // namespace

void RegisterDescribeStatements(HandlerRegistry& registry) {
    // Relies on the kinds from DescribeDomain to DescribeRole having consecutive values. A kind
    // added between them gets ExecDescribe and needs its own case in ObjectWord.
    for (std::uint8_t k = kind::DescribeDomain; k <= kind::DescribeRole; ++k) registry.Set(k, ExecDescribe);
    registry.Set(kind::DescribeField, ExecDescribeField);
    registry.Set(kind::DescribeParameter, ExecDescribeField);
}

}  // namespace tarnwick
