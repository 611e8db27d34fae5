/*
 * Runs the helper against real files and devices and checks what stands on disk afterwards:
 * contents, links, modes, owners and stray names. Folder gives a test its own scratch place and
 * removes it; Put prepares files, and Read, ModeOf and Names look at the result. kWriters holds
 * one function per way of writing, so a loop puts the same expectations to them in turn. One test
 * forks a child that is killed in mid-write.
 */
#include "aside/aside_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class Folder {
public:
    Folder() {
        std::string p = (fs::temp_directory_path() / "aside-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside p and returns p's own buffer, so path_ takes a copy
        // before p goes.
        path_ = ::mkdtemp(p.data());
    }
    ~Folder() {
        // The error_code overload keeps a failed clean-up from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting lets a test compare whole lists.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string path_;
};

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// lstat shows a link as a link, not as the file it leads to. The type bits come along, hence the
// masks with 07777 in the tests.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &st));
    return st.st_mode;
}

// The three ways a writer puts bytes through the helper.
using Writer = void (*)(const std::string& path, const std::string& text);
const std::pair<const char*, Writer> kWriters[] = {
    {"WriteWholeFile", [](const std::string& p, const std::string& t) { aside::WriteWholeFile(p, t, {.sync = true}); }},
    {"by name", [](const std::string& p, const std::string& t) {
         aside::AsideFile f(p);
         // The unnamed stream is destroyed at the semicolon, which flushes and closes it before
         // Commit renames the file.
         std::ofstream(f.WritePath(), std::ios::binary | std::ios::trunc) << t;
         f.Commit();
     }},
    {"PlaceFile", [](const std::string& p, const std::string& t) {
         // The source lies beside the name written, so for a regular target on the same file
         // system PlaceFile can rename instead of copying.
         const std::string done = p + ".done";
         Put(done, t);
         aside::PlaceFile(done, p);
     }},
};

TEST(AsideFile, KeepsLinksModesAndWritesFifosInPlace) {
    for (const auto& [label, write] : kWriters) {
        SCOPED_TRACE(label);
        Folder d;
        fs::create_directory(d / "real");
        // A link (relative, through a second link) stays; the file it ends at gets the text.
        Put(d / "real/target.txt", "old");
        fs::create_symlink("real/target.txt", d / "inner");
        fs::create_symlink("inner", d / "outer");
        // FinalName goes from outer over inner to real/target.txt, so the temporary is made in
        // real and the rename leaves both links alone.
        write(d / "outer", "new");
        EXPECT_TRUE(fs::is_symlink(d / "outer"));
        EXPECT_TRUE(fs::is_symlink(d / "inner"));
        EXPECT_EQ("new", Read(d / "real/target.txt"));
        // A dangling link is followed too: the file it names is made.
        fs::create_symlink("real/made.txt", d / "dangling");
        write(d / "dangling", "made");
        EXPECT_TRUE(fs::is_symlink(d / "dangling"));
        EXPECT_EQ("made", Read(d / "real/made.txt"));
        // A private file stays private.
        Put(d / "secret.txt", "old");
        ::chmod((d / "secret.txt").c_str(), 0600);
        write(d / "secret.txt", "new secret");
        EXPECT_EQ(0600u, ModeOf(d / "secret.txt") & 07777);
        EXPECT_EQ("new secret", Read(d / "secret.txt"));
        // A FIFO is written in place while a reader drains it.
        ASSERT_EQ(0, ::mkfifo((d / "pipe").c_str(), 0644));
        // The reader needs its own thread: opening a FIFO for writing blocks until it is opened
        // for reading, and Read ends only once the writer has closed.
        auto drained = std::async(std::launch::async, [&] { return Read(d / "pipe"); });
        write(d / "pipe", "through the pipe");
        EXPECT_EQ("through the pipe", drained.get());
        EXPECT_TRUE(S_ISFIFO(ModeOf(d / "pipe")));
        // Nothing is left beside the targets.
        const std::vector<std::string> names = d.Names();
        for (const std::string& n : names) EXPECT_EQ(std::string::npos, n.find(".tmp-")) << n;
        for (const auto& e : fs::directory_iterator(d / "real"))
            EXPECT_EQ(std::string::npos, e.path().filename().string().find(".tmp-")) << e.path();
    }
}

