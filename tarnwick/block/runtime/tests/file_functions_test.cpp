// Whole files, folders, file names, copies, the environment, waits, conversions and global
// variables, called as the evaluator calls them, on real files in a temporary folder.
#include "call_helper.h"
#include "temp_folder.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/datetime.h"
#include "tarnwick/block/runtime/event_pump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace tarnwick::block::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// popen runs the command through the shell, and the loop gathers its standard output until fread
// gives 0. The unique_ptr calls pclose on the way out, which also waits for the command to end. If
// popen fails, p is null, the loop never starts and the result is empty. The exit status is
// dropped, so a caller can judge only by the text.
std::string shell(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    char buf[4096];
    for (std::size_t n; p && (n = fread(buf, 1, sizeof buf, p.get())) > 0;) out.append(buf, n);
    return out;
}

TEST(FileFunctions, ExistenceSizeTimeAndDeletion) {
    TempFolder dir;
    // The explicit length keeps the zero byte. Built from the literal alone, the string would stop
    // after "x" and the size checked below would be 1, not 3.
    spit(dir / "a.txt", std::string("x\0y", 3));
    fs::create_directory(dir / "sub");
    EXPECT_TRUE(call("uvac_FileExists", {dir / "a.txt"}).asBoolean());
    EXPECT_FALSE(call("uvac_FileExists", {dir / "sub"}).asBoolean());  // a folder is no file
    EXPECT_EQ(call("uvac_FileSize", {dir / "a.txt"}).asInt32(), 3);
    // A mask is accepted as well as a plain name; *.txt matches only a.txt here, hence its 3
    // bytes.
    EXPECT_EQ(call("uvac_FileSize", {dir / "*.txt"}).asInt32(), 3);
    EXPECT_EQ(call("uvac_FileSize", {dir / "nothing*"}).asInt32(), 0);  // 0, not NULL
    EXPECT_EQ(call("uvac_FileSize", {dir / "sub"}).asInt32(), 0);
    EXPECT_TRUE(call("uvac_FileDateTime", {dir / "nothing"}).isNull());
    // The time stamp is the file's local modification time.
    struct stat st {};
    // This is an ASSERT because st stays zeroed when stat fails, and the comparison below would
    // then use a meaningless time.
    ASSERT_EQ(stat((dir / "a.txt").c_str(), &st), 0);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", std::localtime(&st.st_mtime));
    const Value t = call("uvac_FileDateTime", {dir / "a.txt"});
    ASSERT_EQ(t.type(), ValueType::DateTime);
    // The first 19 characters are the date, a space and the time to the second (10 + 1 + 8), so a
    // fraction of a second in the stamp plays no part.
    EXPECT_EQ(datetime::formatDateTime(t.asDateTime()).substr(0, 19), expected);
    EXPECT_THROW(call("uvac_FileExists", {null()}), BlockError);
    // True means that this call removed the file; the repeated call finds nothing and answers
    // false instead of throwing.
    EXPECT_TRUE(call("uvac_DeleteFile", {dir / "a.txt"}).asBoolean());
    EXPECT_FALSE(call("uvac_DeleteFile", {dir / "a.txt"}).asBoolean());
}

TEST(FileFunctions, ForceDirectoriesMakesEveryMissingLevel) {
    TempFolder dir;
    EXPECT_TRUE(call("uvac_ForceDirectories", {dir / "a/b/c/"}).asBoolean());
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // A folder that is already there counts as success, so true doesn't tell whether anything was
    // made.
    EXPECT_TRUE(call("uvac_ForceDirectories", {dir / "a/b"}).asBoolean());
    spit(dir / "f", "");
    EXPECT_FALSE(call("uvac_ForceDirectories", {dir / "f/g"}).asBoolean());  // a file is in the way
    EXPECT_THROW(call("uvac_ForceDirectories", {""}), BlockError);
}

