// The dataset functions on a dataset filled in memory.
#include "data_fixture.h"

#include "tarnwick/block/runtime/convert.h"

#include <gtest/gtest.h>

namespace tarnwick::block::data {
namespace {

using testing::call;

// Gives each test a fresh dataset of four rows standing on the first, with ds holding its handle
// as a block variable would. The names differ in case and "Bob" occurs twice, so that sorting and
// locating show how case and ties are treated.
class DatasetBodies : public ::testing::Test {
protected:
    void SetUp() override {
        BlockDataset& d = scope.data.GetOrCreateDataset("people");
        // The third field is named "1" on purpose: the number 1 selects NAME, the text "1" selects
        // this field.
        d.Table.defineFields({{"ID", FieldKind::Integer, 0, {}}, {"NAME", FieldKind::String, 20, {}},
                              {"1", FieldKind::String, 5, {}}});
        // These declared types are what uvac_ds_FieldTypeN gives back, apart from the field kinds
        // above.
        d.ColumnTypes = {"INTEGER", "VARCHAR(20)", "CHAR(5)"};
        d.Table.open();
        for (auto [id, name] : std::vector<std::pair<int, const char*>>{{1, "bob"}, {2, "Bob"}, {3, "alice"}, {4, "Bob"}})
            d.Table.appendRow({Value::int32(id), Value::text(name), Value::text("x")});
        d.Table.first();
        ds.setValue(Value::int32(d.handle()));
        // Created as "people" and found as "PEOPLE": dataset names ignore case.
        EXPECT_EQ(scope.data.FindDataset("PEOPLE"), &d);
    }
    // Walks the rows through the block functions and joins their IDs, each followed by a space. It
    // leaves the dataset at its end, so a test that needs a current record must move again.
    std::string ids() {
        std::string out;
        for (call("uvac_ds_First", {ds}); call("uvac_ds_Eof", {ds}).asBoolean() == false; call("uvac_ds_Next", {ds}))
            out += toText(call("uvac_ds_GetField", {ds, Value::int32(0)})) + " ";
        return out;
    }
    testing::DataScope scope;
    VarValue ds;
    // Never assigned, so it stands for a variable without a dataset.
    VarValue none;
};

TEST_F(DatasetBodies, NavigationAndNoDataset) {
    // The moves return the number of the record they land on, counted from 1.
    EXPECT_EQ(call("uvac_ds_Last", {ds}).asInt32(), 4);
    EXPECT_TRUE(call("uvac_ds_Eof", {ds}).asBoolean());
    EXPECT_EQ(call("uvac_ds_Prior", {ds}).asInt32(), 3);
    EXPECT_EQ(call("uvac_ds_First", {ds}).asInt32(), 1);
    EXPECT_TRUE(call("uvac_ds_Bof", {ds}).asBoolean());
    EXPECT_EQ(call("uvac_ds_FieldCount", {ds}).asInt32(), 3);
    // A variable without a dataset, and the dataset's handle given as no variable.
    for (testing::Arg a : {testing::Arg(none), testing::Arg(ds.value())}) {
        // Without a dataset the results differ by function: First gives NULL, Next and Eof give
        // -1, and Sort raises.
        EXPECT_TRUE(call("uvac_ds_First", {a}).isNull());
        EXPECT_EQ(call("uvac_ds_Next", {a}).asInt32(), -1);
        EXPECT_EQ(call("uvac_ds_Eof", {a}).asInt32(), -1);
        EXPECT_TRUE(call("uvac_ds_GetField", {a, Value::int32(0)}).isNull());
        EXPECT_THROW(call("uvac_ds_Sort", {a, Value::text("ID")}), BlockError);
    }
    BlockDataset& empty = scope.data.GetOrCreateDataset("PEOPLE");  // emptied, same object
    EXPECT_EQ(Value::int32(empty.handle()).asInt32(), ds.value().asInt32());
    // The handle in ds still reaches the dataset, so First gives -1 for "no record" and not the
    // NULL of a missing dataset.
    EXPECT_EQ(call("uvac_ds_First", {ds}).asInt32(), -1);
}

TEST_F(DatasetBodies, FieldsByIndexAndName) {
    EXPECT_EQ(call("uvac_ds_GetField", {ds, Value::int32(0)}).asInt32(), 1);
    EXPECT_EQ(call("uvac_ds_GetField", {ds, Value::text("name")}).asText(), "bob");
    EXPECT_EQ(call("uvac_ds_GetField", {ds, Value::text("1")}).asText(), "x");  // a text key is a name
    // An unknown name raises nothing, whereas an index past the last field does, as the next check
    // shows.
    EXPECT_EQ(call("uvac_ds_GetField", {ds, Value::text("nope")}).asText(), "untouched");
    EXPECT_THROW(call("uvac_ds_GetField", {ds, Value::int32(3)}), BlockError);
    EXPECT_EQ(call("uvac_ds_FieldName", {ds, Value::int32(1)}).asText(), "NAME");
    EXPECT_EQ(call("uvac_ds_FieldType", {ds, Value::int32(0)}).asInt32(), 3);
    EXPECT_EQ(call("uvac_ds_FieldTypeN", {ds, Value::int32(1)}).asText(), "VARCHAR(20)");
}

// The numbers are those of TableState: 1 browse, 2 edit, 3 insert. Setting a field while browsing
// raises.
TEST_F(DatasetBodies, EditingGivesStates) {
    EXPECT_THROW(call("uvac_ds_SetField", {ds, Value::text("NAME"), Value::text("Robert")}), BlockError);
    EXPECT_EQ(call("uvac_ds_Edit", {ds}).asInt32(), 2);
    EXPECT_EQ(call("uvac_ds_SetField", {ds, Value::text("NAME"), Value::text("Robert")}).asText(), "Robert");
    EXPECT_EQ(call("uvac_ds_Post", {ds}).asInt32(), 1);
    EXPECT_EQ(call("uvac_ds_GetField", {ds, Value::int32(1)}).asText(), "Robert");
    EXPECT_EQ(call("uvac_ds_Append", {ds}).asInt32(), 3);
    EXPECT_EQ(call("uvac_ds_Cancel", {ds}).asInt32(), 1);
    EXPECT_EQ(call("uvac_ds_Insert", {ds}).asInt32(), 3);
    // The text "9" goes into an integer field and is converted on storing.
    call("uvac_ds_SetField", {ds, Value::int32(0), Value::text("9")});
    EXPECT_EQ(call("uvac_ds_Post", {ds}).asInt32(), 1);
    // The new row stands before record 1, so cancelling the append had returned to that record.
    EXPECT_EQ(ids(), "9 1 2 3 4 ");
    // ids() ended past the last row; without this move the delete would not hit the inserted row
    // 9.
    call("uvac_ds_First", {ds});
    EXPECT_EQ(call("uvac_ds_Delete", {ds}).asInt32(), 1);
    EXPECT_EQ(ids(), "1 2 3 4 ");
}

TEST_F(DatasetBodies, SortByNamesAndIndexes) {
    // Keys may be names or 0-based indexes; 0 is ID and settles the tie between the two "Bob"
    // rows.
    EXPECT_TRUE(call("uvac_ds_Sort", {ds, Value::text("NAME DESC, 0")}).isNull());
    EXPECT_EQ(ids(), "1 3 2 4 ");  // bob, alice, Bob, Bob: by character code
    // Semicolons separate keys too, and names and directions ignore case. Ascending gives Bob,
    // Bob, alice, bob, with ID descending putting 4 before 2.
    call("uvac_ds_Sort", {ds, Value::text("name asc; ID descending")});
    EXPECT_EQ(ids(), "4 2 3 1 ");
    // A NULL key list leaves the order as it was.
    call("uvac_ds_Sort", {ds, Value()});
    EXPECT_EQ(ids(), "4 2 3 1 ");
    try {
        // The valid first key must not be applied when a later one is wrong, so the whole list has
        // to be parsed before sorting.
        call("uvac_ds_Sort", {ds, Value::text("ID, NAME down")});
        FAIL();
    } catch (const BlockError& e) {
        EXPECT_STREQ(e.what(), "Unknown sort order: DOWN.");
    }
    EXPECT_EQ(ids(), "4 2 3 1 ");  // nothing sorted
    EXPECT_THROW(call("uvac_ds_Sort", {ds, Value::text("7")}), BlockError);
    EXPECT_THROW(call("uvac_ds_Sort", {ds, Value::text("NOPE")}), BlockError);
}

TEST_F(DatasetBodies, LocateWithOptionsAndArrays) {
    // Returns the ID of the record found, or 0 for none, which no row uses as its ID.
    auto locate = [&](testing::Arg keys, Value options, const char* fields = "NAME") {
        const bool found = call("uvac_ds_Locate", {ds, Value::text(fields), keys, options}).asBoolean();
        return found ? call("uvac_ds_GetField", {ds, Value::int32(0)}).asInt32() : 0;
    };
    // Without options case counts: "bob" in row 1 is passed over, and the first of the two equal
    // rows wins.
    EXPECT_EQ(locate(Value::text("Bob"), Value()), 2);
    EXPECT_EQ(locate(Value::text("BOB"), Value::int32(3)), 1);  // case-insensitive, whole key
    EXPECT_EQ(locate(Value::text("BO"), Value::int32(3)), 0);
    // Option 2 accepts the beginning of a value but still minds case, so "Bo" finds row 2 and "bO"
    // nothing.
    EXPECT_EQ(locate(Value::text("Bo"), Value::int32(2)), 2);
    EXPECT_EQ(locate(Value::text("bO"), Value::int32(2)), 0);
    EXPECT_FALSE(call("uvac_ds_Locate", {ds, Value(), Value::text("x"), Value()}).asBoolean());

    VarValue keys;
    // Array elements pair with the fields by position. NAME alone would stop at row 2; the ID key
    // moves the match to row 4, and the surplus third element has no effect.
    keys.setElementAt(0, Value::text("Bob"));
    keys.setElementAt(1, Value::int32(4));
    keys.setElementAt(2, Value::text("ignored"));
    EXPECT_EQ(locate(keys, Value(), "NAME;ID"), 4);
    VarValue one;
    one.setValue(Value::text("alice"));
    // A plain value serves the first field only: "alice" is found although ID has no key.
    EXPECT_EQ(locate(one, Value(), "NAME;ID"), 3);
}

// Closing removes the dataset from the block's data and sets the variable to NULL, so later calls
// act as for a variable without a dataset.
TEST_F(DatasetBodies, CloseFreesTheDataset) {
    call("uvac_ds_Close", {ds});
    EXPECT_TRUE(ds.value().isNull());
    EXPECT_EQ(scope.data.FindDataset("PEOPLE"), nullptr);
    EXPECT_TRUE(call("uvac_ds_First", {ds}).isNull());
    call("uvac_ds_Close", {ds});  // a second close does nothing
    EXPECT_FALSE(scope.data.RemoveDataset("people"));
}

}  // namespace
}  // namespace tarnwick::block::data
