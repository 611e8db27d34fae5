#include "tarnwick/block/data/handles.h"

#include "tarnwick/block/runtime/block_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::block::data {
namespace {

std::vector<int> freed;

struct Thing : HandleObject {
    static constexpr HandleClass kClass = HandleClass::Owned;
    explicit Thing(int id) : id(id) {}
    ~Thing() override { freed.push_back(id); }
    HandleClass handleClass() const override { return kClass; }
    int id;
};

struct Other : HandleObject {
    static constexpr HandleClass kClass = HandleClass::Cursor;
    HandleClass handleClass() const override { return kClass; }
};

TEST(HandleTable, LooksUpByIdAndClassAndFreesNewestFirst) {
    freed.clear();
    {
        HandleTable t;
        const auto a = t.add(std::make_unique<Thing>(1));
        const auto b = t.add(std::make_unique<Other>());
        const auto c = t.add(std::make_unique<Thing>(3));
        EXPECT_EQ(t.find<Thing>(Value::int32(a))->id, 1);
        EXPECT_EQ(t.find<Thing>(Value::int64(c))->id, 3);
        // Wrong class, unknown ids and values that are no handle find nothing.
        for (const Value& v : {Value::int32(b), Value::int32(0), Value::int32(-5), Value(), Value::text("1"),
                               Value::int64(std::int64_t{a} + (std::int64_t{1} << 32)), Value::real(1.0)})
            EXPECT_EQ(t.find<Thing>(v), nullptr);
        EXPECT_THROW(t.get<Thing>(Value::int32(b), "Wrong value"), BlockError);

        EXPECT_TRUE(t.remove(a));
        EXPECT_EQ(freed, std::vector<int>{1});
        EXPECT_FALSE(t.remove(a));  // freed once only
        EXPECT_EQ(t.find<Thing>(Value::int32(a)), nullptr);
        // A new object never gets a freed handle.
        EXPECT_GT(t.add(std::make_unique<Thing>(4)), c);
        // Handing back ownership does not free.
        auto back = t.release(c);
        EXPECT_EQ(freed.size(), 1u);
        back.reset();
    }
    EXPECT_EQ(freed, (std::vector<int>{1, 3, 4}));
}

struct Stream : HandleObject {
    static constexpr const char* kKind = "file stream";
};
struct Pattern : HandleObject {
    static constexpr const char* kKind = "regular expression";
};

TEST(HandleTable, TellsKindsApartNumbersOnceInTheProcessAndFindsTheRunningBlocksObjects) {
    HandleTable outer;
    auto inner = std::make_unique<HandleTable>();
    inner->setParent(&outer);
    const auto s = outer.add(std::make_unique<Stream>());
    const auto p = inner->add(std::make_unique<Pattern>());
    // Two tables never hand out one number.
    EXPECT_NE(s, p);
    // Each kind is a class of its own, though both are "owned" objects of functions.
    EXPECT_NE(outer.find<Stream>(Value::int32(s)), nullptr);
    EXPECT_EQ(inner->find<Stream>(Value::int32(p)), nullptr);
    try {
        inner->require<Stream>(Value::int32(p), "uvac_fs_Eof");
        FAIL();
    } catch (const BlockError& e) {
        EXPECT_EQ(std::string(e.what()), "uvac_fs_Eof: " + std::to_string(p) + " is no handle of an open file stream");
    }
    // The nested block finds the stream of the block that runs it; not the other way round.
    EXPECT_NE(inner->find<Stream>(Value::int32(s)), nullptr);
    EXPECT_EQ(outer.find<Pattern>(Value::int32(p)), nullptr);
    // Freeing works on the own table only.
    EXPECT_FALSE(inner->remove(s));
    inner.reset();
    // A number of a freed object stays dead: the next object gets a new one.
    HandleTable again;
    EXPECT_GT(again.add(std::make_unique<Pattern>()), p);
    EXPECT_EQ(again.find<Pattern>(Value::int32(p)), nullptr);
}

TEST(UserProperties, NamesWithoutRegardToCaseValuesCopied) {
    UserProperties props;
    EXPECT_TRUE(props.Get("x").isNull());
    props.Set("Colour", Value::text("red"));
    EXPECT_EQ(props.Get("COLOUR").asText(), "red");
    props.Set("colour", Value::int32(2));
    EXPECT_EQ(props.Get("Colour").asInt32(), 2);
}

}  // namespace
}  // namespace tarnwick::block::data

#include "tarnwick/block/data/block_data.h"

namespace tarnwick::block::data {
namespace {

struct File : OwnedObject {
    explicit File(int id) : id(id) {}
    ~File() override { freed.push_back(id); }
    int id;
};

TEST(BlockData, OwnsItsObjectsAndKeepsTheCallersConnection) {
    freed.clear();
    BlockData d;
    BlockConnection& def = d.CreateDefault(nullptr, nullptr);
    EXPECT_EQ(d.Current(), &def);
    EXPECT_EQ(d.FindByName(" default "), &def);
    EXPECT_EQ(d.FindDefault(), &def);
    EXPECT_EQ(d.CloseAndRemove(Value::int32(def.handle())), 1);

    const auto a = d.AddOwnedObject(std::make_unique<File>(1));
    const auto b = d.AddOwnedObject(std::make_unique<File>(2));
    // A closing function takes its object back, so the block will not free it again.
    auto back = d.RemoveOwnedObject(a);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(d.RemoveOwnedObject(a), nullptr);
    back.reset();
    EXPECT_EQ(freed, std::vector<int>{1});
    // Handles of one class are no handles of another.
    EXPECT_THROW(d.ConnectionOf(Value::int32(b)), BlockError);
    EXPECT_THROW(d.CursorOf(Value::int32(def.handle())), BlockError);
    EXPECT_EQ(d.RemoveOwnedObject(def.handle()), nullptr);
    d.GetOrCreateDataset("x");
    d.AddOwnedObject(std::make_unique<File>(3));
    d.FreeOwnedObjects();
    EXPECT_EQ(freed, (std::vector<int>{1, 3, 2}));
    EXPECT_NE(d.FindDataset("X"), nullptr);
    d.Clear();
    EXPECT_EQ(d.FindDataset("X"), nullptr);
    EXPECT_EQ(d.Current(), nullptr);
    EXPECT_EQ(d.Handles().size(), 0u);
}

}  // namespace
}  // namespace tarnwick::block::data