TEST(FileFunctions, SaveAndLoadKeepEveryByte) {
    TempFolder dir;
    const std::string f = dir / "s.bin";
    // Mode 1 appends and creates the file when it is missing. The result counts the bytes of this
    // call alone: the second call gives 2 although the file then holds 4.
    EXPECT_EQ(call("uvac_SaveToFile", {f, "ab", 1}).asInt32(), 2);
    EXPECT_EQ(call("uvac_SaveToFile", {f, "ab", 1}).asInt32(), 2);
    EXPECT_EQ(slurp(f), "abab");
    EXPECT_EQ(call("uvac_SaveToFile", {f, "ab", 0}).asInt32(), 2);
    EXPECT_EQ(slurp(f), "ab");
    try {
        // FAIL() is reached only when no exception came, and it leaves the test at once. The read
        // after the block shows that a refused mode leaves the content at "ab".
        call("uvac_SaveToFile", {f, "zz", 2});
        FAIL();
    } catch (const BlockError& e) {
        EXPECT_STREQ(e.what(), "Unsupported write mode in uvac_SaveToFile");
    }
    EXPECT_EQ(slurp(f), "ab");
    // NULL content writes nothing and makes no file, and a NULL name is no error either: both
    // calls give 0.
    EXPECT_EQ(call("uvac_SaveToFile", {dir / "n.txt", null(), 0}).asInt32(), 0);
    EXPECT_FALSE(fs::exists(dir / "n.txt"));
    EXPECT_EQ(call("uvac_SaveToFile", {null(), "x", 0}).asInt32(), 0);

    // The length of 5 keeps the leading zero byte. The bytes would expose a stop at zero, a
    // changed line end or a character set conversion, since 0xff never occurs in UTF-8.
    const std::string bytes("\0\xff\r\n\xd0", 5);
    call("uvac_SaveToFile", {f, Value::text(bytes), 0});
    EXPECT_EQ(call("uvac_LoadFromFile", {f}).asText(), bytes);
    spit(dir / "empty", "");
    EXPECT_EQ(call("uvac_LoadFromFile", {dir / "empty"}).asText(), "");
    try {
        call("uvac_LoadFromFile", {dir / "missing"});
        FAIL();
    } catch (const BlockError& e) {
        // "/" binds tighter than "+", so the folder's operator builds the full path first and the
        // message is joined around it.
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + dir / "missing" + "\". No such file or directory");
    }
    // Saving creates a missing file but not the missing folders above it.
    EXPECT_THROW(call("uvac_SaveToFile", {dir / "no/such/folder", "x", 0}), BlockError);
}