TEST(AsideFile, ANewFileGetsTheUmasksModeAndTheOwnerStays) {
    Folder d;
    // 0666 less 027 is 0640. The umask belongs to the whole process, so the old one is put back
    // before the mode is checked.
    const mode_t mask = ::umask(027);
    aside::WriteWholeFile(d / "fresh.txt", "x");
    ::umask(mask);
    EXPECT_EQ(0640u, ModeOf(d / "fresh.txt") & 07777);
    if (::geteuid() != 0) GTEST_SKIP() << "changing an owner needs root";
    Put(d / "theirs.txt", "old");
    ASSERT_EQ(0, ::chown((d / "theirs.txt").c_str(), 65534, 65534));
    // The writer is root here and the file is not, so the constructor has to hand the temporary
    // over with fchown.
    aside::WriteWholeFile(d / "theirs.txt", "new");
    struct stat st {};
    ASSERT_EQ(0, ::stat((d / "theirs.txt").c_str(), &st));
    EXPECT_EQ(65534u, st.st_uid);
    EXPECT_EQ(65534u, st.st_gid);
}

TEST(AsideFile, ADeviceIsWrittenInPlaceAndItsErrorReported) {
    struct stat before {};
    ASSERT_EQ(0, ::stat("/dev/full", &before));
    for (const auto& [label, write] : kWriters) {
        SCOPED_TRACE(label);
        if (std::string(label) == "by name") continue;  // ofstream itself reports nothing here
        try {
            // /dev/full fails writes with ENOSPC, and that code must reach the caller unchanged.
            write("/dev/full", std::string(1 << 16, 'x'));
            ADD_FAILURE() << "a write to /dev/full reported success";
        } catch (const aside::FileError& e) {
            EXPECT_EQ(ENOSPC, e.Code());
        }
        struct stat after {};
        ASSERT_EQ(0, ::stat("/dev/full", &after));
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        // The same device number shows that the node was not replaced by another file.
        EXPECT_EQ(before.st_rdev, after.st_rdev);
    }
    ::unlink("/dev/full.done");
}

TEST(AsideFile, AFailedOrKilledWriterLeavesTheOldFileWhole) {
    Folder d;
    Put(d / "a.txt", "old");
    {
        aside::AsideFile f(d / "a.txt");
        // Only the temporary receives this; leaving the scope runs the destructor, which unlinks
        // it.
        f.Write("half");
    }  // no commit: an error before the end
    EXPECT_EQ("old", Read(d / "a.txt"));
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, d.Names());

    const pid_t child = ::fork();
    if (child == 0) {
        // SIGKILL lets no destructor run, so the temporary stays behind with the child's process
        // id in its name.
        aside::AsideFile f(d / "a.txt");
        f.Write("half");
        ::raise(SIGKILL);
    }
    int status = 0;
    // The sweep below depends on this: until the child is reaped its id still exists, kill(pid, 0)
    // succeeds, and the temporary would be kept.
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_EQ("old", Read(d / "a.txt"));
    EXPECT_EQ(2u, d.Names().size());  // the dead writer's temporary, removed by the next writer
    aside::WriteWholeFile(d / "a.txt", "new");
    EXPECT_EQ("new", Read(d / "a.txt"));
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, d.Names());
}

TEST(AsideFile, AFolderAtTheNameIsRefused) {
    Folder d;
    fs::create_directory(d / "sub");
    // The constructor refuses with EISDIR before a temporary is made.
    EXPECT_THROW(aside::WriteWholeFile(d / "sub", "x"), aside::FileError);
}

TEST(AsideFile, ALinkIsReplacedWhenNotToBeFollowed) {
    Folder d;
    Put(d / "outside.txt", "old");
    fs::create_symlink(d / "outside.txt", d / "link");
    // With followLinks off the target is the link's own name, and rename replaces a link without
    // touching what it points to.
    aside::WriteWholeFile(d / "link", "new", {.followLinks = false});
    EXPECT_FALSE(fs::is_symlink(d / "link"));
    EXPECT_EQ("new", Read(d / "link"));
    EXPECT_EQ("old", Read(d / "outside.txt"));
}

}  // namespace
