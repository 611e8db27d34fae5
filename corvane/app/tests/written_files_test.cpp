// The program's own files (settings, filter files) written over what users keep at their names:
// a link stays and its file gets the text, a private file stays private, a FIFO is written in place.
#include "corvane/app/core/filter_condition.h"
#include "corvane/app/core/ini_file.h"
#include "corvane/app/tests/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Writer {
    const char* name;
    std::function<void(const std::string&)> write;
    const char* marker;  // a text the written file holds
    bool readsFirst;  // reads the file before it writes (a FIFO gives it nothing to read)
};

const Filter kFilter{FilterNode::condition("ITEMS.TITLE", "LIKE", "Война и мир"), false};
const FilterFields kFields = {{"ITEMS.TITLE", "Название", true}};

const Writer kWriters[] = {
    {"settings", [](const std::string& p) { EXPECT_TRUE(IniFile(p).write("Main", "Key", "новое")); }, "новое", true},
    {"filter file", [](const std::string& p) { saveFilterFile(p, kFilter, kFields); }, "Война и мир", false},
};

TEST(WrittenFiles, LinksPrivateFilesAndFifosKeepWhatTheUserSet) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        testing::TempFolder folder;
        fs::create_directory(folder.file("real"));
        const std::string real = folder.file("real/file");
        std::ofstream(real) << "[Old]\nA=1\n";
        fs::create_symlink("real/file", folder.file("link"));
        w.write(folder.file("link"));
        EXPECT_TRUE(fs::is_symlink(folder.file("link")));
        EXPECT_NE(std::string::npos, slurp(real).find(w.marker)) << slurp(real);

        const std::string secret = folder.file("secret");
        std::ofstream(secret) << "[Old]\nA=1\n";
        fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
        w.write(secret);
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(secret).permissions() & fs::perms::mask);
        EXPECT_NE(std::string::npos, slurp(secret).find(w.marker)) << slurp(secret);

        if (w.readsFirst) continue;
        const std::string fifo = folder.file("fifo");
        ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
        auto drained = std::async(std::launch::async, [&] { return slurp(fifo); });
        w.write(fifo);
        EXPECT_NE(std::string::npos, drained.get().find(w.marker));
        EXPECT_TRUE(fs::is_fifo(fifo));
        for (const auto& e : fs::directory_iterator(folder.file("")))
            EXPECT_EQ(std::string::npos, e.path().filename().string().find(".tmp-")) << e.path();
    }
}

}  // namespace
}  // namespace corvane