TEST(FileFunctions, GetFilesListsWhatFindListsFolderByFolder) {
    TempFolder dir;
    // create_directory makes one level only, so a parent must stand before its child, as "a" does
    // before "a/deep".
    for (const char* d : {"b", "a", "a/deep", ".hidden", "b/.inner"}) fs::create_directory(dir / d);
    for (const char* f : {"z.txt", "y.txt", "n.dat", ".dot.txt", "a/1.txt", "a/deep/2.txt", "b/3.txt", ".hidden/no.txt",
                          "b/.inner/no.txt"})
        spit(dir / f, "x");
    fs::create_directory_symlink("..", dir / "a/loop");  // followed, this would never end
    // find tests a link by the link's own name, so b/link.txt belongs to the expected list as
    // well.
    fs::create_symlink(dir / "z.txt", dir / "b/link.txt");

    // VarArg passes the variable itself, so the function can fill it. The elements are numbered
    // from 0, and the result must equal their count.
    VarValue list;
    const int flags = 1 | 2;  // recursive, full names
    const Value n = call("uvac_GetFiles", {VarArg{&list}, dir.path + "/", "*.txt", flags});
    std::vector<std::string> got;
    for (std::size_t i = 0; i < list.slotCount(); ++i) got.push_back(list.getElementAt(static_cast<std::int64_t>(i)).asText());
    EXPECT_EQ(n.asInt32(), static_cast<int>(got.size()));
    // find, sorted so that a folder's own names come before those of its sub-folders.
    const std::string listed = shell("cd " + dir.path + " && find . -name '*.txt' -not -path '*/.*/*' | "
                                     "awk -F/ '{ d=$0; sub(/[^/]*$/, \"\", d); print d \"\\t\" $0 }' | "
                                     "LC_ALL=C sort -t'\t' -k1,1 -k2,2 | cut -f2");
    // The folder part is the first sort key, which gives .dot.txt, y.txt, z.txt, a/1.txt,
    // a/deep/2.txt, b/3.txt, b/link.txt. Files inside hidden folders are left out, but a hidden
    // file in a visible folder is not.
    std::vector<std::string> expected;
    std::istringstream lines(listed);
    // substr(2) drops the "./" that find puts in front: "./a/1.txt" becomes the temporary folder's
    // path plus "/a/1.txt", the full name that flag 2 asks for.
    for (std::string line; std::getline(lines, line);) expected.push_back(dir.path + "/" + line.substr(2));
    EXPECT_EQ(got, expected);

    // Appending goes on after the elements there; without it the variable starts afresh.
    VarValue two;
    two.setElementAt(0, Value::text("x"));
    two.setElementAt(1, Value::text("y"));
    // Flag 4 appends: elements 0 and 1 are taken, so the one match lands at 2. The result counts
    // only the names added by this call.
    EXPECT_EQ(call("uvac_GetFiles", {VarArg{&two}, dir.path + "/", "*.dat", 4}).asInt32(), 1);
    EXPECT_EQ(two.getElementAt(2).asText(), "n.dat");
    VarValue fresh;
    // A variable holding NULL has no elements to keep, so appending to it starts at 0.
    fresh.setValue(Value());
    EXPECT_EQ(call("uvac_GetFiles", {VarArg{&fresh}, dir.path + "/", "*.dat", 4}).asInt32(), 1);
    EXPECT_EQ(fresh.getElementAt(0).asText(), "n.dat");
    // Without flag 4 the three old elements give way to .dot.txt, n.dat, y.txt and z.txt. The
    // folder .hidden fits the mask too, but folders are not listed.
    EXPECT_EQ(call("uvac_GetFiles", {VarArg{&two}, dir.path + "/", "*.*", 0}).asInt32(), 4);
    EXPECT_EQ(two.getElementAt(0).asText(), ".dot.txt");
    // Without its closing "/" the path is part of the pattern: nothing in the folder matches.
    EXPECT_EQ(call("uvac_GetFiles", {VarArg{&two}, dir.path + "/a", "*.txt", 0}).asInt32(), 0);
    EXPECT_THROW(call("uvac_GetFiles", {Value(), dir.path + "/", "*", 0}), BlockError);  // no variable
}

TEST(FileFunctions, FileNamesTakenApart) {
    struct Case {
        const char* name;
        const char* dir;
        const char* file;
    };
    // The folder loses its closing slash, except for the root and after a double slash: "x//y"
    // gives "x//". A name ending in a slash has an empty file part, and one without a slash has an
    // empty folder part.
    for (const Case& c : {Case{"/data/a.txt", "/data", "a.txt"}, Case{"/a.txt", "/", "a.txt"}, Case{"a.txt", "", "a.txt"},
                          Case{"rel/dir/", "rel/dir", ""}, Case{"x//y", "x//", "y"}}) {
        EXPECT_EQ(call("uvac_ExtractFileDir", {c.name}).asText(), c.dir) << c.name;
        EXPECT_EQ(call("uvac_ExtractFileName", {c.name}).asText(), c.file) << c.name;
    }
    EXPECT_THROW(call("uvac_ExtractFileDir", {null()}), BlockError);
}

