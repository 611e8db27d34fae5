// Text checks, the command line, the single-instance guard, program folders and autostart.
#include "corvane/app/core/app_folders.h"
#include "corvane/app/core/autostart.h"
#include "corvane/app/core/command_line.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/ini_file.h"
#include "corvane/app/core/single_instance.h"
#include "corvane/app/core/text_checks.h"
#include "corvane/app/core/text_util.h"
#include "fbapi/utf8_file_names.h"
#include "corvane/app/core/version_text.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <filesystem>

using namespace corvane;
using corvane::testing::TempFolder;

TEST(TextChecks, IsDigits) {
    // An empty string passes because it holds no character that could fail, so a caller that needs
    // a number has to test for emptiness itself.
    EXPECT_TRUE(isDigits(""));
    EXPECT_TRUE(isDigits("0123456789"));
    EXPECT_FALSE(isDigits("12a"));
    // A sign or a leading blank counts as a non-digit like any letter: nothing is trimmed or
    // parsed as a number first.
    EXPECT_FALSE(isDigits("-1"));
    EXPECT_FALSE(isDigits(" 1"));
}

TEST(TextChecks, IsValidAddress) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"0.0.0.0", true},          {"192.168.1.255", true},     {"192.168.1.256", false},
        {"10.1.2", false},          {"1.2.3.4.5", false},        {"1.2.3.0004", false},
        {"http://host.ru", true},   {"HTTP://www.ab", true},     {"http://localhost", false},
        {"ftp://a.b.ru", true},     {"ivan@mail.ru", true},      {"ivan.petrov@mail.ru", false},
        {"mailto:ivan@mail.ru", true}, {"www.site.ru", false},   {"WWW.site.ru", false},
        {"news:group.x", false},    {"C:\\price\\list.xls", false}, {"/home/u/price.xls", false},
        {"a.b", false},             {"host.ru.", false},         {"a@b..ru", false},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed text tells which row
    // failed.
    for (const auto& c : cases) EXPECT_EQ(isValidAddress(c.text), c.valid) << c.text;
}

TEST(CommandLine, SwitchesAreComparedWholeAfterLowerCasing) {
    // "sqllogs" shows that a known switch at the start of a word is not enough. "br" is accepted
    // without touching either flag, while the Cyrillic "БР" is a different string and lands in the
    // unknown list, which keeps the order of the arguments.
    const auto cl = CommandLine::parse({"SQLLOG", "Lbs", "br", "x", "sqllogs", "БР"});
    EXPECT_TRUE(cl.sqlLog);
    EXPECT_TRUE(cl.limitedBuffer);
    EXPECT_EQ(cl.unknown, (std::vector<std::string>{"x", "sqllogs", "БР"}));
    EXPECT_EQ(CommandLine::unknownMessage("x"), "Не известный параметр x");
    const auto none = CommandLine::parse({"br"});
    EXPECT_FALSE(none.sqlLog || none.limitedBuffer || !none.unknown.empty());
}

// The second guard is refused within the same process, so ownership belongs to the object and not
// to the process. The inner block ends the life of the first guard, and only that frees the folder
// for the last one.
TEST(SingleInstance, OneCopyPerFolder) {
    TempFolder a, b;
    {
        SingleInstance first(a.path());
        ASSERT_TRUE(first.acquired());
        SingleInstance second(a.path());
        EXPECT_FALSE(second.acquired());
        SingleInstance elsewhere(b.path());
        EXPECT_TRUE(elsewhere.acquired());
    }
    SingleInstance again(a.path());
    EXPECT_TRUE(again.acquired());
}

