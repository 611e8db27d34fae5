// The SQL statements of a block on its current connection, Firebird or ODBC alike: DML and the
// statements a server runs as they stand, SELECT ... INTO, FOR SELECT, EXECUTE PROCEDURE,
// EXECUTE STATEMENT, COMMIT, ROLLBACK, and the assignments and conditions only a server can
// compute. Block variables are bound as parameters; only a text the server cannot prepare with
// marks gets them as literals.
#include "tarnwick/block/sql/sql_statements.h"
#include "tarnwick/block/sql/declared_cursors.h"
#include "tarnwick/block/sql/literal_sql.h"
#include "tarnwick/block/sql/result_rows.h"

#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/bodies_data.h"
#include "tarnwick/block/data/connection_query.h"
#include "tarnwick/block/data/dataset_export.h"

#include "tarnwick/block/functions/services.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/statement_eval.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/text_routines.h"
#include "tarnwick/export/export_file.h"

#include <map>
#include <memory>
#include <vector>

namespace tarnwick::block {

namespace {

[[noreturn]] void Fail(const TUVAProcStatement& s, const std::string& message) {
    throw EUVABlockError(message, &s, s.Text);
}

// The option of CREATE CONNECTION, CREATE DATABASE and DROP DATABASE ("user=...").
std::string Option(const TUVAProcStatement& s, std::string_view key) {
    for (const std::string& p : s.Params)
        if (p.size() > key.size() && p[key.size()] == '=' && SameTextNoCase(std::string_view(p).substr(0, key.size()), key))
            return p.substr(key.size() + 1);
    return {};
}

int Number(const std::string& text) {
    try {
        return text.empty() ? 0 : toInt32(numberFromText(text));
    } catch (const BlockError&) {
        return 0;
    }
}

// The handle a connection statement's variable holds.
const Value& HandleOf(TUVABlock& block, const TUVAProcStatement& s) {
    if (s.Targets.empty() || !s.Targets.front()) Fail(s, "The statement names no connection");
    return block.Value(*s.Targets.front()).value();
}

// The statement's own text: its keyword and its SQL with "?" for every variable, or, for the
// kinds whose SQL the parser leaves empty, its source span.
std::string StatementSql(TUVABlock& block, const TUVAProcStatement& s) {
    if (!s.Text.empty() && s.Text.find_first_not_of(" \t\r\n") != std::string::npos)
        return std::string(StatementKindKeyword(s.Kind)) + " " + s.Text;
    if (s.StartPos <= 0 || s.EndPos <= s.StartPos) Fail(s, "The statement has no SQL text");
    std::string sql(CodePointSlice(block.Text(), static_cast<std::size_t>(s.StartPos - 1),
                                   static_cast<std::size_t>(s.EndPos - s.StartPos)));
    while (!sql.empty() && (sql.back() == ';' || sql.back() == ' ' || sql.back() == '\n' || sql.back() == '\r'))
        sql.pop_back();
    return sql;
}

// The values of the statement's read variables, in the order of its "?" marks.
struct InputValues {
    std::vector<Value> values;
    std::vector<const TVar*> vars;
};
InputValues InputsOf(TUVABlock& block, const TUVAProcStatement& s) {
    InputValues in;
    for (const TVar* v : s.Inputs) {
        in.values.push_back(block.Value(*v).value());
        in.vars.push_back(v);
    }
    return in;
}

// A query of the connection's own layer (Firebird or ODBC) with the values bound to its "?"
// marks in order. On Firebird each mark is cast to its value's own type and length first, so the
// server never takes a shorter type from the other operand (`S STARTING WITH 'ab'` with a longer S).
// With `literals` set, when preparing or binding fails, the values are written into the text as
// literals and that text runs instead. Executed; a select stands on its first row.
std::unique_ptr<data::ConnectionQuery> OpenQuery(TUVABlock& block, data::BlockConnection& c, const std::string& sql,
                                                 const std::vector<Value>& values,
                                                 const std::vector<const TVar*>& vars, bool literals) {
    std::unique_ptr<data::ConnectionQuery> q = c.NewQuery();
    q->SetParamCheck(false);  // the block's own marks are "?" already
    // Over a Firebird connection without a set the block's texts are UTF-8 (connection_charset.h).
    const std::string textSet = c.IsFirebird() && !c.Charset().HasSet() ? "UTF8" : "";
    const std::string typed = c.IsFirebird() && !values.empty() ? TypedMarksSql(sql, values, vars, textSet) : sql;
    block.LastStatementText = sql;
    try {
        q->SetSql(typed);
        q->Prepare();
        for (int i = 0; i < q->ParamCount() && i < static_cast<int>(values.size()); ++i)
            q->SetParamValue(i, values[static_cast<std::size_t>(i)]);
    } catch (const std::exception&) {
        if (!literals || values.empty()) throw;
        q->SetSql(LiteralSql(sql, values, vars, textSet));
        q->Prepare();
    }
    q->Open();
    return q;
}

// A statement the block wrote, its read variables bound; an INSERT whose values cannot be bound
// fails as it is, any other statement falls back to literals.
std::unique_ptr<data::ConnectionQuery> PreparedQuery(TUVABlock& block, data::BlockConnection& c,
                                                     const TUVAProcStatement& s, const std::string& sql) {
    const InputValues in = InputsOf(block, s);
    return OpenQuery(block, c, sql, in.values, in.vars, s.Kind != sk::Insert);
}

// INSERT INTO T VALUES :A with one array variable: one marker per element, the text built anew
// on every run so that it follows the array's size.
std::string InsertArraySql(TUVABlock& block, const TUVAProcStatement& s, std::vector<Value>& values) {
    if (s.Inputs.size() != 1 || !s.Inputs.front()) Fail(s, "INSERT ... VALUES needs one array variable");
    const VarValue& array = block.Value(*s.Inputs.front());
    std::string head = s.Text;
    const auto mark = head.rfind('?');
    if (mark == std::string::npos) Fail(s, "INSERT ... VALUES needs one array variable");
    head.erase(mark);
    std::string sql = "INSERT " + head + "(";
    for (std::size_t i = 0; i < array.elementLength(); ++i) {
        sql += i ? ", ?" : "?";
        values.push_back(array.getElementAt(static_cast<std::int64_t>(i)));
    }
    return sql + ")";
}

// The texts of EXECUTE STATEMENT and FOR EXECUTE STATEMENT have their :NAME parameters recognised
// when they begin with INSERT, UPDATE, DELETE or SELECT; other texts (an EXECUTE BLOCK with its
// own :variables) go to the server as they stand.
bool ChecksNamedParams(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] >= 1 && text[i] <= ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && ((text[j] >= 'A' && text[j] <= 'Z') || (text[j] >= 'a' && text[j] <= 'z'))) ++j;
    if (j == i || j >= text.size() || text[j] < 1 || text[j] > ' ') return false;
    const std::string_view word = text.substr(i, j - i);
    for (const char* k : {"INSERT", "UPDATE", "DELETE", "SELECT"})
        if (SameTextNoCase(word, k)) return true;
    return false;
}