TEST(FileFunctions, CopyFileKeepsModeAndTimeAndNeverLeavesAHalfTarget) {
    TempFolder dir;
    const std::string src = dir / "src.sh", dst = dir / "dst.sh";
    spit(src, "#!/bin/sh\necho hi\n");
    // The mode and the old time are set before the copy because a newly written file would hardly
    // have them by chance; only a copy that carries them over can match.
    chmod(src.c_str(), 0750);
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, src.c_str(), old, 0);

    EXPECT_TRUE(call("uvac_CopyFile", {src, dst, Value::boolean(false)}).asBoolean());
    // cmp prints nothing for equal files, and "&&" skips stat when they differ, so this one text
    // proves equal content, octal mode and modification time in seconds.
    EXPECT_EQ(shell("cmp " + src + " " + dst + " && stat -c '%a %Y' " + dst), "750 1000000000\n");
    // An existing target with FailIfExists stays as it was; without it the copy replaces it.
    spit(dst, "mine");
    EXPECT_FALSE(call("uvac_CopyFile", {src, dst, Value::boolean(true)}).asBoolean());
    EXPECT_EQ(slurp(dst), "mine");
    EXPECT_TRUE(call("uvac_CopyFile", {src, dst, Value::boolean(false)}).asBoolean());
    EXPECT_EQ(slurp(dst), slurp(src));
    // The flag refuses only an existing target; here nothing is in the way, so the copy is made.
    EXPECT_TRUE(call("uvac_CopyFile", {src, dir / "new", Value::boolean(true)}).asBoolean());
    // Onto itself (also through another name) nothing happens.
    EXPECT_FALSE(call("uvac_CopyFile", {src, dir.path + "/./src.sh", Value::boolean(false)}).asBoolean());
    EXPECT_EQ(slurp(src), "#!/bin/sh\necho hi\n");
    // A missing source and a missing target folder both answer false; neither throws.
    EXPECT_FALSE(call("uvac_CopyFile", {dir / "missing", dir / "m2", Value::boolean(false)}).asBoolean());
    EXPECT_FALSE(call("uvac_CopyFile", {src, dir / "no/such/dir", Value::boolean(false)}).asBoolean());
    // No temporary file is left beside any target.
    std::size_t count = 0;
    // The three entries are src.sh, dst.sh and new. The failed copy to m2 must not have left a
    // file, or the count would be 4.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++count;
    EXPECT_EQ(count, 3u);
}

TEST(FileFunctions, TextsEnvironmentCastsAndPowers) {
    EXPECT_EQ(call("uvac_StringTurn", {"abc"}).asText(), "cba");
    EXPECT_EQ(call("uvac_StringTurn", {""}).asText(), "");
    // The reversal goes by characters: each of the two Cyrillic letters takes two bytes in UTF-8,
    // and turning the bytes round would break them.
    EXPECT_EQ(call("uvac_StringTurn", {"ёж1"}).asText(), "1жё");

    setenv("TARNWICK_TEST_ENV", "value \t\r\n", 1);
    // Trailing blanks, tabs and line ends are cut from the value. A variable set to the empty text
    // then reads as NULL, just like one that isn't set.
    EXPECT_EQ(call("uvac_GetEnvironmentVariable", {"TARNWICK_TEST_ENV"}).asText(), "value");
    setenv("TARNWICK_TEST_ENV", "", 1);
    EXPECT_TRUE(call("uvac_GetEnvironmentVariable", {"TARNWICK_TEST_ENV"}).isNull());
    unsetenv("TARNWICK_TEST_ENV");
    EXPECT_TRUE(call("uvac_GetEnvironmentVariable", {"TARNWICK_TEST_ENV"}).isNull());

    // The second argument picks the target type. A number outside 1 to 6, such as 99, hands the
    // value back unchanged, NULL included, while the six known types refuse NULL.
    EXPECT_EQ(call("uvac_Cast", {"42", 1}).type(), ValueType::Int32);
    EXPECT_EQ(call("uvac_Cast", {"42", 1}).asInt32(), 42);
    EXPECT_EQ(call("uvac_Cast", {1.5, 3}).asText(), "1.5");
    EXPECT_EQ(call("uvac_Cast", {"2.5", 2}).asDouble(), 2.5);
    EXPECT_EQ(call("uvac_Cast", {45000, 4}).type(), ValueType::DateTime);
    EXPECT_EQ(call("uvac_Cast", {45000, 5}).type(), ValueType::Double);  // a number, not a date
    EXPECT_EQ(call("uvac_Cast", {45000, 6}).type(), ValueType::Double);
    EXPECT_EQ(call("uvac_Cast", {"x", 99}).asText(), "x");
    EXPECT_TRUE(call("uvac_Cast", {null(), 99}).isNull());
    for (int t = 1; t <= 6; ++t) EXPECT_THROW(call("uvac_Cast", {null(), t}), BlockError) << t;

    EXPECT_EQ(call("uvac_Power", {2, 10}).asDouble(), 1024.0);
    // NULL stands for a result that a double can't give: the root of a negative number, or 10^400,
    // which is beyond the largest double of about 1.8e308.
    EXPECT_TRUE(call("uvac_Power", {-8, 0.5}).isNull());
    EXPECT_TRUE(call("uvac_Power", {10, 400}).isNull());
    EXPECT_THROW(call("uvac_Power", {null(), 1}), BlockError);
}

