#pragma once
// The SQL part of the block language: statements that a server runs, on the block's current
// connection (the script's connection and transaction for a block of a script).
namespace tarnwick::block {

// Registers the SQL statements with the interpreter; called once when the library loads.
void RegisterBlockSql();

}  // namespace tarnwick::block
