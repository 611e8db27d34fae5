/*
 * Exercises the in-memory table through its cursor: moving, editing, sorting and locating. Most
 * checks start from the same four rows built by people(), and column() reads one field of all rows
 * as a single text, so row order can be compared at a glance. A table needs its fields defined and
 * then to be opened before rows go in. Values can be set only between edit(), append() or insert()
 * and the post() or cancel() that ends it.
 */
#include "tarnwick/block/data/mem_table.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

#include <gtest/gtest.h>

namespace tarnwick::block::data {
namespace {

// The IDs stand in the order 3, 1, 2, 4, so both a sort and a wrong start row show. Two rows share
// the name "Bob" to test ties, and 9007199254740993 is 2^53 + 1, which a double cannot hold.
MemTable people() {
    MemTable t;
    t.defineFields({{"ID", FieldKind::Integer, 0, {}}, {"NAME", FieldKind::String, 20, {}}, {"BIG", FieldKind::LargeInt, 0, {}}});
    t.open();
    t.appendRow({Value::int32(3), Value::text("bob"), Value::int64(9007199254740993)});
    t.appendRow({Value::int32(1), Value::text("Bob"), Value()});
    t.appendRow({Value::int32(2), Value::text("alice"), Value::int32(7)});
    t.appendRow({Value::int32(4), Value::text("Bob"), Value::int32(1)});
    t.first();
    return t;
}

// Leaves the cursor at the end of the table, so a test must check recNo() before it calls this.
std::string column(MemTable& t, int field) {
    std::string out;
    for (t.first(); !t.eof(); t.next()) out += displayText(t.value(field)) + " ";
    return out;
}

TEST(MemTable, NavigationFlagsAndRecordNumbers) {
    MemTable t = people();
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.recNo(), 1);
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
    t.last();
    // last() sets eof at once although the cursor stands on row 4. Reaching that row by next()
    // does not, otherwise the loop in column() would miss it.
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 4);
    t.next();
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_EQ(toInt64(t.value(0)), 4);
    // 64-bit values keep every digit.
    t.first();
    EXPECT_EQ(t.value(2).asInt64(), 9007199254740993);

    MemTable empty;
    empty.defineFields({{"A", FieldKind::String, 5, {}}});
    empty.open();
    // Without rows the record number is -1, both ends are reported together, and reading a value
    // gives NULL instead of raising.
    EXPECT_EQ(empty.recNo(), -1);
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_TRUE(empty.value(0).isNull());
}

TEST(MemTable, EditingStatesPostCancelDelete) {
    MemTable t = people();
    EXPECT_THROW(t.setValue(1, Value::text("x")), BlockError);  // browse state
    t.edit();
    EXPECT_EQ(t.state(), TableState::Edit);
    t.setValue(1, Value::text("Robert"));
    t.post();
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.value(1).asText(), "Robert");

    t.append();
    EXPECT_EQ(t.state(), TableState::Insert);
    t.setValue(0, Value::text("10"));  // converted to the field's kind
    t.cancel();
    EXPECT_EQ(t.state(), TableState::Browse);
    EXPECT_EQ(t.recordCount(), 4);

    t.next();  // on ID 1
    // The new row goes in before the current one: with the cursor on ID 1 in row 2, ID 9 becomes
    // row 2 and ID 1 moves to row 3.
    t.insert();
    t.setValue(0, Value::int32(9));
    t.post();
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(column(t, 0), "3 9 1 2 4 ");

    t.last();
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), 4);
    // Row 5 of 5 was deleted, so the cursor falls back to the new last row.
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_EQ(column(t, 0), "3 9 1 2 ");

    // Moving posts a pending edit, as a dataset does.
    t.first();
    t.edit();
    t.setValue(0, Value::int32(30));
    t.next();
    t.first();
    EXPECT_EQ(t.value(0).asInt32(), 30);
    EXPECT_THROW(t.value(7), BlockError);
}

TEST(MemTable, SortsStablyOnSeveralFieldsByCharacterCode) {
    MemTable t = people();
    // In each key, true means descending. By character code 'b' is 98, 'a' 97 and 'B' 66, hence
    // bob, alice, Bob; the second key puts the two Bobs in the order 1, 4.
    t.sort({{1, true}, {0, false}}, false);
    EXPECT_EQ(column(t, 1), "bob alice Bob Bob ");
    EXPECT_EQ(column(t, 0), "3 2 1 4 ");
    t.sort({{1, false}}, true);
    EXPECT_EQ(column(t, 1), "alice bob Bob Bob ");  // equal keys keep their order
    t.sort({{2, false}}, false);                   // NULL first
    EXPECT_EQ(column(t, 0), "1 4 2 3 ");
}

TEST(MemTable, LocateOptions) {
    struct Case {
        const char* key;
        LocateOptions options;
        int found;  // ID, 0 when none
    };
    const Case cases[] = {
        {"Bob", {}, 1},
        {"BOB", {}, 0},
        {"BOB", {true, false}, 3},
        {"Bo", {false, true}, 1},
        {"bo", {true, true}, 0},  // case-insensitive wins and needs the whole key
        {"al", {}, 0},
    };
    for (const Case& c : cases) {
        MemTable t = people();
        // Starts on the last row, so a hit further up shows that the search begins at the top, and
        // a miss must leave the cursor on ID 4.
        t.last();
        const bool found = t.locate({1}, {Value::text(c.key)}, c.options);
        EXPECT_EQ(found, c.found != 0) << c.key;
        EXPECT_EQ(toInt32(t.value(0)), c.found ? c.found : 4) << c.key;
    }
    MemTable t = people();
    // The second key tells the two Bobs apart, and its text "4" matches the integer field. A text
    // that is no number, as below, is simply not found.
    EXPECT_TRUE(t.locate({1, 0}, {Value::text("Bob"), Value::text("4")}, {}));
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_FALSE(t.locate({0}, {Value::text("abc")}, {}));
}

}  // namespace
}  // namespace tarnwick::block::data