// The parameters of a text the block did not write: with VALUES name, parameter i takes element
// i of that array; else each named parameter takes the block variable of its name, and one
// without such a variable stays unbound.
void BindTextParams(TUVABlock& block, const TUVAProcStatement& s, data::ConnectionQuery& q) {
    if (!s.SecondName.empty()) {
        const VarValue* array = block.FindValue(s.SecondName);
        if (!array) Fail(s, "Unknown variable " + s.SecondName);
        for (int i = 0; i < q.ParamCount(); ++i) q.SetParamValue(i, array->getElementAt(i));
        return;
    }
    for (int i = 0; i < q.ParamCount(); ++i) {
        const std::string name = q.ParamName(i);
        if (const VarValue* v = name.empty() ? nullptr : block.FindValue(name)) q.SetParamValue(i, v->value());
    }
}

// EXECUTE STATEMENT's input list, bound as Firebird binds it: positional values to the text's "?"
// marks in order, named values to its :NAME parameters; every parameter needs a value and every
// named value a parameter.
void BindInputList(const TUVAProcStatement& s, data::ConnectionQuery& q, const std::vector<Value>& values) {
    const std::vector<TStatementInput>& inputs = s.StatementInputs;
    if (inputs.front().Name.empty()) {
        if (q.ParamCount() != static_cast<int>(values.size())) Fail(s, "Input parameters mismatch");
        for (int i = 0; i < q.ParamCount(); ++i) q.SetParamValue(i, values[static_cast<std::size_t>(i)]);
        return;
    }
    std::vector<bool> used(inputs.size());
    for (int i = 0; i < q.ParamCount(); ++i) {
        const std::string name = q.ParamName(i);
        std::size_t j = 0;
        while (j < inputs.size() && inputs[j].Name != name) ++j;
        if (j == inputs.size()) Fail(s, "Input parameter '" + name + "' have no value set");
        used[j] = true;
        q.SetParamValue(i, values[j]);
    }
    for (std::size_t j = 0; j < inputs.size(); ++j)
        if (!used[j]) Fail(s, "Input parameter '" + inputs[j].Name + "' is not used in SQL query text");
}

