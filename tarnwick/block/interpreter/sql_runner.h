#pragma once
// The seam between the interpreter and the SQL part of the block language. The interpreter runs
// control flow and everything the block computes itself; every statement that a server has to
// run (DML, SELECT INTO, FOR SELECT, EXECUTE PROCEDURE and STATEMENT, the connection and
// database statements, MERGE, UPDATE OR INSERT, WITH, SET GENERATOR, SAVEPOINT, RELEASE,
// OPEN, FETCH and CLOSE of a declared cursor, and assignments and conditions that
// only a server can compute) goes through the runner that the SQL part registers. Each block gets
// a runner of its own.
#include <memory>

namespace tarnwick::block {

class TUVABlock;
struct TUVAProcStatement;

class TUVABlockSqlRunner {
public:
    virtual ~TUVABlockSqlRunner() = default;
    // Runs the statement and, as every handler does, sets the block's next statement (usually
    // block.GoOn(statement)). Errors are raised; the block's run loop handles them.
    virtual void Run(TUVABlock& block, TUVAProcStatement& statement) = 0;
    // Whether the condition of an IF or WHILE that the block cannot compute itself holds.
    virtual bool Condition(TUVABlock& block, TUVAProcStatement& statement) = 0;
    // Before another run and when the block is unprepared: frees the cursors, datasets and
    // named connections of the last run.
    virtual void Reset(TUVABlock& block) = 0;
};

using SqlRunnerFactory = std::unique_ptr<TUVABlockSqlRunner> (*)();

// Called once by the SQL part when the library loads; blocks created later use it.
void RegisterBlockSqlRunner(SqlRunnerFactory factory);
SqlRunnerFactory FindBlockSqlRunner();

}  // namespace tarnwick::block
