// The SQL statements of a block on its current connection: DML and the statements a server runs
// as they stand, SELECT ... INTO, FOR SELECT, EXECUTE PROCEDURE, EXECUTE STATEMENT, COMMIT,
// ROLLBACK, and the assignments and conditions only a server can compute. Block variables are
// bound as parameters; only a text the server cannot prepare with marks gets them as literals.
#include "tarnwick/block/sql/sql_statements.h"
#include "tarnwick/block/sql/literal_sql.h"

#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/bodies_data.h"
#include "tarnwick/block/data/connection_query.h"

#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/statement_eval.h"
#include "tarnwick/block/runtime/value_firebird.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/engine_database.h"

#include "fbapi/statement.h"

#include <map>
#include <vector>
#include <memory>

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

// Prepares the SQL in the transaction of the statement's connection and binds the statement's
// read variables to its "?" marks in order. When `vars` is given and preparing or binding fails,
// the values are written into the text as literals and that text runs instead.
std::unique_ptr<fbapi::Statement> Execute(TUVABlock& block, data::BlockConnection& c, const std::string& sql,
                                          const std::vector<Value>& values,
                                          const std::vector<const TVar*>* vars = nullptr) {
    if (!c.IsFirebird() || !c.Transaction())
        throw EUVABlockError("This statement runs on Firebird connections only", nullptr, sql);
    c.StartTransaction();
    ScriptTransaction& tr = *c.Transaction();
    block.LastStatementText = sql;
    std::unique_ptr<fbapi::Statement> q;
    try {
        q = std::make_unique<fbapi::Statement>(tr.Handle(), sql, false);
        const std::size_t params = q->params().size();
        for (std::size_t i = 0; i < params && i < values.size(); ++i) {
            if (values[i].isNull()) q->setNull(static_cast<int>(i));
            else q->set(static_cast<int>(i), ToFirebird(values[i]));
        }
    } catch (const std::exception&) {
        if (!vars || values.empty()) throw;
        q = std::make_unique<fbapi::Statement>(tr.Handle(), LiteralSql(sql, values, *vars), false);
    }
    q->execute(tr.Handle());
    return q;
}

// Prepares the SQL in the transaction of the statement's connection, binds the statement's read
// variables to its "?" marks in order, and executes it.
std::unique_ptr<fbapi::Statement> Prepared(TUVABlock& block, data::BlockConnection& c, const TUVAProcStatement& s,
                                           const std::string& sql) {
    std::vector<Value> values;
    for (const TVar* v : s.Inputs) values.push_back(block.Value(*v).value());
    // An INSERT whose values cannot be bound fails as it is.
    if (s.Kind == sk::Insert) return Execute(block, c, sql, values);
    const std::vector<const TVar*> vars(s.Inputs.begin(), s.Inputs.end());
    return Execute(block, c, sql, values, &vars);
}

// INSERT INTO T VALUES :A with one array variable: one marker per element, the text built anew
// on every run so that it follows the array's size.
std::unique_ptr<fbapi::Statement> InsertArray(TUVABlock& block, data::BlockConnection& c, const TUVAProcStatement& s) {
    if (s.Inputs.size() != 1 || !s.Inputs.front()) Fail(s, "INSERT ... VALUES needs one array variable");
    const VarValue& array = block.Value(*s.Inputs.front());
    std::string head = s.Text;
    const auto mark = head.rfind('?');
    if (mark == std::string::npos) Fail(s, "INSERT ... VALUES needs one array variable");
    head.erase(mark);
    std::string sql = "INSERT " + head + "(";
    std::vector<Value> values;
    for (std::size_t i = 0; i < array.elementLength(); ++i) {
        sql += i ? ", ?" : "?";
        values.push_back(array.getElementAt(static_cast<std::int64_t>(i)));
    }
    return Execute(block, c, sql + ")", values);
}

Value Column(const fbapi::Statement& q, int c) { return q.isNull(c) ? Value() : FromFirebird(q.value(c)); }