TEST(SingleInstance, ACrashedCopyDoesNotBlockTheNext) {
    TempFolder a;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child takes the guard in its own process and is then killed with SIGKILL, so no
    // destructor runs there. The guard therefore has to rest on something the system releases when
    // a process dies.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child stays in this branch: it pauses with the guard held until the signal comes, and
    // _exit keeps it from running the rest of the test program.
    if (child == 0) {
        SingleInstance held(a.path());
        const char c = held.acquired() ? 1 : 0;
        // One byte carries both the news that the attempt is over and its result, 1 for acquired
        // and 0 for refused.
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // The read blocks until the child has tried for the guard, so the parent needs no sleep to get
    // the order right.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    EXPECT_FALSE(SingleInstance(a.path()).acquired());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // waitpid has returned by now, so the child is fully gone; a check straight after the kill
    // could still meet a living owner.
    EXPECT_TRUE(SingleInstance(a.path()).acquired());
}

TEST(SingleInstance, EverySpellingOfOneFolderIsOneGuardAndNothingIsWritten) {
    TempFolder a;
    std::filesystem::create_directory(a.file("sub"));
    // The link points back at the folder that contains it, giving a second path to the same
    // directory.
    std::filesystem::create_directory_symlink(a.path(), a.file("link"));
    SingleInstance first(a.path());
    ASSERT_TRUE(first.acquired());
    for (const std::string& spelling : {a.path() + "/", a.file("link"), a.file("sub/..")}) {
        EXPECT_EQ(SingleInstance::socketName(spelling), SingleInstance::socketName(a.path())) << spelling;
        SingleInstance other(spelling);
        EXPECT_FALSE(other.acquired()) << spelling;
        // Being refused by a running copy is not an error: failure() stays empty, which lets a
        // caller tell the two cases apart.
        EXPECT_EQ(other.failure(), "") << spelling;
        EXPECT_EQ(other.refusalMessage(spelling), "Программа из каталога " + spelling + " уже запущена!");
    }
    // A subfolder is a folder of its own, so its name must differ from that of its parent.
    EXPECT_NE(SingleInstance::socketName(a.file("sub")), SingleInstance::socketName(a.path()));
    // The guard needs nothing in the folder: only what the test made is there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(a.path()), {}), 2);
}

TEST(AppFolders, KindsAreCreatedOnDemand) {
    TempFolder dir;
    // A kind outside the known ones yields an empty path, and the entry count of 0 below proves
    // that nothing was created on the way.
    EXPECT_EQ(appFolder(dir.path(), 5, nullptr), "");
    EXPECT_EQ(appFolder(dir.path(), -1, nullptr), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
    EXPECT_EQ(appFolder(dir.path(), 4, nullptr), dir.path() + "/updates/");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("updates")));
    EXPECT_EQ(appFolder(dir.path(), 0, nullptr), dir.path() + "/db/");
    EXPECT_EQ(appFolder(dir.path(), 3, nullptr), dir.path() + "/Logs/");
    // A plain file already bearing the name makes it impossible to create the directory, whatever
    // rights the test runs with.
    corvane::testing::writeFile(dir.file("script"), "a file in the way");
    try {
        appFolder(dir.path(), 2, nullptr);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Ошибка при создании каталога " + dir.path() + "/script/");
    }
}

TEST(AutoStart, EntryHoldsExactlyTheNameAndQuotedPath) {
    TempFolder dir;
    // The config/autostart folders do not exist yet in the fresh folder, so switching the entry on
    // has to create them as well.
    AutoStart autostart(nullptr, dir.file("config/autostart/corvane.desktop"));
    const std::string name = "Корвейн.Велмар©";
    const std::string path = "\"/opt/corvane/Corvane\"";
    EXPECT_FALSE(autostart.isSet(name, path));
    autostart.set(true, name, path);
    EXPECT_TRUE(autostart.isSet(name, path));
    // The quotes belong to the compared value, and the next checks show that letter case and the
    // name count too.
    EXPECT_FALSE(autostart.isSet(name, "/opt/corvane/Corvane"));
    EXPECT_FALSE(autostart.isSet(name, "\"/OPT/corvane/Corvane\""));
    EXPECT_FALSE(autostart.isSet("", path));
    IniFile entry(autostart.entryFile());
    EXPECT_EQ(entry.readString("Desktop Entry", "Type"), "Application");
    autostart.set(false, name, path);
    EXPECT_FALSE(std::filesystem::exists(autostart.entryFile()));
    autostart.set(false, name, path);  // removing twice is no failure
}

TEST(VersionText, FourNumbers) {
    const std::string v = fileVersionString();
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 3);
}

// A process whose LC_CTYPE is not UTF-8 takes C.UTF-8 for it; the other categories stay. Each
// case runs in a child, whose locale it changes.
TEST(Utf8FileNames, TheCtypeBecomesUtf8AndTheOtherCategoriesStay) {
    for (const char* start : {"C", "POSIX", "C.UTF-8"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Exit code 2 means the starting locale could not be set and 1 that a check failed;
            // the parent accepts only 0.
            if (!::setlocale(LC_ALL, start)) ::_exit(2);
            // The name is copied into a string because a later setlocale call may overwrite the
            // buffer it returned.
            const std::string numeric = ::setlocale(LC_NUMERIC, nullptr);
            fbapi::useUtf8FileNames();
            ::_exit(fbapi::ctypeIsUtf8() && numeric == ::setlocale(LC_NUMERIC, nullptr) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // WIFEXITED comes first since a child ended by a signal has no meaningful exit status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << start;
    }
}
