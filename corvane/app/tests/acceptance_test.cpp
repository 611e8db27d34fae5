// The real program, started as a new user would: under QT_QPA_PLATFORM=offscreen
// in fresh folders that hold only the executable and db/STORAGE.FDB.
#include "first_run_settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <regex>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using corvane::testing::readFile;
using corvane::testing::TempFolder;

namespace {

class Program {
public:
    Program(const std::string& folder, std::vector<std::string> args = {}) : folder_(folder) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        env.emplace_back("CORVANE_NONINTERACTIVE=1");
        // The engine's libraries are unloaded at exit with thread-local data
        // that the leak checker cannot walk; the unit tests check for leaks.
        env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = folder + "/Corvane";
        std::vector<char*> argv{exe.data()};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        errFile_ = folder + "/stderr-" + std::to_string(counter()++) + ".txt";
        posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Exit code, or -1 when it has not ended within the time.
    int wait(int seconds = 60) {
        for (int i = 0; i < seconds * 10; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }
    void terminate() { ::kill(pid_, SIGTERM); }
    std::string errors() const { return readFile(errFile_); }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::string folder_;
    std::string errFile_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

std::string logOf(const std::string& folder) {
    if (!fs::exists(folder + "/Logs")) return {};
    for (const auto& e : fs::directory_iterator(folder + "/Logs"))
        if (e.path().filename().string().rfind("msg", 0) == 0) return readFile(e.path().string());
    return {};
}

bool waitFor(const std::function<bool()>& ready, int seconds = 60) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class Acceptance : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database = new TempFolder;
        const std::string command =
            std::string(CORVANE_DB_DIR) + "/make-storage-db '" + database->file("STORAGE.FDB") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() {
        delete database;
        database = nullptr;
    }
    // A folder with the program and, when asked, its database.
    static void install(const TempFolder& folder, bool withDatabase) {
        fs::copy_file(CORVANE_EXECUTABLE, folder.file("Corvane"));
        if (withDatabase) {
            fs::create_directory(folder.file("db"));
            fs::copy_file(database->file("STORAGE.FDB"), folder.file("db/STORAGE.FDB"));
        }
    }
    static TempFolder* database;
};

TempFolder* Acceptance::database = nullptr;


}  // namespace

TEST_F(Acceptance, FirstStartSecondCopyAnotherFolderAndTheSessionEnd) {
    TempFolder a, b;
    install(a, true);
    install(b, true);

    Program first(a.path());
    ASSERT_TRUE(waitFor([&] { return logOf(a.path()).find("Удаление лог-файлов") != std::string::npos; }))
        << first.errors();
    EXPECT_EQ(readFile(a.file("Corvane.ini")), kFirstRunSettings);
    const std::string log = logOf(a.path());
    EXPECT_TRUE(std::regex_search(log, std::regex("^\\$ \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d "
                                                   "Запуск программы v\\.\\d+\\.\\d+\\.\\d+\\.\\d+\n")))
        << log;
    EXPECT_TRUE(fs::exists(a.file("Corvane.key")));

    Program second(a.path());
    EXPECT_EQ(second.wait(), 1);
    EXPECT_NE(second.errors().find("Программа из каталога " + a.path() + " уже запущена!"), std::string::npos)
        << second.errors();
    // The second copy writes no log (the first one goes on logging its update schedule).
    const std::string after = logOf(a.path());
    EXPECT_EQ(after.substr(0, log.size()), log);
    EXPECT_EQ(after.find("Запуск программы", log.size()), std::string::npos) << after;

    Program other(b.path(), {"x", "SQLLOG", "Lbs", "br"});
    ASSERT_TRUE(waitFor([&] { return logOf(b.path()).find("Удаление лог-файлов") != std::string::npos; }))
        << other.errors();
    ASSERT_TRUE(waitFor([&] { return logOf(b.path()).find("cmkLimitedBufferSize enabled") != std::string::npos; }));
    // The switches are read once the start-up has been logged.
    EXPECT_TRUE(waitFor([&] { return other.errors().find("Не известный параметр x") != std::string::npos; }))
        << other.errors();
    EXPECT_EQ(other.errors().find("Не известный параметр br"), std::string::npos);

    // SIGTERM takes the path of the desktop session's end: no question, settings written.
    first.terminate();
    other.terminate();
    EXPECT_EQ(first.wait(), 0) << first.errors();
    EXPECT_EQ(other.wait(), 0) << other.errors();
    EXPECT_NE(logOf(a.path()).find("Завершение сеанса Windows: WMEndSession"), std::string::npos);
    const std::string settings = readFile(a.file("Corvane.ini"));
    EXPECT_NE(settings.find("HideAppOnStart="), std::string::npos) << settings;

    // The first copy has ended, so its folder starts again.
    Program again(a.path());
    ASSERT_TRUE(waitFor([&] {
        const std::string l = logOf(a.path());
        return l.find("Запуск программы") != l.rfind("Запуск программы") &&
               l.rfind("Удаление лог-файлов") > l.rfind("Запуск программы");
    })) << again.errors();
    again.terminate();
    EXPECT_EQ(again.wait(), 0) << again.errors();
}

TEST_F(Acceptance, WithoutTheDatabaseFileTheProgramSaysSoAndEnds) {
    TempFolder c;
    install(c, false);
    Program program(c.path());
    EXPECT_EQ(program.wait(), 1);
    EXPECT_NE(program.errors().find("Файл базы данных не найден!\n" + c.path() + "/db/STORAGE.FDB"),
              std::string::npos)
        << program.errors();
    EXPECT_FALSE(fs::exists(c.file("Logs")));
    EXPECT_FALSE(fs::exists(c.file("Corvane.ini")));
}

TEST_F(Acceptance, ALockFileThatCannotBeMadeIsNamedWithTheReasonNotTakenForAnotherCopy) {
    TempFolder d;
    install(d, true);
    // A link into a missing folder: the lock file cannot be made, as in a read-only folder, even for root.
    fs::create_symlink(d.file("no/such/folder/Corvane.lock"), d.file("Corvane.lock"));
    Program program(d.path());
    EXPECT_EQ(program.wait(), 1);
    const std::string errors = program.errors();
    EXPECT_NE(errors.find("Не удалось создать файл блокировки " + d.file("Corvane.lock")), std::string::npos) << errors;
    EXPECT_NE(errors.find("No such file or directory"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("уже запущена"), std::string::npos) << errors;
}