// The current row into the written variables: column i into variable i; one variable and
// several columns (or a whole row asked for) gives the variable every column as an element
// named after its column.
void FetchIntoVariables(TUVABlock& block, const TUVAProcStatement& s, const fbapi::Statement& q, bool wholeRow) {
    const auto& columns = q.columns();
    if (s.Targets.size() == 1 && (wholeRow || columns.size() > 1)) {
        VarValue& v = block.Value(*s.Targets.front());
        v.clearElements(false);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            v.setElementAt(static_cast<std::int64_t>(i), Column(q, static_cast<int>(i)));
            v.addElementKey(columns[i].alias.empty() ? columns[i].name : columns[i].alias, i);
        }
        v.Changed = true;
        return;
    }
    for (std::size_t i = 0; i < s.Targets.size() && i < columns.size(); ++i)
        if (s.Targets[i]) block.Value(*s.Targets[i]).assign(Column(q, static_cast<int>(i)));
}

// A statement on an ODBC connection through the connection's query: the read variables bound
// in order, the first row of a result into the written variables.
void RunOdbc(TUVABlock& block, data::BlockConnection& c, const TUVAProcStatement& s, const std::string& sql) {
    std::unique_ptr<data::ConnectionQuery> q = c.NewQuery();
    block.LastStatementText = sql;
    q->SetSql(sql);
    q->Prepare();
    for (int i = 0; i < q->ParamCount() && i < static_cast<int>(s.Inputs.size()); ++i)
        q->SetParamValue(i, block.Value(*s.Inputs[static_cast<std::size_t>(i)]).value());
    q->Open();
    c.LastRowsAffected = q->RowsAffected();
    block.SetRowCount(c.LastRowsAffected);
    if (s.Targets.empty() || q->FieldCount() == 0 || q->Eof()) return;
    for (std::size_t i = 0; i < s.Targets.size() && static_cast<int>(i) < q->FieldCount(); ++i)
        if (s.Targets[i]) block.Value(*s.Targets[i]).assign(q->FieldValue(static_cast<int>(i)));
}

class BlockSqlRunner final : public TUVABlockSqlRunner {
public:
    void Run(TUVABlock& block, TUVAProcStatement& s) override;
    bool Condition(TUVABlock& block, TUVAProcStatement& s) override {
        auto q = Prepared(block, Connection(block, s), s, "SELECT COUNT(*) FROM RDB$DATABASE WHERE (" + s.Text + ")");
        return q->fetch() && q->getInt64(0) > 0;
    }
    void Reset(TUVABlock&) override {
        cursors_.clear();
        data_.Clear();
    }

    // The block's connections, datasets and cursors; DEFAULT is made on first use over what the
    // block's caller lent for this run.
    data::BlockData& Data(TUVABlock& block) {
        if (!data_.FindDefault()) {
            TUVABlockConnection* lent = block.GetCurrentConnection();
            data_.CreateDefault(lent ? lent->Database : nullptr, lent ? lent->Transaction : nullptr);
        }
        return data_;
    }

private:
    // The named connection of the statement's prefix (INSERT INTO C2.T ...), else the current one.
    data::BlockConnection& Connection(TUVABlock& block, const TUVAProcStatement& s);
    void ForSelect(TUVABlock& block, TUVAProcStatement& s);
    void ConnectionStatement(TUVABlock& block, TUVAProcStatement& s);
    void Finish(data::BlockConnection& c, TUVABlock& block, const fbapi::Statement& q) {
        c.LastRowsAffected = q.rowsAffected();
        block.SetRowCount(c.LastRowsAffected);
    }

    data::BlockData data_;
    // The open cursors of FOR SELECT loops, by statement (freed before the connections).
    std::map<const TUVAProcStatement*, std::unique_ptr<fbapi::Statement>> cursors_;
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

void BlockSqlRunner::ForSelect(TUVABlock& block, TUVAProcStatement& s) {
    auto& cursor = cursors_[&s];
    if (!cursor || block.EnteredFromOutside(s)) cursor = Prepared(block, Connection(block, s), s, "SELECT " + s.Text);
    if (!cursor->fetch()) {
        cursors_.erase(&s);
        s.Outcome = false;
        block.GoOn(s);
        return;
    }
    s.Outcome = true;
    FetchIntoVariables(block, s, *cursor, false);
    block.CurrentStatement = s.Branch1 ? s.Branch1 : &s;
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
        default: Fail(s, std::string(StatementKindKeyword(s.Kind)) + " is not available inside blocks yet");
    }
}

