#pragma once
// The script engine's EXECUTE UVABLOCK statement: the statement's text runs as a block on the
// script's connection and transaction; its errors become script errors, its progress the
// script's progress, and its SUSPEND rows go to the OUTPUT file.
namespace tarnwick::block {

// Registers the statement's handler with the script engine; called once when the library loads.
void RegisterBlockStatements();

}  // namespace tarnwick::block