// The block's source from `from` to `to` with " ? " for each read variable inside, whose values
// are appended to `in`.
std::string SpanSql(TUVABlock& block, const TUVAProcStatement& s, int from, int to, InputValues& in) {
    std::string sql;
    int p = from;
    for (std::size_t i = 0; i < s.InputSpans.size() && i < s.Inputs.size(); ++i) {
        const int start = s.SourceStart + s.InputSpans[i].first, end = s.SourceStart + s.InputSpans[i].second;
        if (start < p || end > to) continue;
        sql += CodePointSlice(block.Text(), static_cast<std::size_t>(p - 1), static_cast<std::size_t>(start - p));
        sql += " ? ";
        in.values.push_back(block.Value(*s.Inputs[i]).value());
        in.vars.push_back(s.Inputs[i]);
        p = end;
    }
    return sql + std::string(CodePointSlice(block.Text(), static_cast<std::size_t>(p - 1), static_cast<std::size_t>(to - p)));
}

class BlockSqlRunner final : public TUVABlockSqlRunner {
public:
    void Run(TUVABlock& block, TUVAProcStatement& s) override;
    bool Condition(TUVABlock& block, TUVAProcStatement& s) override {
        const Value v = ServerValue(block, s, "SELECT COUNT(*) FROM RDB$DATABASE WHERE (" + s.Text + ")");
        return !v.isNull() && toInt64(v) > 0;
    }
    void Reset(TUVABlock&) override {
        cursors_.Clear();
        own_.clear();
        data_.Clear();
    }

    // The block's connections, datasets and cursors; DEFAULT is made on first use over what the
    // block's caller lent for this run.
    data::BlockData& Data(TUVABlock& block) {
        if (!data_.FindDefault()) {
            TUVABlockConnection* lent = block.GetCurrentConnection();
            data_.CreateDefault(lent ? lent->Database : nullptr, lent ? lent->Transaction : nullptr);
        }
        data_.Handles().setParent(block.Parent ? &data::DataOf(block.Parent).Handles() : nullptr);
        return data_;
    }

private:
    // The query a statement keeps between runs: the cursor of a FOR loop, the prepared text of
    // EXECUTE STATEMENT.
    struct OwnQuery {
        std::int32_t connection = 0;  // by handle: the connection may be closed meanwhile
        std::string text;
        std::unique_ptr<data::ConnectionQuery> query;
    };

