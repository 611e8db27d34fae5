// uvac_cr_: cursors by handle over a SELECT on one of the block's connections.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/bodies_data.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

namespace tarnwick::block::data {

namespace {

// CursorOf raises for a wrong handle and for a cursor without a query, so the bodies below
// dereference Query without a test.
BlockCursor& cursorOf(CallContext& c) { return DataOf(c.block).CursorOf(c.arg(0)); }

void uvac_cr_OpenCursor(CallContext& c) {
    c.result = Value();
    c.result = Value::int32(DataOf(c.block).OpenCursor(c.arg(0), toText(c.arg(1))));
}

void uvac_cr_Next(CallContext& c) {
    c.result = Value();
    BlockCursor& cursor = cursorOf(c);
    cursor.Query->Next();
    c.result = Value::int32(cursor.Query->RecordCount());
}

void uvac_cr_Eof(CallContext& c) {
    c.result = Value();
    c.result = Value::boolean(cursorOf(c).Query->Eof());
}

void uvac_cr_FieldCount(CallContext& c) {
    c.result = Value();
    c.result = Value::int32(cursorOf(c).Query->FieldCount());
}

void uvac_cr_FieldName(CallContext& c) {
    c.result = Value();
    ConnectionQuery& q = *cursorOf(c).Query;
    const std::int64_t i = toInt64(c.arg(1));
    // Compared as 64 bits before the cast: 4294967296 is out of range here, but cut to int first
    // it would become 0 and name the first field. Out of range gives NULL, not an error.
    if (i >= 0 && i < q.FieldCount()) c.result = Value::text(q.FieldName(static_cast<int>(i)));
}

void uvac_cr_FieldValue(CallContext& c) {
    c.result = Value();
    ConnectionQuery& q = *cursorOf(c).Query;
    // The type of the key decides, not its content: the text '1' is looked up as a field name, the
    // number 1 as an index.
    c.result = c.arg(1).type() == ValueType::Text ? q.FieldValueByName(c.arg(1).asText())
                                                   : q.FieldValue(toInt32(c.arg(1)));
}

void uvac_cr_Fetch(CallContext& c) {
    c.result = Value::int32(0);
    ConnectionQuery& q = *cursorOf(c).Query;
    VarValue& values = c.requireVar(1, "uvac_cr_Fetch");
    const std::int64_t fields = q.FieldCount();
    const std::int64_t first = c.arg(2).isNull() ? 0 : std::max<std::int64_t>(0, toInt64(c.arg(2)));
    const std::int64_t count =
        c.arg(3).isNull() || toInt64(c.arg(3)) < 0 ? fields : toInt64(c.arg(3));
    // Clips the range to the last field. With 5 fields, first 3 and count 4, last is min(6, 4) =
    // 4, so fields 3 and 4 become elements 0 and 1 and the result is 2. With count 0, last falls
    // below first and nothing is copied.
    const std::int64_t last = std::min(first + count - 1, fields - 1);
    values.clearElements();
    std::int32_t n = 0;
    for (std::int64_t i = first; i <= last; ++i, ++n) {
        values.setElementAt(n, q.FieldValue(static_cast<int>(i)));
        // The value can then be reached by field name as well as by position.
        values.addElementKey(q.FieldName(static_cast<int>(i)), static_cast<std::size_t>(n));
    }
    c.result = Value::int32(n);
}

void uvac_cr_CloseCursor(CallContext& c) {
    c.result = Value();
    DataOf(c.block).CloseCursor(c.arg(0));
    // Done after the close, so the variable does not keep a handle that is gone; an argument that
    // is no variable is left alone.
    if (VarValue* v = c.var(0)) v->setValue(Value());
}

constexpr BodyEntry kBodies[] = {
    {"uvac_cr_CloseCursor", uvac_cr_CloseCursor}, {"uvac_cr_Eof", uvac_cr_Eof},
    {"uvac_cr_Fetch", uvac_cr_Fetch},             {"uvac_cr_FieldCount", uvac_cr_FieldCount},
    {"uvac_cr_FieldName", uvac_cr_FieldName},     {"uvac_cr_FieldValue", uvac_cr_FieldValue},
    {"uvac_cr_Next", uvac_cr_Next},               {"uvac_cr_OpenCursor", uvac_cr_OpenCursor},
};

}  // namespace

std::span<const BodyEntry> cursorBodies() { return kBodies; }

}  // namespace tarnwick::block::data
