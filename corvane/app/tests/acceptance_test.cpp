// The real program, started as a new user would: under QT_QPA_PLATFORM=offscreen
// in fresh folders that hold only the executable and db/STORAGE.FDB.
#include "corvane/app/core/password_cipher.h"
#include "corvane/updater/tests/fake_update_service.h"
#include "corvane/updater/tests/isql_output.h"
#include "first_run_settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using corvane::PasswordCipher;
using corvane::testing::isql;
using corvane::testing::readFile;
using corvane::testing::TempFolder;
using corvane::testing::writeFile;
namespace updater = corvane::updater;

namespace {

class Program {
public:
    // prefix: a command that runs the program in turn (its last argument execs it).
    Program(const std::string& folder, std::vector<std::string> args = {}, std::vector<std::string> prefix = {})
        : folder_(folder) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        env.emplace_back("CORVANE_NONINTERACTIVE=1");
        // The engine's libraries are unloaded at exit with thread-local data
        // that the leak checker cannot walk; the unit tests check for leaks.
        env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = folder + "/Corvane";
        std::vector<char*> argv;
        for (auto& p : prefix) argv.push_back(p.data());
        if (prefix.empty()) argv.push_back(exe.data());
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        errFile_ = folder + "/stderr-" + std::to_string(counter()++) + ".txt";
        posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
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
    pid_t pid() const { return pid_; }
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

TEST_F(Acceptance, AReadOnlyDatabaseFileIsNamedInRussianAndTheProgramEnds) {
    TempFolder c;
    install(c, true);
    // Root writes through permission bits: the file becomes a read-only bind mount in a mount
    // namespace of the program's own.
    if (std::system("unshare -m --propagation private true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace here to make a read-only file";
    const std::string file = c.file("db/STORAGE.FDB");
    Program program(c.path(), {},
                    {"unshare", "-m", "--propagation", "private", "sh", "-c",
                     "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\"", "sh", file,
                     c.file("Corvane")});
    EXPECT_EQ(program.wait(), 1) << program.errors();
    const std::string errors = program.errors();
    EXPECT_NE(errors.find("Нет доступа на запись к файлу базы данных " + file), std::string::npos) << errors;
    EXPECT_EQ(errors.find("no permission"), std::string::npos) << errors;
}

TEST_F(Acceptance, StartsFromAFolderItCannotWriteAndStillRefusesASecondCopyThere) {
    TempFolder a, data;
    install(a, false);
    fs::create_directory(a.file("db"));
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        // Root writes through permission bits: the folder becomes a read-only bind mount
        // instead, in a mount namespace of the program's own (gone when it ends), with
        // the database folder bound writable over db/ as a shared install keeps it.
        if (std::system("unshare -m --propagation private true 2>/dev/null") != 0)
            GTEST_SKIP() << "no mount namespace here to make a read-only folder for root";
        fs::copy_file(database->file("STORAGE.FDB"), data.file("STORAGE.FDB"));
        prefix = {"unshare", "-m", "--propagation", "private", "sh", "-c",
                  "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && mount --bind \"$2\" \"$1/db\" && "
                  "exec \"$1/Corvane\"",
                  "sh", a.path(), data.path()};
    } else {
        fs::copy_file(database->file("STORAGE.FDB"), a.file("db/STORAGE.FDB"));
        fs::permissions(a.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    Program first(a.path(), {}, prefix);
    ASSERT_TRUE(waitFor([&] { return first.errors().find("Не удалось записать файл настроек") != std::string::npos; }))
        << first.errors();
    Program second(a.path(), {}, prefix);
    EXPECT_EQ(second.wait(), 1);
    EXPECT_NE(second.errors().find("Программа из каталога " + a.path() + " уже запущена!"), std::string::npos)
        << second.errors();
    EXPECT_EQ(first.wait(3), -1) << first.errors();  // still running: the database opened
    first.terminate();
    EXPECT_EQ(first.wait(), 0) << first.errors();
    const std::string errors = first.errors();
    EXPECT_NE(errors.find("Не удалось записать файл настроек " + a.file("Corvane.ini") + ": "), std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("уже запущена"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("блокировки"), std::string::npos) << errors;
    // Nothing could be written there (the folder really was read-only for the program).
    for (const char* name : {"Corvane.ini", "Corvane.key", "Logs", "Corvane.lock"})
        EXPECT_FALSE(fs::exists(a.file(name))) << name;
    // It starts again the same way: no key, nothing saved, no error.
    Program again(a.path(), {}, prefix);
    ASSERT_TRUE(waitFor([&] { return again.errors().find("Не удалось записать файл настроек") != std::string::npos; }))
        << again.errors();
    EXPECT_EQ(again.wait(3), -1) << again.errors();
    again.terminate();
    EXPECT_EQ(again.wait(), 0) << again.errors();
    EXPECT_EQ(again.errors().find("ключа"), std::string::npos) << again.errors();
    EXPECT_EQ(again.errors().find("terminate called"), std::string::npos) << again.errors();
    if (::geteuid() != 0) fs::permissions(a.path(), fs::perms::owner_write, fs::perm_options::add);
}

// A key file that is there but cannot be read (a folder in its place: root reads any 0600 file;
// a FIFO, whose open would wait for a writer; a link to the endless /dev/zero) is logged at each
// start and shown to nobody until a password needs it; SIGTERM ends the program as usual.
class AcceptanceKey : public Acceptance, public ::testing::WithParamInterface<const char*> {};

TEST_P(AcceptanceKey, AKeyFileThatCannotBeReadIsLoggedNotShownAtStart) {
    TempFolder a;
    install(a, true);
    const std::string kind = GetParam();
    if (kind == "folder") fs::create_directory(a.file("Corvane.key"));
    if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(a.file("Corvane.key").c_str(), 0600), 0);
    }
    if (kind == "/dev/zero") fs::create_symlink("/dev/zero", a.file("Corvane.key"));
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    for (std::size_t run = 1; run <= 2; ++run) {
        Program program(a.path());
        ASSERT_TRUE(waitFor([&] { return count(logOf(a.path()), "Удаление лог-файлов") == run; }))
            << program.errors();
        program.terminate();
        EXPECT_EQ(program.wait(), 0) << program.errors();
        EXPECT_EQ(program.errors().find("ключа"), std::string::npos) << program.errors();
    }
    const std::string log = logOf(a.path());
    const std::string failure = "Не удалось прочитать файл ключа " + a.file("Corvane.key");
    EXPECT_NE(log.find(failure), std::string::npos) << log;
    EXPECT_NE(log.find(failure, log.find(failure) + 1), std::string::npos) << log;  // both starts
}

INSTANTIATE_TEST_SUITE_P(KeyKinds, AcceptanceKey, ::testing::Values("folder", "fifo", "/dev/zero"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "/dev/zero" ? std::string("devzero")
                                                                           : std::string(info.param);
                         });

// Sets the locale variables for the programs started in its lifetime and puts them back after.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const std::string& setting) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        if (const auto eq = setting.find('='); eq != std::string::npos)
            ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    ~LocaleEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    static constexpr const char* kNames[] = {"LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Started from a folder with a Cyrillic name under a locale that is not UTF-8 (none at all,
// LC_ALL=C, a locale this machine has not generated), the program opens its database.
class AcceptanceLocale : public Acceptance, public ::testing::WithParamInterface<const char*> {};

TEST_P(AcceptanceLocale, ACyrillicFolderOpensItsDatabaseUnderAnyLocale) {
    TempFolder a;
    const std::string folder = a.file("Книги и заказы");
    fs::create_directories(folder + "/db");
    fs::copy_file(CORVANE_EXECUTABLE, folder + "/Corvane");
    fs::copy_file(database->file("STORAGE.FDB"), folder + "/db/STORAGE.FDB");
    std::optional<Program> program;
    {
        const LocaleEnvironment locale(GetParam());
        program.emplace(folder);
    }
    ASSERT_TRUE(waitFor([&] { return logOf(folder).find("Проверка базы на наличие данных") != std::string::npos; }))
        << program->errors() << logOf(folder);
    program->terminate();
    EXPECT_EQ(program->wait(), 0) << program->errors();
    EXPECT_EQ(logOf(folder).find("Ошибка при открытии файла базы данных"), std::string::npos) << logOf(folder);
}

INSTANTIATE_TEST_SUITE_P(Locales, AcceptanceLocale, ::testing::Values("", "LC_ALL=C", "LANG=ru_RU.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string p = info.param;
                             return p.empty() ? std::string("none") : p == "LC_ALL=C" ? std::string("C") : std::string("absent");
                         });

TEST_F(Acceptance, SigtermFromAnEmptySettingsFileWritesTheBars) {
    TempFolder a;
    install(a, true);
    writeFile(a.file("Corvane.ini"), "");
    Program program(a.path());
    ASSERT_TRUE(waitFor([&] { return logOf(a.path()).find("Удаление лог-файлов") != std::string::npos; }))
        << program.errors();
    program.terminate();
    EXPECT_EQ(program.wait(), 0) << program.errors();
    const std::string settings = readFile(a.file("Corvane.ini"));
    for (const char* line : {"StatusBar=1\n", "ToolbarMain=1\n", "ToolbarData=1\n", "IncSearch=0\n"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << settings;
}

TEST_F(Acceptance, IndexesAKilledLoadLeftOffAreOnAgainAfterTheNextStart) {
    TempFolder a;
    install(a, true);
    updater::testing::FakeUpdateService service;
    service.packages = {"<p><s><r i=\"700\" l=\"Supplier\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>"
                        "<i><r s=\"700\" a=\"Book\" b=\"Author\" f=\"20,00\" i=\"2\"/></i></p>"};
    const PasswordCipher cipher(PasswordCipher::loadOrCreatePassPhrase(a.file("Corvane.key")));
    const std::string settings = "[AppSettings]\nCheckNewVerOnStart=0\n[Database]\nAutoOptimizationDDB=0\n"
                                 "[KWService]\nDMode=" + service.hostPort() + "\n";
    writeFile(a.file("Corvane.ini"), settings + "ServiceUser=" + service.user +
                                         "\nServicePassword=" + cipher.encrypt(service.password) + "\n");
    std::atomic<pid_t> loading{-1};
    // The program is killed while it waits for the service to confirm its load: the
    // indexes are off, the load's transaction is not committed.
    service.onRequest = [&](const std::string& action) {
        if (action == "fix" && loading > 0) ::kill(loading, SIGKILL);
    };
    {
        Program program(a.path());
        loading = program.pid();
        EXPECT_EQ(program.wait(), 128 + SIGKILL) << program.errors();
    }
    const std::string indexes =
        "select 'off=' || count(*) from RDB$INDICES where RDB$INDEX_INACTIVE = 1 and RDB$INDEX_NAME in "
        "('SUPPLIERS_IDX1', 'ITEMS_IDX1', 'ITEMS_IDX2', 'ITEMS_IDX3', 'ITEMS_IDX4');";
    ASSERT_NE(isql(a.file("db/STORAGE.FDB"), indexes).find("off=5"), std::string::npos);

    // The next start (no account now, so no update runs) switches them on again and says so.
    writeFile(a.file("Corvane.ini"), settings);
    Program again(a.path());
    ASSERT_TRUE(waitFor([&] { return logOf(a.path()).find("ALTER INDEX ITEMS_IDX4 ACTIVE") != std::string::npos; }))
        << again.errors();
    again.terminate();
    EXPECT_EQ(again.wait(), 0) << again.errors();
    const std::string log = logOf(a.path());
    for (const char* index : {"SUPPLIERS_IDX1", "ITEMS_IDX1", "ITEMS_IDX2", "ITEMS_IDX3", "ITEMS_IDX4"})
        EXPECT_NE(log.find(std::string("Индекс ") + index + " отключен незавершенным обновлением каталога: включение"),
                  std::string::npos)
            << index << "\n" << log;
    EXPECT_NE(isql(a.file("db/STORAGE.FDB"), indexes).find("off=0"), std::string::npos);
    // The killed load left nothing behind.
    EXPECT_NE(isql(a.file("db/STORAGE.FDB"), "select 'items=' || count(*) from ITEMS;").find("items=0"),
              std::string::npos);
}
