#pragma once
// OPEN, FETCH and CLOSE of a cursor the block declares (DECLARE C CURSOR FOR (SELECT ...)).
// OPEN prepares the cursor's SELECT on the current connection, gives each :NAME parameter the
// block variable of that name and opens it; FETCH ... INTO takes the next row into the variables
// (ROW_COUNT 1, or 0 at the end with the variables left as they are), FETCH ... AS DATASET the
// rows not yet fetched; CLOSE frees the query. OPEN of an open cursor starts it again with the
// variables' current values.
#include <cstdint>
#include <map>
#include <memory>

namespace tarnwick::block {

class TUVABlock;
struct TUVAProcStatement;
struct TSQLCursor;

namespace data {
class BlockConnection;
class BlockData;
class ConnectionQuery;
}  // namespace data

class DeclaredCursors {
public:
    void Open(TUVABlock& block, const TUVAProcStatement& s, data::BlockConnection& connection);
    void Fetch(TUVABlock& block, const TUVAProcStatement& s, data::BlockData& data);
    void Close(const TUVAProcStatement& s);
    // Every cursor closed (before another run, and before the connections go).
    void Clear() { open_.clear(); }

private:
    struct OpenCursor {
        std::int32_t connection = 0;  // by handle: the connection may be closed meanwhile
        bool fetched = false;         // the query's current row was taken already
        std::unique_ptr<data::ConnectionQuery> query;
    };
    OpenCursor& Find(const TUVAProcStatement& s, data::BlockData& data);

    std::map<const TSQLCursor*, OpenCursor> open_;
};

}  // namespace tarnwick::block