void BlockSqlRunner::Run(TUVABlock& block, TUVAProcStatement& s) {
    switch (s.Kind) {
        case sk::Assignment: {
            auto q = Prepared(block, Connection(block, s), s, "SELECT " + s.Text + " FROM RDB$DATABASE");
            if (q->fetch() && !s.Targets.empty() && s.Targets.front())
                block.Value(*s.Targets.front()).assign(Column(*q, 0));
            break;
        }
        case sk::Insert: case sk::Update: case sk::Delete: case sk::UpdateOrInsert: case sk::Merge:
        case sk::With: case sk::SetGenerator: case sk::Savepoint: case sk::ReleaseSavepoint:
        case sk::PostEvent: {
            data::BlockConnection& c = Connection(block, s);
            if (!c.IsFirebird()) {
                RunOdbc(block, c, s, StatementSql(block, s));
                break;
            }
            auto q = s.Kind == sk::Insert && s.SecondName == "*" ? InsertArray(block, c, s)
                                                                : Prepared(block, c, s, StatementSql(block, s));
            Finish(c, block, *q);
            if (!s.Targets.empty() && !q->columns().empty() && q->fetch()) FetchIntoVariables(block, s, *q, false);
            break;
        }
        case sk::Select: {
            data::BlockConnection& c = Connection(block, s);
            if (!c.IsFirebird()) {
                RunOdbc(block, c, s, "SELECT " + s.Text);
                break;
            }
            auto q = Prepared(block, c, s, "SELECT " + s.Text);
            if (!s.DatasetName.empty()) {
                // AS DATASET name: every row into the block's dataset, which the variable names.
                data::BlockDataset& set = Data(block).GetOrCreateDataset(s.DatasetName);
                set.FillFrom(*q, c.Database()->ConnectionDialect());
                if (VarValue* v = block.FindValue(s.DatasetName)) v->assign(Value::int32(set.handle()));
            } else if (q->fetch()) {
                FetchIntoVariables(block, s, *q, s.Targets.size() == 1);
            }
            break;
        }
        case sk::ForSelect: ForSelect(block, s); return;
        case sk::ExecuteProcedure: {
            auto q = Prepared(block, Connection(block, s), s, "EXECUTE PROCEDURE " + s.Name + " " + s.Text);
            if (!s.Targets.empty() && !q->columns().empty() && q->fetch()) FetchIntoVariables(block, s, *q, false);
            break;
        }
        case sk::ExecuteStatement: {
            if (!s.IsLocallyEvaluated()) Fail(s, "EXECUTE STATEMENT needs a text the block computes");
            const Value text = EvaluateStatementCode(s, block.Eval());
            if (text.isNull()) Fail(s, "EXECUTE STATEMENT with a NULL text");
            data::BlockConnection& c = Connection(block, s);
            if (!c.IsFirebird()) {
                TUVAProcStatement none(s.Context);  // the text's own parameters are not bound
                RunOdbc(block, c, none, toText(text));
                break;
            }
            auto q = Execute(block, c, toText(text), {});  // the text's own parameters are not bound
            Finish(c, block, *q);
            if (!s.Targets.empty() && !q->columns().empty() && q->fetch())
                FetchIntoVariables(block, s, *q, s.Targets.size() == 1);
            break;
        }
        default: ConnectionStatement(block, s);
    }
    block.GoOn(s);
}

}  // namespace

void RegisterBlockSql() {
    data::RegisterDataBodies();
    data::RegisterBlockDataResolver([](TUVABlock* block) -> data::BlockData* {
        auto* runner = block ? dynamic_cast<BlockSqlRunner*>(&block->SqlRunner()) : nullptr;
        return runner ? &runner->Data(*block) : nullptr;
    });
    RegisterBlockSqlRunner([]() -> std::unique_ptr<TUVABlockSqlRunner> { return std::make_unique<BlockSqlRunner>(); });
}

}  // namespace tarnwick::block
