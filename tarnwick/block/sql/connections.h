#pragma once
// The block's own connections: CREATE CONNECTION, USE, CLOSE CONNECTION, CREATE DATABASE and DROP
// DATABASE, and the connection a statement runs on. A connection handle is a positive integer
// that identifies one connection of the block; an unknown or closed handle is an error.
namespace tarnwick::block {

class TUVABlock;
class TUVABlockConnection;
struct TUVAProcStatement;

// Runs a connection statement; false for any other kind. New connections take nextHandle.
bool RunConnectionStatement(TUVABlock& block, TUVAProcStatement& statement, int& nextHandle);

// The connection that names the statement's connection prefix (INSERT INTO C2.T ...), else the
// current one; raises when there is none or it is not connected.
TUVABlockConnection& StatementConnection(TUVABlock& block, const TUVAProcStatement& statement);

}  // namespace tarnwick::block