    // The named connection of the statement's prefix (INSERT INTO C2.T ...), else the current one.
    data::BlockConnection& Connection(TUVABlock& block, const TUVAProcStatement& s);
    // The first column of the first row of a statement the block wrote, on the current connection.
    Value ServerValue(TUVABlock& block, const TUVAProcStatement& s, const std::string& sql);
    // The text EXECUTE STATEMENT and FOR EXECUTE STATEMENT run, and the values of its input list:
    // computed by the block or by the server.
    struct StatementText {
        std::string text;
        std::vector<Value> inputs;
    };
    StatementText ComputedText(TUVABlock& block, TUVAProcStatement& s);
    // Binds the text's parameters: from the input list, the VALUES array or the block's variables.
    void BindText(TUVABlock& block, const TUVAProcStatement& s, data::ConnectionQuery& q, const StatementText& st);
    // A new query of the computed text on the connection, its parameters bound.
    std::unique_ptr<data::ConnectionQuery> TextQuery(TUVABlock& block, data::BlockConnection& c,
                                                     const TUVAProcStatement& s, const StatementText& st);
    void ExecuteStatement(TUVABlock& block, TUVAProcStatement& s);
    void ForLoop(TUVABlock& block, TUVAProcStatement& s);
    void IntoDataset(TUVABlock& block, const TUVAProcStatement& s, data::ConnectionQuery& q);
    void ConnectionStatement(TUVABlock& block, TUVAProcStatement& s);
    void SelectExport(TUVABlock& block, TUVAProcStatement& s);
    static void CountRows(data::BlockConnection& c, TUVABlock& block, const data::ConnectionQuery& q) {
        c.LastRowsAffected = q.RowsAffected();
        block.SetRowCount(c.LastRowsAffected);
    }

    data::BlockData data_;
    // Freed before the connections they read from.
    std::map<const TUVAProcStatement*, OwnQuery> own_;
    DeclaredCursors cursors_;
};

data::BlockConnection& BlockSqlRunner::Connection(TUVABlock& block, const TUVAProcStatement& s) {
    data::BlockData& d = Data(block);
    data::BlockConnection* c = s.Alias.empty() ? d.Current() : d.FindByName(s.Alias);
    const std::string name = s.Alias.empty() ? std::string() : data::NormalizeConnectionName(s.Alias);
    if (!c) Fail(s, name.empty() ? std::string("There is no active connection.") : "There is no connection with name " + name);
    if (!c->IsActive() || (c->IsFirebird() && !c->Transaction()))
        Fail(s, name.empty() ? std::string("There is no active connection.") : "Connection " + name + " is not active!");
    return *c;
}

Value BlockSqlRunner::ServerValue(TUVABlock& block, const TUVAProcStatement& s, const std::string& sql) {
    auto q = PreparedQuery(block, Connection(block, s), s, sql);
    return q->Eof() || q->FieldCount() == 0 ? Value() : q->FieldValue(0);
}

BlockSqlRunner::StatementText BlockSqlRunner::ComputedText(TUVABlock& block, TUVAProcStatement& s) {
    std::vector<Value> values;
    if (s.IsLocallyEvaluated()) {
        values.push_back(EvaluateStatementCode(s, block.Eval()));
        for (const TStatementInput& input : s.StatementInputs) values.push_back(EvaluateStatementCode(s, block.Eval(), &input.Code));
    } else if (s.StatementInputs.empty() || s.ValueEnd <= s.SourceStart) {
        values.push_back(ServerValue(block, s, "SELECT " + s.Text + " FROM RDB$DATABASE"));
    } else {
        // The text's value and every input value in one row computed by the server.
        InputValues in;
        std::string sql = "SELECT " + SpanSql(block, s, s.SourceStart, s.ValueEnd, in);
        for (const TStatementInput& input : s.StatementInputs)
            sql += ", " + SpanSql(block, s, input.SourceStart, input.SourceEnd, in);
        auto q = OpenQuery(block, Connection(block, s), sql + " FROM RDB$DATABASE", in.values, in.vars, true);
        for (int i = 0; i < q->FieldCount(); ++i) values.push_back(q->Eof() ? Value() : q->FieldValue(i));
    }
    if (values.empty() || values.front().isNull())
        Fail(s, std::string(StatementKindKeyword(s.Kind)) + " with a NULL text");
    StatementText st{toText(values.front()), {}};
    st.inputs.assign(values.begin() + 1, values.end());
    return st;
}

