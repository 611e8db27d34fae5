// File streams, regular expressions and user properties in a block's handle table.
#include "data_fixture.h"
#include "tarnwick/block/runtime/tests/temp_folder.h"

#include "tarnwick/block/runtime/block_error.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarnwick::block::data::testing {
namespace {

namespace fs = std::filesystem;
using block::testing::slurp;
using block::testing::TempFolder;

Value T(const std::string& s) { return Value::text(s); }
Value I(std::int64_t v) { return Value::integer(v); }

TEST(FileStreams, WriteSeekReadAndLinesWithLf) {
    DataScope scope;
    TempFolder dir;
    const std::string f = dir / "s.txt";
    EXPECT_TRUE(call("uvac_fs_OpenFile", {T(f), I(0)}).isNull());  // missing, read
    // The file was missing a line earlier, so mode 65535 creates it, and the handle can both write
    // and read.
    const Value h = call("uvac_fs_OpenFile", {T(f), I(65535)});
    ASSERT_EQ(h.type(), ValueType::Int32);
    // The result counts bytes including the line end, which is a single LF: 2 + 1 = 3.
    EXPECT_EQ(call("uvac_fs_Writeln", {h, T("ab")}).asInt32(), 3);
    EXPECT_EQ(call("uvac_fs_Seek", {h, I(0), I(0)}).asInt32(), 0);
    EXPECT_EQ(call("uvac_fs_Readln", {h}).asText(), "ab");
    EXPECT_EQ(call("uvac_fs_Position", {h}).asInt32(), 3);
    EXPECT_EQ(call("uvac_fs_Seek", {h, I(1), I(5)}).asInt32(), -1);  // unknown origin
    EXPECT_EQ(call("uvac_fs_Position", {h}).asInt32(), 3);
    // The length is given explicitly because the text holds a NUL at which a plain literal would
    // end. Written at position 3, the 6 bytes bring the size to 9.
    EXPECT_EQ(call("uvac_fs_WriteString", {h, T(std::string("a\r\nb\0c", 6))}).asInt32(), 6);
    EXPECT_EQ(call("uvac_fs_WriteString", {h, Value()}).asInt32(), 0);
    EXPECT_EQ(call("uvac_fs_Size", {h}).asInt32(), 9);
    // Origin 2 counts from the end: 9 - 6 = 3, the start of the text written last.
    EXPECT_EQ(call("uvac_fs_Seek", {h, I(-6), I(2)}).asInt32(), 3);
    EXPECT_EQ(call("uvac_fs_Readln", {h}).asText(), "a");  // CR LF ends a line too
    // The last line has no line end; it is given back as it stands, with its NUL inside.
    EXPECT_EQ(call("uvac_fs_Readln", {h}).asText(), std::string("b\0c", 3));
    EXPECT_TRUE(call("uvac_fs_Eof", {h}).asBoolean());
    // Reading a line at the end of the file gives an empty text and no error, so a caller has to
    // ask Eof to tell this from an empty line.
    EXPECT_EQ(call("uvac_fs_Readln", {h}).asText(), "");
    EXPECT_EQ(call("uvac_fs_Seek", {h, I(0), I(0x10000)}).asInt32(), 0);  // only the low 16 bits count
    EXPECT_EQ(call("uvac_fs_ReadString", {h, I(2)}).asText(), "ab");
    // A NULL count reads everything that is left: from position 2 to 9, which is 7 bytes.
    EXPECT_EQ(call("uvac_fs_ReadString", {h, Value()}).asText(), std::string("\na\r\nb\0c", 7));
    call("uvac_fs_Seek", {h, I(7), I(0)});
    // Two bytes remain after position 7. Asking for five raises an error instead of giving a
    // shorter text.
    EXPECT_EQ(errorOf("uvac_fs_ReadString", {h, I(5)}), "Stream read error");
    // A count of 0 reads nothing, quite unlike the NULL count above, which reads to the end.
    EXPECT_EQ(call("uvac_fs_ReadString", {h, I(0)}).asText(), "");
    // The file shrinks to 2 bytes, and the position, which was beyond that, moves to the new end.
    EXPECT_EQ(call("uvac_fs_SetSize", {h, I(2)}).asInt32(), 2);
    EXPECT_EQ(call("uvac_fs_Position", {h}).asInt32(), 2);
    EXPECT_EQ(call("uvac_fs_CloseFile", {h}).asInt32(), 0);
    // Read from disk only after CloseFile, when everything written is certain to be in the file.
    EXPECT_EQ(slurp(f), "ab");
    // Lines are texts: a number or NULL is refused.
    const Value g = call("uvac_fs_OpenFile", {T(f), I(2)});
    EXPECT_THROW(call("uvac_fs_Writeln", {g, I(5)}), BlockError);
    EXPECT_THROW(call("uvac_fs_Writeln", {g, Value()}), BlockError);
    // 65536 and up open as the mode below; undefined modes give NULL.
    EXPECT_EQ(call("uvac_fs_Readln", {call("uvac_fs_OpenFile", {T(f), I(65536)})}).asText(), "ab");
    for (std::int64_t mode : {3, 80, 0x1000, -1}) EXPECT_TRUE(call("uvac_fs_OpenFile", {T(f), I(mode)}).isNull()) << mode;
    EXPECT_TRUE(call("uvac_fs_OpenFile", {Value(), I(0)}).isNull());
    EXPECT_TRUE(call("uvac_fs_OpenFile", {T(f), Value()}).isNull());
}

TEST(FileStreams, LongLinesComeBackWholeAndSizesAre64Bit) {
    DataScope scope;
    TempFolder dir;
    const std::string f = dir / "long.txt";
    const Value h = call("uvac_fs_OpenFile", {T(f), I(65535)});
    const std::string big(100000, 'x');
    // 100000 characters and the LF; the line must come back in one call, not in pieces.
    EXPECT_EQ(call("uvac_fs_Writeln", {h, T(big)}).asInt32(), 100001);
    call("uvac_fs_Writeln", {h, T("tail")});
    call("uvac_fs_Seek", {h, I(0), I(0)});
    EXPECT_EQ(call("uvac_fs_Readln", {h}).asText(), big);
    EXPECT_EQ(call("uvac_fs_Readln", {h}).asText(), "tail");

    // A sparse file past 4 GB: positions and sizes do not wrap.
    const std::int64_t five = std::int64_t{5} << 30;
    // 5368709120 bytes are more than 32 bits can count: cut to 32 bits, the size would read as
    // 1073741824.
    EXPECT_EQ(call("uvac_fs_SetSize", {h, I(five)}).asInt64(), five);
    EXPECT_EQ(call("uvac_fs_Seek", {h, I(five), I(0)}).asInt64(), five);
    call("uvac_fs_WriteString", {h, T("end")});
    EXPECT_EQ(call("uvac_fs_Size", {h}).asInt64(), five + 3);
    call("uvac_fs_CloseFile", {h});
    EXPECT_EQ(fs::file_size(f), static_cast<std::uintmax_t>(five + 3));
}

TEST(FileStreams, WrongHandlesAndStreamsFreedWithTheBlock) {
    TempFolder dir;
    const std::string f = dir / "kept.txt";
    Value h;
    {
        // The scope ends before the folder does, so its streams are closed while their file still
        // exists.
        DataScope scope;
        h = call("uvac_fs_OpenFile", {T(f), I(65535)});
        call("uvac_fs_WriteString", {h, T("buffered")});
        // The designed answers for anything that is no stream stay; the rest name themselves.
        const Value re = call("uvac_re_Create", {T("x")});
        // Three ways to be wrong: a live handle of another kind, a number that was never given
        // out, and a negative one.
        for (const Value& wrong : {re, I(999999), I(-3)}) {
            EXPECT_EQ(call("uvac_fs_WriteString", {wrong, T("x")}).asInt32(), 0);
            EXPECT_TRUE(call("uvac_fs_ReadString", {wrong, I(1)}).isNull());
            EXPECT_EQ(call("uvac_fs_CloseFile", {wrong}).asInt32(), 0);
        }
        // The message names the called function and the number passed, so an error in a block can
        // be traced to its call.
        EXPECT_EQ(errorOf("uvac_fs_Eof", {re}), "uvac_fs_Eof: " + std::to_string(re.asInt32()) +
                                                    " is no handle of an open file stream");
        for (const char* name : {"uvac_fs_Readln", "uvac_fs_Size", "uvac_fs_Position"})
            EXPECT_NE(errorOf(name, {I(999999)}).find(name), std::string::npos) << name;
        EXPECT_NE(errorOf("uvac_fs_Seek", {I(0), I(0), I(0)}).find("uvac_fs_Seek"), std::string::npos);
        EXPECT_NE(errorOf("uvac_fs_SetSize", {re, I(0)}).find("uvac_fs_SetSize"), std::string::npos);
        EXPECT_EQ(errorOf("uvac_fs_CloseFile", {Value()}).find("uvac"), std::string::npos);  // NULL: conversion
        EXPECT_NE(errorOf("uvac_fs_Writeln", {re, T("x")}).find("uvac_fs_Writeln"), std::string::npos);
        scope.data.Clear();  // the block reset: streams closed, data flushed
        EXPECT_EQ(slurp(f), "buffered");
        // The table was emptied while h kept its number, so the old handle must be refused and not
        // lead to a freed stream.
        EXPECT_THROW(call("uvac_fs_Eof", {h}), BlockError);
        // The expression was freed too, yet ReadString keeps to its answer for anything that is no
        // stream.
        EXPECT_TRUE(call("uvac_fs_ReadString", {re, I(1)}).isNull());
    }
}

TEST(RegularExpressions, ObjectsGroupsAndNextMatches) {
    DataScope scope;
    const Value re = call("uvac_re_Create", {T("(\\d+)-(\\d+)")});
    EXPECT_TRUE(call("uvac_re_Exec", {re, T("a 12-34 b")}).asBoolean());
    EXPECT_EQ(call("uvac_re_Match", {re, I(0)}).asText(), "12-34");
    EXPECT_EQ(call("uvac_re_Match", {re, I(1)}).asText(), "12");
    EXPECT_EQ(call("uvac_re_Match", {re, I(2)}).asText(), "34");
    // A group the expression does not have gives an empty text, the same answer as a group that
    // matched nothing.
    EXPECT_EQ(call("uvac_re_Match", {re, I(3)}).asText(), "");
    // The search goes on after "34", where only " b" is left.
    EXPECT_FALSE(call("uvac_re_ExecNext", {re}).asBoolean());
    // The replacement is inserted as it is: $1 does not stand for a group here, and both matches
    // are replaced.
    EXPECT_EQ(call("uvac_re_Replace", {re, T("1-2 and 3-4"), T("$1")}).asText(), "$1 and $1");

    const Value empty = call("uvac_re_Create", {Value()});
    // An object made from NULL holds no expression, and Exec raises until SetExpression supplies
    // one.
    EXPECT_THROW(call("uvac_re_Exec", {empty, T("x")}), BlockError);
    EXPECT_TRUE(call("uvac_re_SetExpression", {empty, T("[а-я]+")}).isNull());
    // а-я takes ё along; "." crosses line breaks; (?i) folds Cyrillic.
    EXPECT_TRUE(call("uvac_re_Exec", {empty, T("Ёлка ёлка")}).asBoolean());
    // The capital Ё lies outside the range, so the first match starts one letter later; the second
    // word is matched whole.
    EXPECT_EQ(call("uvac_re_Match", {empty, I(0)}).asText(), "лка");
    EXPECT_TRUE(call("uvac_re_ExecNext", {empty}).asBoolean());
    EXPECT_EQ(call("uvac_re_Match", {empty, I(0)}).asText(), "ёлка");
    call("uvac_re_SetExpression", {empty, T("a.b")});
    EXPECT_TRUE(call("uvac_re_Exec", {empty, T("a\nb")}).asBoolean());

    EXPECT_EQ(call("uvac_re_Free", {re}).asText(), "untouched");  // gives no value
    // Freeing ended the handle: both another Exec and a second Free name it as invalid, while 0 is
    // accepted by Free without an error.
    EXPECT_EQ(errorOf("uvac_re_Exec", {re, T("x")}),
              "uvac_re_Exec: " + std::to_string(re.asInt32()) + " is no handle of an open regular expression");
    EXPECT_NE(errorOf("uvac_re_Free", {re}).find("uvac_re_Free"), std::string::npos);
    EXPECT_EQ(call("uvac_re_Free", {I(0)}).asText(), "untouched");
    // Offset 3 is the end of the pattern, the place where the closing parenthesis is found
    // missing.
    EXPECT_NE(errorOf("uvac_re_Create", {T("a(b")}).find("'a(b' at offset 3"), std::string::npos);
}

TEST(RegularExpressions, OneCallMatchesAndReplacements) {
    DataScope scope;
    VarValue m;
    // The variable receives every match in the text as an array counted from 0, here 1, 22 and
    // 333, and not only the first.
    EXPECT_TRUE(call("uvac_preg_Match", {T("\\d+"), T("a1b22c333"), m}).asBoolean());
    ASSERT_EQ(m.slotCount(), 3u);
    EXPECT_EQ(m.getElementAt(1).asText(), "22");
    EXPECT_EQ(m.getElementAt(2).asText(), "333");
    EXPECT_TRUE(call("uvac_preg_Match", {T("\\d+"), T("a1b22c333")}).asBoolean());
    EXPECT_FALSE(call("uvac_preg_Match", {T("z"), T("abc"), m}).asBoolean());
    // A search without a match empties the array, so the three entries of the earlier call do not
    // linger.
    EXPECT_EQ(m.slotCount(), 0u);
    // \w takes Cyrillic letters too, so each match runs to the end of its word; the single "и"
    // between them does not begin with "ёж".
    EXPECT_TRUE(call("uvac_preg_Match", {T("(?i)ёж\\w*"), T("ЁЖИК и ёжики"), m}).asBoolean());
    ASSERT_EQ(m.slotCount(), 2u);
    EXPECT_EQ(m.getElementAt(0).asText(), "ЁЖИК");
    EXPECT_EQ(m.getElementAt(1).asText(), "ёжики");
    // An empty match moves on one character, never into the middle of one.
    EXPECT_TRUE(call("uvac_preg_Match", {T("x*"), T("жж"), m}).asBoolean());
    // Empty matches are found before, between and after the two letters. Moving on by bytes would
    // give five, since each letter takes two bytes in UTF-8.
    EXPECT_EQ(m.slotCount(), 3u);
    EXPECT_EQ(call("uvac_preg_Replace", {T("x*"), T("-"), T("жж")}).asText(), "-ж-ж-");
    EXPECT_EQ(call("uvac_preg_Replace", {T("\\d"), T("$1"), T("a1b2")}).asText(), "a$1b$1");
    // Bytes that are no UTF-8 are searched, not refused.
    EXPECT_EQ(call("uvac_preg_Replace", {T("b"), T("B"), T(std::string("a\xff" "b"))}).asText(), std::string("a\xff" "B"));
    EXPECT_THROW(call("uvac_preg_Match", {T("x"), T("x"), I(1)}), BlockError);  // Matches is no variable
    // A NULL expression and one that does not compile both raise, so neither can be mistaken for a
    // search without a match.
    EXPECT_THROW(call("uvac_preg_Match", {Value(), T("x")}), BlockError);
    EXPECT_THROW(call("uvac_preg_Replace", {T("("), T(""), T("x")}), BlockError);
}

TEST(UserProperties, OnBlockObjectsOnlyNamesWithoutRegardToCase) {
    DataScope scope;
    BlockConnection& c = scope.data.CreateDefault(nullptr, nullptr);
    const Value h = I(c.handle());
    EXPECT_TRUE(call("uvac_SetUserProp", {h, T("Colour"), T("red")}).isNull());
    EXPECT_EQ(call("uvac_GetUserProp", {h, T("COLOUR")}).asText(), "red");
    EXPECT_TRUE(call("uvac_GetUserProp", {h, T("other")}).isNull());
    const Value re = call("uvac_re_Create", {T("x")});
    // Neither 0, a regular expression, a text nor NULL is an object with properties: setting is
    // ignored and reading gives NULL, both without an error.
    for (const Value& no : {I(0), re, T("x"), Value()}) {
        EXPECT_TRUE(call("uvac_SetUserProp", {no, T("Colour"), T("blue")}).isNull());
        EXPECT_TRUE(call("uvac_GetUserProp", {no, T("Colour")}).isNull());
    }
    scope.data.GetOrCreateDataset("d");
    // Takes the dataset's number from the handle table, since the user property functions are
    // given a handle and not a name.
    const Value d = I(scope.data.Handles().handlesOf(HandleClass::Dataset).front());
    call("uvac_SetUserProp", {d, T("n"), I(7)});
    // The value comes back as a number, as it was stored, and is found under the other case of its
    // name.
    EXPECT_EQ(call("uvac_GetUserProp", {d, T("N")}).asInt32(), 7);
}

}  // namespace
}  // namespace tarnwick::block::data::testing
