#pragma once
// The handlers of the statements a block runs itself: assignments and calls it can compute, IF,
// WHILE, the numeric FOR and FOREACH loops, BREAK, LEAVE, CONTINUE, TRY, RAISE, EXCEPTION, EXIT,
// SUSPEND and nested blocks. Each handler sets the block's next statement.
namespace tarnwick::block {

class TUVABlock;
struct TUVAProcStatement;

class ControlFlow {
public:
    // Runs the statement when it is one of the block's own; false for a statement that a server
    // has to run (the SQL part's).
    static bool Run(TUVABlock& block, TUVAProcStatement& statement);

private:
    // EXECUTE UVABLOCK name and CREATE UVABLOCK name inside a block (nested_block.cpp).
    static void NestedBlock(TUVABlock& block, TUVAProcStatement& statement);
};

}  // namespace tarnwick::block