void BlockSqlRunner::BindText(TUVABlock& block, const TUVAProcStatement& s, data::ConnectionQuery& q,
                              const StatementText& st) {
    block.LastStatementText = st.text;
    if (s.StatementInputs.empty()) BindTextParams(block, s, q);
    else BindInputList(s, q, st.inputs);
}

std::unique_ptr<data::ConnectionQuery> BlockSqlRunner::TextQuery(TUVABlock& block, data::BlockConnection& c,
                                                                 const TUVAProcStatement& s, const StatementText& st) {
    std::unique_ptr<data::ConnectionQuery> q = c.NewQuery();
    // Named input values need the text's :NAME parameters, whatever the statement.
    const bool named = !s.StatementInputs.empty() && !s.StatementInputs.front().Name.empty();
    q->SetParamCheck(named || (s.StatementInputs.empty() && ChecksNamedParams(st.text)));
    q->SetSql(st.text);
    block.LastStatementText = st.text;
    q->Prepare();
    BindText(block, s, *q, st);
    return q;
}

void BlockSqlRunner::IntoDataset(TUVABlock& block, const TUVAProcStatement& s, data::ConnectionQuery& q) {
    data::BlockDataset& set = Data(block).GetOrCreateDataset(s.DatasetName);
    set.FillFrom(q, true);
    if (VarValue* v = block.FindValue(s.DatasetName)) v->assign(Value::int32(set.handle()));
}

void BlockSqlRunner::ExecuteStatement(TUVABlock& block, TUVAProcStatement& s) {
    data::BlockConnection& c = Connection(block, s);
    const StatementText st = ComputedText(block, s);
    const std::string& text = st.text;
    if (!s.DatasetName.empty()) {
        auto q = TextQuery(block, c, s, st);
        q->Open();
        IntoDataset(block, s, *q);
        return;
    }
    // The statement keeps its query, prepared once while its text and connection stay the same.
    OwnQuery& own = own_[&s];
    if (!own.query || own.connection != c.handle() || own.text != Trim(text)) {
        own.query.reset();
        own.query = TextQuery(block, c, s, st);
        own.connection = c.handle();
        own.text = Trim(text);
    } else {
        BindText(block, s, *own.query, st);
    }
    data::ConnectionQuery& q = *own.query;
    q.Open();
    CountRows(c, block, q);
    if (s.Targets.empty() || q.FieldCount() == 0) return;
    if (s.Targets.size() == 1 && s.Targets.front()) {
        // One variable takes the whole row, also of a single column; no row leaves it NULL.
        const ResultRow row = q.Eof() ? ResultRow() : RowOf(q);
        RowIntoVariable(block.Value(*s.Targets.front()), q.Eof() ? nullptr : &row);
    } else if (!q.Eof()) {
        FetchIntoVariables(block, s, RowOf(q), false);
    }
}

