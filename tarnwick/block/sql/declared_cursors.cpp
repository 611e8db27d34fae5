/*
 * Keeps one running query per declared cursor, in a map keyed by the address of the cursor's
 * declaration, so statements naming the same declaration share it. Open builds the entry, Fetch
 * reads from it through Find, and Close erases it. Rows leave through FetchIntoVariables or a
 * dataset, and Fetch reports the outcome as the block's row count.
 */
#include "tarnwick/block/sql/declared_cursors.h"

#include "tarnwick/block/cursor.h"
#include "tarnwick/block/data/block_connection.h"
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/connection_query.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/sql/result_rows.h"

namespace tarnwick::block {

namespace {

[[noreturn]] void Fail(const TUVAProcStatement& s, const std::string& message) {
    throw EUVABlockError(message, &s, s.Text);
}

const TSQLCursor& CursorOf(const TUVAProcStatement& s) {
    if (!s.Cursor) Fail(s, "Unknown cursor: " + s.Name);
    return *s.Cursor;
}

}  // namespace

void DeclaredCursors::Open(TUVABlock& block, const TUVAProcStatement& s, data::BlockConnection& connection) {
    const TSQLCursor& cursor = CursorOf(s);
    if (cursor.SelectText.empty()) Fail(s, "Cursor " + cursor.Name + " has no SELECT");
    open_.erase(&cursor);  // opened again: starts anew with the variables' current values
    OpenCursor c;
    c.connection = connection.handle();
    c.query = connection.NewQuery();
    c.query->SetParamCheck(true);
    c.query->SetSql(cursor.SelectText);
    block.LastStatementText = cursor.SelectText;
    c.query->Prepare();  // starts the transaction when it is not active
    for (int i = 0; i < c.query->ParamCount(); ++i) {
        const std::string name = c.query->ParamName(i);
        // A parameter with no name, or with no block variable of that name, is left unset.
        if (const VarValue* v = name.empty() ? nullptr : block.FindValue(name)) c.query->SetParamValue(i, v->value());
    }
    c.query->Open();
    // Stored only after the query has opened, so a failure in preparing, binding or opening leaves
    // the cursor closed, even if it was open before.
    open_.emplace(&cursor, std::move(c));
}

DeclaredCursors::OpenCursor& DeclaredCursors::Find(const TUVAProcStatement& s, data::BlockData& data) {
    const TSQLCursor& cursor = CursorOf(s);
    auto it = open_.find(&cursor);
    if (it != open_.end() && !data.Handles().find<data::BlockConnection>(Value::int32(it->second.connection))) {
        open_.erase(it);  // its connection was closed: so is the cursor
        it = open_.end();
    }
    if (it == open_.end()) Fail(s, "Cursor " + cursor.Name + " is not open");
    return it->second;
}

void DeclaredCursors::Fetch(TUVABlock& block, const TUVAProcStatement& s, data::BlockData& data) {
    OpenCursor& c = Find(s, data);
    data::ConnectionQuery& q = *c.query;
    // An opened query already stands on its first row, so the first FETCH must not move. With rows
    // A and B, the first takes A, the second moves to B, and the third reaches the end and sets
    // the count to 0.
    if (c.fetched && !q.Eof()) q.Next();
    c.fetched = true;
    if (!s.DatasetName.empty()) {
        data::BlockDataset& set = data.GetOrCreateDataset(s.DatasetName);
        set.FillFrom(q, true);
        if (VarValue* v = block.FindValue(s.DatasetName)) v->assign(Value::int32(set.handle()));
        block.SetRowCount(set.Table.recordCount());
        return;
    }
    if (q.Eof()) {
        block.SetRowCount(0);
        return;
    }
    FetchIntoVariables(block, s, RowOf(q), false);
    block.SetRowCount(1);
}

void DeclaredCursors::Close(const TUVAProcStatement& s) {
    const TSQLCursor& cursor = CursorOf(s);
    // Skips the connection check in Find, so closing still succeeds after the connection has gone,
    // unless a Fetch has already dropped the entry.
    if (open_.erase(&cursor) == 0) Fail(s, "Cursor " + cursor.Name + " is not open");
}

}  // namespace tarnwick::block
