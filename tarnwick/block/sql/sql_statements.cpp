// The SQL statements of a block on its current connection: DML and the statements a server runs
// as they stand, SELECT ... INTO, FOR SELECT, EXECUTE PROCEDURE, EXECUTE STATEMENT, COMMIT,
// ROLLBACK, and the assignments and conditions only a server can compute. Block variables are
// bound as parameters, so values never become SQL text.
#include "tarnwick/block/sql/sql_statements.h"

#include "tarnwick/block/sql/connections.h"

#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/statement_eval.h"
#include "tarnwick/block/runtime/value_firebird.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/engine_database.h"

#include "fbapi/statement.h"

#include <map>
#include <memory>

namespace tarnwick::block {

namespace {

[[noreturn]] void Fail(const TUVAProcStatement& s, const std::string& message) {
    throw EUVABlockError(message, &s, s.Text);
}

ScriptTransaction& ActiveTransaction(TUVABlock& block, const TUVAProcStatement& s) {
    TUVABlockConnection& c = StatementConnection(block, s);
    c.Transaction->Start();
    return *c.Transaction;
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

// Prepares the SQL in the block's current transaction and binds the statement's read variables
// to its "?" marks in order.
std::unique_ptr<fbapi::Statement> Prepared(TUVABlock& block, const TUVAProcStatement& s, const std::string& sql) {
    ScriptTransaction& tr = ActiveTransaction(block, s);
    block.LastStatementText = sql;
    auto q = std::make_unique<fbapi::Statement>(tr.Handle(), sql, false);
    const std::size_t params = q->params().size();
    for (std::size_t i = 0; i < params && i < s.Inputs.size(); ++i) {
        const Value& v = block.Value(*s.Inputs[i]).value();
        if (v.isNull()) q->setNull(static_cast<int>(i));
        else q->set(static_cast<int>(i), ToFirebird(v));
    }
    q->execute(tr.Handle());
    return q;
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

class BlockSqlRunner final : public TUVABlockSqlRunner {
public:
    void Run(TUVABlock& block, TUVAProcStatement& s) override;
    bool Condition(TUVABlock& block, TUVAProcStatement& s) override {
        auto q = Prepared(block, s, "SELECT COUNT(*) FROM RDB$DATABASE WHERE (" + s.Text + ")");
        return q->fetch() && q->getInt64(0) > 0;
    }
    void Reset(TUVABlock&) override {
        cursors_.clear();
        nextHandle_ = 1;
    }

private:
    void ForSelect(TUVABlock& block, TUVAProcStatement& s);
    // The open cursors of FOR SELECT loops, by statement.
    std::map<const TUVAProcStatement*, std::unique_ptr<fbapi::Statement>> cursors_;
    int nextHandle_ = 1;
};

void BlockSqlRunner::ForSelect(TUVABlock& block, TUVAProcStatement& s) {
    auto& cursor = cursors_[&s];
    if (!cursor || block.EnteredFromOutside(s)) cursor = Prepared(block, s, "SELECT " + s.Text);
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

void BlockSqlRunner::Run(TUVABlock& block, TUVAProcStatement& s) {
    switch (s.Kind) {
        case sk::Assignment: {
            auto q = Prepared(block, s, "SELECT " + s.Text + " FROM RDB$DATABASE");
            if (q->fetch() && !s.Targets.empty() && s.Targets.front())
                block.Value(*s.Targets.front()).assign(Column(*q, 0));
            break;
        }
        case sk::Insert: case sk::Update: case sk::Delete: case sk::UpdateOrInsert: case sk::Merge:
        case sk::With: case sk::SetGenerator: case sk::Savepoint: case sk::ReleaseSavepoint:
        case sk::PostEvent: {
            auto q = Prepared(block, s, StatementSql(block, s));
            block.SetRowCount(q->rowsAffected());
            if (!s.Targets.empty() && !q->columns().empty() && q->fetch()) FetchIntoVariables(block, s, *q, false);
            break;
        }
        case sk::Select: {
            auto q = Prepared(block, s, "SELECT " + s.Text);
            if (q->fetch()) FetchIntoVariables(block, s, *q, s.Targets.size() == 1);
            break;
        }
        case sk::ForSelect: ForSelect(block, s); return;
        case sk::ExecuteProcedure: {
            auto q = Prepared(block, s, "EXECUTE PROCEDURE " + s.Name + " " + s.Text);
            if (!s.Targets.empty() && !q->columns().empty() && q->fetch()) FetchIntoVariables(block, s, *q, false);
            break;
        }
        case sk::ExecuteStatement: {
            if (!s.IsLocallyEvaluated()) Fail(s, "EXECUTE STATEMENT needs a text the block computes");
            const Value text = EvaluateStatementCode(s, block.Eval());
            if (text.isNull()) Fail(s, "EXECUTE STATEMENT with a NULL text");
            TUVAProcStatement none(s.Context);  // the text's own parameters are not bound
            auto q = Prepared(block, none, toText(text));
            block.SetRowCount(q->rowsAffected());
            if (!s.Targets.empty() && !q->columns().empty() && q->fetch())
                FetchIntoVariables(block, s, *q, s.Targets.size() == 1);
            break;
        }
        case sk::Commit:
        case sk::Rollback: {
            // Without an active transaction there is nothing to end.
            TUVABlockConnection* c = block.CurrentConnection();
            if (c && c->Transaction && c->Transaction->Active()) {
                if (s.Kind == sk::Commit) c->Transaction->Commit();
                else c->Transaction->Rollback();
            }
            break;
        }
        case sk::CloseDataset: break;  // no datasets yet: a name that is not there is ignored
        default:
            if (RunConnectionStatement(block, s, nextHandle_)) break;
            Fail(s, std::string(StatementKindKeyword(s.Kind)) + " is not available inside blocks yet");
    }
    block.GoOn(s);
}

std::unique_ptr<TUVABlockSqlRunner> MakeRunner() { return std::make_unique<BlockSqlRunner>(); }

}  // namespace

void RegisterBlockSql() { RegisterBlockSqlRunner(MakeRunner); }

}  // namespace tarnwick::block