void BlockSqlRunner::ForLoop(TUVABlock& block, TUVAProcStatement& s) {
    auto it = own_.find(&s);
    // Entered anew, or its connection closed meanwhile: the loop starts a new query.
    if (it != own_.end() && (block.EnteredFromOutside(s) ||
                             !data_.Handles().find<data::BlockConnection>(Value::int32(it->second.connection)))) {
        own_.erase(it);
        it = own_.end();
    }
    if (it == own_.end()) {
        data::BlockConnection& c = Connection(block, s);
        OwnQuery own;
        own.connection = c.handle();
        if (s.Kind == sk::ForSelect) {
            // FOR WITH ... SELECT keeps its WITH.
            const char* keyword = s.SecondName == "WITH_STMT" ? "WITH " : "SELECT ";
            own.query = PreparedQuery(block, c, s, keyword + s.Text);
        } else {
            own.query = TextQuery(block, c, s, ComputedText(block, s));
            own.query->Open();
        }
        it = own_.emplace(&s, std::move(own)).first;
    } else {
        it->second.query->Next();
    }
    data::ConnectionQuery& q = *it->second.query;
    if (q.Eof()) {
        own_.erase(it);
        s.Outcome = false;
        block.GoOn(s);
        return;
    }
    s.Outcome = true;
    FetchIntoVariables(block, s, RowOf(q), false);
    block.CurrentStatement = s.Branch1 ? s.Branch1 : &s;
}
// SELECT ... EXPORT AS type INTO file OPTIONS options: the query's rows go to the file as they
// are fetched, forward only.
void BlockSqlRunner::SelectExport(TUVABlock& block, TUVAProcStatement& s) {
    const std::string type = AsciiUpper(Trim(s.DatasetName));
    if (!exporting::IsExportType(type)) Fail(s, "Unknown export type: " + type);
    const Value file = EvaluateStatementCode(s, block.Eval());
    const Value options = EvaluateStatementCode(s, block.Eval(), &s.ValueCode);
    auto q = PreparedQuery(block, Connection(block, s), s, "SELECT " + s.Text);
    data::ExportQueryToFile(*q, file.isNull() ? std::string() : toText(file), type,
                            options.isNull() ? std::string() : toText(options));
}

void BlockSqlRunner::ConnectionStatement(TUVABlock& block, TUVAProcStatement& s) {
    data::BlockData& d = Data(block);
    switch (s.Kind) {
        case sk::CreateConnection: {
            data::NamedConnectionParams p;
            p.name = Option(s, "alias");
            p.dbName = Option(s, "dbname");
            p.dialect = Number(Option(s, "dialect"));
            p.clientLib = Option(s, "clientlib");
            p.lcCtype = Option(s, "lc_ctype");
            p.password = Option(s, "password");
            p.user = Option(s, "user");
            const std::int32_t handle = d.AddNamed(p);
            if (!s.Targets.empty() && s.Targets.front()) block.Value(*s.Targets.front()).assign(Value::int32(handle));
            break;
        }
        case sk::Use:
            if (!s.Params.empty() && SameTextNoCase(s.Params.front(), "DEFAULT")) d.SetCurrent(*d.FindDefault());
            else d.SetCurrent(d.ConnectionOf(HandleOf(block, s)));
            break;
        case sk::CloseConnection:
            if (d.CloseAndRemove(HandleOf(block, s)) == 0) block.Value(*s.Targets.front()).assign(Value());
            break;
        case sk::Commit:
        case sk::Rollback:
            if (data::BlockConnection* c = d.Current(); c && c->IsFirebird()) {
                if (s.Kind == sk::Commit) c->Commit();
                else c->Rollback();
            }
            break;
        case sk::CreateDatabase:
        case sk::DropDatabase: {
            data::DatabaseFileParams p;
            p.dbName = Option(s, "dbname");
            p.clientLib = Option(s, "clientlib");
            p.user = Option(s, "user");
            p.password = Option(s, "password");
            p.pageSize = Number(Option(s, "page_size"));
            p.lcCtype = Option(s, "lc_ctype");
            p.dialect = Number(Option(s, "dialect"));
            if (s.Kind == sk::CreateDatabase) data::CreateBlockDatabase(p);
            else data::DropBlockDatabase(p);
            break;
        }
        case sk::CloseDataset: d.RemoveDataset(s.DatasetName); break;
        case sk::SelectExport: SelectExport(block, s); break;
        default: Fail(s, std::string(StatementKindKeyword(s.Kind)) + " is not available inside blocks");
    }
}