TEST(FileFunctions, PauseRunsWorkOtherThreadsPostSleepDoesNot) {
    auto pump = EventPump::ForThisThread();
    bool ran = false;
    // Posted before the sleep, so the work is already waiting while uvac_Sleep blocks; ran must
    // still be false afterwards. It is checked again only after both pauses, so the test doesn't
    // settle which of them runs it.
    pump->Post([&ran] { ran = true; });
    auto start = std::chrono::steady_clock::now();
    call("uvac_Sleep", {100});
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_FALSE(ran);
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(call("uvac_Pause", {0}).isNull());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // no wait, even on a busy machine
    // While it waits, the thread runs what others post to it.
    bool late = false;
    // The worker posts after about 30 ms, well inside the pause of 150 ms. It holds late by
    // reference, so it must be joined before the test ends; destroying a joinable std::thread
    // would also end the program.
    std::thread worker([pump, &late] {
        std::this_thread::sleep_for(30ms);
        pump->Post([&late] { late = true; });
    });
    start = std::chrono::steady_clock::now();
    call("uvac_Pause", {150});
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(late);
}

TEST(GlobalVariables, OutliveTheCallNamesWithoutRegardToCase) {
    // An empty name frees all variables. Starting from none matters because they outlive a call,
    // and a leftover from another test would upset the count of 3 below.
    call("uvac_FreeGlobalVar", {""});
    EXPECT_EQ(call("uvac_SetGlobalVar", {"Counter", 5}).asInt32(), 0);
    EXPECT_EQ(call("uvac_GetGlobalVar", {"COUNTER", 0}).asInt32(), 5);
    EXPECT_EQ(call("uvac_GetGlobalVar", {"never", "dflt"}).asText(), "dflt");
    EXPECT_EQ(call("uvac_FreeGlobalVar", {"never"}).asInt32(), 0);
    call("uvac_SetGlobalVar", {"b", "x"});
    call("uvac_SetGlobalVar", {"c", null()});
    EXPECT_EQ(call("uvac_FreeGlobalVar", {"counter"}).asInt32(), 1);
    call("uvac_SetGlobalVar", {"d", 1});
    // The three are b, c and d: counter is already freed, and c counts although its value is NULL.
    EXPECT_EQ(call("uvac_FreeGlobalVar", {""}).asInt32(), 3);
    EXPECT_EQ(call("uvac_GetGlobalVar", {"b", "gone"}).asText(), "gone");
    // A NULL name is an error and isn't taken for the empty name, which would free everything.
    EXPECT_THROW(call("uvac_FreeGlobalVar", {null()}), BlockError);
    EXPECT_THROW(call("uvac_SetGlobalVar", {null(), 1}), BlockError);

    // Feature switches take any identifier quietly; the host functions answer NULL.
    for (const Value& id : {Value(), Value::text("x"), Value::int32(0), Value::int32(5000)}) {
        EXPECT_NO_THROW(call("uvac_EnableFeature", {id}));
        EXPECT_NO_THROW(call("uvac_DisableFeature", {id}));
    }
    EXPECT_TRUE(call("uvac_uva_GetActiveDatabaseID", {}).isNull());
    EXPECT_TRUE(call("uvac_uva_GetDatabaseProp", {1, "X"}).isNull());
    // A NULL identifier is refused even though the function has nothing but NULL to answer for a
    // valid one.
    EXPECT_THROW(call("uvac_uva_GetDatabaseProp", {null(), "X"}), BlockError);
    EXPECT_TRUE(call("uvac_dbd_GetObjectProp", {1, "Name"}).isNull());
    EXPECT_FALSE(call("uvac_GetUVAVersion", {}).asText().empty());
}

}  // namespace
}  // namespace tarnwick::block::testing