void BlockSqlRunner::Run(TUVABlock& block, TUVAProcStatement& s) {
    switch (s.Kind) {
        case sk::Assignment: {
            const Value v = ServerValue(block, s, "SELECT " + s.Text + " FROM RDB$DATABASE");
            if (!s.Targets.empty() && s.Targets.front()) block.Value(*s.Targets.front()).assign(v);
            break;
        }
        case sk::Insert: case sk::Update: case sk::Delete: case sk::UpdateOrInsert: case sk::Merge:
        case sk::With: case sk::SetGenerator: case sk::Savepoint: case sk::ReleaseSavepoint: {
            if ((s.Kind == sk::Insert || s.Kind == sk::Update || s.Kind == sk::Delete) && !s.Alias.empty() &&
                !Data(block).FindByName(s.Alias)) {
                // A connection the block does not have: reported, and the statement is skipped (it
                // must not run on another connection); the run goes on with the next statement.
                block.ReportAndSkip(
                    EUVABlockError("There is no connection with name " + data::NormalizeConnectionName(s.Alias), &s, s.Text),
                    s);
                return;
            }
            data::BlockConnection& c = Connection(block, s);
            std::unique_ptr<data::ConnectionQuery> q;
            if (s.Kind == sk::Insert && s.SecondName == "*") {
                std::vector<Value> values;
                const std::string sql = InsertArraySql(block, s, values);
                q = OpenQuery(block, c, sql, values, {}, false);
            } else {
                q = PreparedQuery(block, c, s, StatementSql(block, s));
            }
            CountRows(c, block, *q);
            // RETURNING ... INTO or AS DATASET
            if (!s.DatasetName.empty()) IntoDataset(block, s, *q);
            else if (!s.Targets.empty() && q->FieldCount() > 0 && !q->Eof()) FetchIntoVariables(block, s, RowOf(*q), false);
            break;
        }
        case sk::Select: {
            auto q = PreparedQuery(block, Connection(block, s), s, "SELECT " + s.Text);
            if (!s.DatasetName.empty()) IntoDataset(block, s, *q);
            else if (q->FieldCount() > 0 && !q->Eof()) FetchIntoVariables(block, s, RowOf(*q), s.Targets.size() == 1);
            break;
        }
        case sk::ForSelect:
        case sk::ForExecuteStatement: ForLoop(block, s); return;
        case sk::ExecuteProcedure: {
            auto q = PreparedQuery(block, Connection(block, s), s, "EXECUTE PROCEDURE " + s.Name + " " + s.Text);
            if (!s.Targets.empty() && q->FieldCount() > 0 && !q->Eof()) FetchIntoVariables(block, s, RowOf(*q), false);
            break;
        }
        case sk::ExecuteStatement: ExecuteStatement(block, s); break;
        case sk::Open: cursors_.Open(block, s, Connection(block, s)); break;
        case sk::Fetch: cursors_.Fetch(block, s, Data(block)); break;
        case sk::Close: cursors_.Close(s); break;
        default: ConnectionStatement(block, s);
    }
    block.GoOn(s);
}

}  // namespace

void RegisterBlockSql() {
    data::RegisterDataBodies();
    RegisterServiceBodies();
    data::RegisterBlockDataResolver([](TUVABlock* block) -> data::BlockData* {
        auto* runner = block ? dynamic_cast<BlockSqlRunner*>(&block->SqlRunner()) : nullptr;
        return runner ? &runner->Data(*block) : nullptr;
    });
    RegisterBlockSqlRunner([]() -> std::unique_ptr<TUVABlockSqlRunner> { return std::make_unique<BlockSqlRunner>(); });
}

}  // namespace tarnwick::block
