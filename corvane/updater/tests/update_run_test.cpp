// A whole data update against the fake update service and a real storage database.
#include "corvane/updater/catalogue_indexes.h"
#include "corvane/updater/data_updater.h"
#include "corvane/updater/package_loader.h"
#include "corvane/updater/unfinished_load.h"
#include "corvane/updater/version_check.h"

#include "fake_update_service.h"
#include "updater_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvane::updater::testing {
namespace {

const std::string kPackage1 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<p>\n"
    " <s><r i=\"501\" l=\"Книжный двор\" a=\"111-22-33\" b=\"\" c=\"dvor@example.com\" o=\"2026-12-01 10:00:00\"/>\n"
    "    <r i=\"502\" l=\"O'Brien &amp; Co\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>\n"
    " <i><r s=\"501\" a=\"Война и мир\" b=\"Толстой Л.Н.\" c=\"Эксмо\" d=\"2020\" e=\"твёрдая\" f=\"512.50\" "
    "g=\"978-5-04-116491-5\" h=\"K1\" i=\"9001\" j=\"3\" o=\"2026-12-01 10:00:00\"/>\n"
    "    <r s=\"501\"><a>Title'); DELETE FROM ITEMS; --</a><b>Doe</b><f>12,5</f><i>9002</i><d>19x</d></r></i>\n"
    "</p>\n";

const std::string kPackage2 =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
    "<p><i><r s=\"502\" a=\"\xCC\xE0\xF1\xF2\xE5\xF0 \xE8 \xCC\xE0\xF0\xE3\xE0\xF0\xE8\xF2\xE0\" "
    "b=\"\xC1\xF3\xEB\xE3\xE0\xEA\xEE\xE2\" f=\"300\" i=\"9003\"/>\n"
    "  <r s=\"999\" a=\"unknown supplier\" i=\"1\"/></i>\n"
    "<u><r s=\"501\" i=\"9001\" f=\"600.00\" j=\"4\"/></u></p>\n";

struct UpdateFixture : ::testing::Test {
    Gate gate;  // outlives the service, whose handlers may still wait in it
    FakeUpdateService service;
    TestHost host;
    TestProgress progress;
    ServiceLink link;
    UpdaterTimes times{.sendRetryPauseMs = 10, .busyStepMs = 1, .maxSessionRecoveries = 2};

    UpdateFixture() {
        service.packages = {kPackage1, kPackage2};
        host.set("KWService/DMode", service.hostPort());
        host.set("KWService/ServiceUser", service.user);
        host.set("KWService/ServicePassword", service.password);
        host.set("Database/CountUpdates", "0");
    }

    Rows items() { return host.rows("SELECT SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, RYEAR, PRICE, NUM FROM ITEMS ORDER BY ALT_ID"); }
    Rows suppliers() { return host.rows("SELECT ID, ALT_ID, NAME, PHONE, EMAIL FROM SUPPLIERS ORDER BY ALT_ID"); }
    Rows inactiveIndexes() {
        return host.rows("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1");
    }
    // The number a log line "<level> <prefix>N" carries; "" when there is no such line.
    std::string loggedNumber(const std::string& prefix) {
        for (const auto& line : host.logLines()) {
            const auto at = line.find(prefix);
            if (at != std::string::npos) return line.substr(at + prefix.size());
        }
        return {};
    }
};

bool isNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

TEST_F(UpdateFixture, FullUpdateLoadsExactlyThePackagesRowsAndCommitsAfterFix) {
    DataUpdater updater(link, host, progress, times);
    ASSERT_EQ(updater.run(UpdateKind::Full), UpdateResult::Done);

    const std::vector<std::string> order{"checkauth", "setup", "init", "query0", "query1", "end", "checkauth", "fix"};
    EXPECT_EQ(service.requests(), order);
    // The first session id is kept and sent with every request but check-auth.
    const auto cookies = service.sessionCookies();
    for (std::size_t i = 1; i < cookies.size(); ++i) {
        if (order[i] != "checkauth") {
            EXPECT_NE(cookies[i].find("fake1x0123456789"), std::string::npos) << order[i];
        }
    }
    EXPECT_EQ(service.lastLogonBody(), "user=shop&pass=p%26ss+word");

    const auto s = suppliers();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0][1], "501");
    EXPECT_EQ(s[0][2], "Книжный двор");
    EXPECT_EQ(s[0][4], "dvor@example.com");
    EXPECT_EQ(s[1][2], "O'Brien & Co");
    const std::string id501 = s[0][0], id502 = s[1][0];

    const Rows expected{
        {id501, "9001", "Война и мир", "Толстой Л.Н.", "2020", "600.00", "4"},
        {id501, "9002", "Title'); DELETE FROM ITEMS; --", "Doe", "<null>", "12.50", "<null>"},
        {id502, "9003", "Мастер и Маргарита", "Булгаков", "<null>", "300.00", "<null>"},
    };
    EXPECT_EQ(items(), expected);
    EXPECT_TRUE(inactiveIndexes().empty());
    EXPECT_TRUE(host.logHas("local supplier id not found, skip record"));
    EXPECT_FALSE(host.logHas("fake1x0123456789"));  // the session id is masked in the log

    EXPECT_EQ(host.get("KWService/LastUpdateDate"), "13.12.2026");
    EXPECT_EQ(host.get("KWService/LastUpdateTime"), "10:11:12");
    EXPECT_EQ(host.get("Database/CountUpdates"), "1");
    EXPECT_EQ(host.get("KWService/LogonAttemps"), "6");
    EXPECT_EQ(host.alarmTime, "03:00");

    // The init request goes through the second transport, which asks for HTML first.
    const auto accepts = service.acceptHeaders();
    ASSERT_EQ(accepts.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(accepts[i], order[i] == "init" ? "text/html, */*" : "*/*") << order[i];
    // The load transaction is named by its number when it starts and commits.
    const std::string id = loggedNumber("5 StartTransaction ID=");
    EXPECT_TRUE(isNumber(id)) << id;
    EXPECT_EQ(loggedNumber("5 CommitTransaction ID="), id);
}

// True when every expected text starts a line of `lines`, in this order.
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    std::size_t at = 0;
    for (const auto& line : lines)
        if (at < expected.size() && line.rfind(expected[at], 0) == 0) ++at;
    return at == expected.size();
}

TEST_F(UpdateFixture, TheLoadTellsItsStepsAndKeepsTheLookupIndexOnForChangedRows) {
    // kPackage2 updates a row: the lookup index stays on while the others are off.
    Rows offDuringLoad;
    progress.onStatus = [&](const std::string& text) {
        if (text.rfind("Обработано пакетов 2", 0) == 0) offDuringLoad = inactiveIndexes();
    };
    DataUpdater updater(link, host, progress, times);
    ASSERT_EQ(updater.run(UpdateKind::Full), UpdateResult::Done);
    std::sort(offDuringLoad.begin(), offDuringLoad.end());
    EXPECT_EQ(offDuringLoad, (Rows{{"ITEMS_IDX2"}, {"ITEMS_IDX3"}, {"ITEMS_IDX4"}, {"SUPPLIERS_IDX1"}}));
    EXPECT_TRUE(inactiveIndexes().empty());
    const auto log = host.logLines();
    EXPECT_TRUE(inOrder(log, {"5 Отключение индексации данных SUPPLIERS", "5 ALTER INDEX SUPPLIERS_IDX1 INACTIVE",
                              "5 Отключение индексации данных ITEMS", "5 Индекс ITEMS_IDX1 не отключается",
                              "5 ALTER INDEX ITEMS_IDX2 INACTIVE", "5 ALTER INDEX ITEMS_IDX4 INACTIVE",
                              "5 StartTransaction ID=", "5 Удаление данных во временных таблицах",
                              "1 ___SUPPLIERS_TMP", "1 ___ITEMS_TMP", "5 Полное удаление данных о поставщиках",
                              "1 ___ITEMS", "5 Фиксация данных", "5 CommitTransaction ID=",
                              "5 Индексациы данных SUPPLIERS", "5 ALTER INDEX SUPPLIERS_IDX1 ACTIVE",
                              "5 Индексация данных ITEMS", "5 ALTER INDEX ITEMS_IDX2 ACTIVE",
                              "5 ALTER INDEX ITEMS_IDX4 ACTIVE", "5 Индексациы данных завершена",
                              "5 Применение изменений...", "5 StartTransaction ID=", "5 CommitTransaction ID=",
                              "1 Обновление данных RUP_SUCCESSFUL"}));
    EXPECT_FALSE(host.logHas("ALTER INDEX ITEMS_IDX1"));
    // The catalogue's reading after the load runs in a transaction of its own.
    std::vector<std::string> ids;
    for (const auto& line : log)
        if (line.rfind("5 StartTransaction ID=", 0) == 0) ids.push_back(line.substr(22));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(std::find(log.begin(), log.end(), "5 CommitTransaction ID=" + ids[1]), log.end());
    EXPECT_TRUE(inOrder(progress.statuses,
                        {"Отключение индексации данных...", "Отключение индексации данных каталога...",
                         "Подготовка данных...", "Фиксация данных...", "Индексация данных...",
                         "Индексация данных каталога...", "Применение изменений..."}));
    EXPECT_TRUE(inOrder(progress.tasks, {"Отключение индексации данных...", "Отключение индексации данных каталога...",
                                         "Индексация данных...", "Индексация данных каталога..."}));

    // A package of inserts only: every index is off for the load.
    service.packages = {kPackage1};
    offDuringLoad.clear();
    progress.onStatus = [&](const std::string& text) {
        if (text.rfind("Обработано пакетов 1", 0) == 0) offDuringLoad = inactiveIndexes();
    };
    DataUpdater second(link, host, progress, times);
    ASSERT_EQ(second.run(UpdateKind::Full), UpdateResult::Done);
    EXPECT_EQ(offDuringLoad.size(), 5u);
    EXPECT_TRUE(inactiveIndexes().empty());
}

TEST_F(UpdateFixture, SomethingRaisedThatIsNoExceptionEndsTheLoadOrIsOnlyLoggedAfterIt) {
    // Thrown from the progress display: during the load it rolls back, after it only a log line.
    progress.onStatus = [](const std::string& text) {
        if (text.rfind("Обработано пакетов 2", 0) == 0) throw 42;
    };
    DataUpdater updater(link, host, progress, times);
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Error);
    EXPECT_TRUE(host.logHas("2 Неизвестная ошибка при обработке пакетов"));
    EXPECT_TRUE(host.logHas("5 ModTransaction.Rollback ID="));
    EXPECT_TRUE(items().empty());
    EXPECT_TRUE(inactiveIndexes().empty());

    progress.onStatus = [](const std::string& text) {
        if (text == "Применение изменений...") throw 42;
    };
    DataUpdater second(link, host, progress, times);
    EXPECT_EQ(second.run(UpdateKind::Full), UpdateResult::Done);
    EXPECT_TRUE(host.logHas("2 Неизвестная ошибка при переоткрытии базы данных"));
    EXPECT_EQ(items().size(), 3u);
}

TEST_F(UpdateFixture, RefusedFixLeavesTheDatabaseUnchanged) {
    host.exec("INSERT INTO SUPPLIERS (ALT_ID, NAME) VALUES (7, 'old')");
    host.exec("INSERT INTO ITEMS (SUPPLIER_ID, ALT_ID, TITLE) SELECT ID, 1, 'old offer' FROM SUPPLIERS");
    const auto itemsBefore = items();
    const auto suppliersBefore = suppliers();
    service.refuseFix = true;
    DataUpdater updater(link, host, progress, times);
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Error);
    EXPECT_EQ(items(), itemsBefore);
    EXPECT_EQ(suppliers(), suppliersBefore);
    EXPECT_TRUE(inactiveIndexes().empty());
    const std::vector<std::string> order{"checkauth", "setup", "init", "query0", "query1", "end", "checkauth", "fix", "end"};
    EXPECT_EQ(service.requests(), order);
    EXPECT_EQ(host.get("KWService/LastUpdateDate"), "<none>");
    const std::string id = loggedNumber("5 StartTransaction ID=");
    EXPECT_TRUE(isNumber(id)) << id;
    EXPECT_EQ(loggedNumber("5 ModTransaction.Rollback ID="), id);
    EXPECT_EQ(loggedNumber("5 CommitTransaction ID="), "");
}

TEST_F(UpdateFixture, AKilledLoadsDatabaseIsRewrittenAndItsIndexesSwitchedOnBeforeTheNextUpdate) {
    EXPECT_EQ(reactivateCatalogueIndexes(host), 0);
    EXPECT_FALSE(catalogueLoadUnfinished(host));
    host.exec("INSERT INTO SUPPLIERS (ALT_ID, NAME) VALUES (7, 'old')");
    const auto suppliersBefore = suppliers();
    host.exec("ALTER INDEX SUPPLIERS_IDX1 INACTIVE");
    host.exec("ALTER INDEX ITEMS_IDX3 INACTIVE");
    ASSERT_EQ(inactiveIndexes().size(), 2u);
    // Also when the update itself fails before it loads anything.
    host.set("KWService/DMode", "127.0.0.1:1");
    DataUpdater updater(link, host, progress, times);
    EXPECT_EQ(updater.run(UpdateKind::Incremental), UpdateResult::Error);
    EXPECT_TRUE(inactiveIndexes().empty());
    EXPECT_TRUE(host.logHas("4 Индекс ITEMS_IDX3 отключен незавершенным обновлением каталога: включение"));
    EXPECT_TRUE(host.logHas("4 Индекс SUPPLIERS_IDX1 отключен незавершенным обновлением каталога: включение"));
    EXPECT_TRUE(host.logHas("5 ALTER INDEX ITEMS_IDX3 ACTIVE"));
    EXPECT_FALSE(host.logHas("ALTER INDEX ITEMS_IDX1 ACTIVE"));  // only those found off
    // Rewritten first: a kill during the rewrite leaves the indexes off, and the next start rewrites again.
    EXPECT_TRUE(inOrder(host.logLines(), {"4 Обновление каталога не было завершено: оптимизация базы данных",
                                          "2 Восстановление базы данных завершено успешно",
                                          "4 Индекс ITEMS_IDX3 отключен незавершенным обновлением каталога: включение"}));
    EXPECT_NE(std::find(progress.tasks.begin(), progress.tasks.end(), "Оптимизация базы данных..."), progress.tasks.end());
    EXPECT_EQ(suppliers(), suppliersBefore);
    EXPECT_FALSE(catalogueLoadUnfinished(host));
}

TEST_F(UpdateFixture, CancelDuringThePackage2LoadRollsBackAndReactivatesIndexes) {
    host.exec("INSERT INTO SUPPLIERS (ALT_ID, NAME) VALUES (7, 'old')");
    const auto itemsBefore = items();
    const auto suppliersBefore = suppliers();
    DataUpdater updater(link, host, progress, times);
    progress.onStatus = [&updater](const std::string& text) {
        if (text.rfind("Обработано пакетов 2 из 2", 0) == 0) updater.cancel();
    };
    // The cancel comes while package 2 is being loaded: its blocks are not handled.
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Cancelled);
    EXPECT_EQ(items(), itemsBefore);
    EXPECT_EQ(suppliers(), suppliersBefore);
    EXPECT_TRUE(inactiveIndexes().empty());
    EXPECT_EQ(service.requests().back(), "end");  // no fix was sent
    EXPECT_TRUE(host.logHas("___Прекращено пользователем"));
}

// A cancellation the user confirms after the load committed, or after the run ended,
// changes nothing: the run reports what happened.
TEST_F(UpdateFixture, ACancelAfterTheCommitLeavesTheResultAsTheRunEnded) {
    DataUpdater updater(link, host, progress, times);
    bool refused = false;
    progress.onStatus = [&](const std::string& text) {
        if (text == "Применение изменений...") refused = !updater.cancel();
    };
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Done);
    EXPECT_TRUE(refused);
    EXPECT_EQ(items().size(), 3u);
    EXPECT_EQ(host.get("KWService/LastUpdateDate"), "13.12.2026");
    EXPECT_FALSE(updater.cancel());
    EXPECT_EQ(updater.result(), UpdateResult::Done);
    EXPECT_TRUE(host.logHas("4 Отмена процесса обновления не выполнена: данные уже загружены"));

    // A run that failed stays failed.
    progress.onStatus = nullptr;
    host.set("KWService/DMode", "127.0.0.1:1");
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Error);
    const auto refusals = [&] {
        const auto lines = host.logLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("данные уже загружены") != std::string::npos;
        });
    };
    const auto before = refusals();
    EXPECT_FALSE(updater.cancel());
    EXPECT_EQ(updater.result(), UpdateResult::Error);
    EXPECT_EQ(refusals(), before);  // nothing was loaded: the refusal would not be true
}

// The service counts the packages as delivered once it takes the fix: a cancel while the fix is
// under way (the service answering late) is refused, and the load is committed.
TEST_F(UpdateFixture, ACancelWhileTheFixIsUnderWayIsRefusedAndTheLoadCommitted) {
    DataUpdater updater(link, host, progress, times);
    bool refused = false;
    service.onRequest = [&](const std::string& action) {
        if (action != "fix") return;
        refused = !updater.cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Done);
    EXPECT_TRUE(refused);
    EXPECT_EQ(items().size(), 3u);
    EXPECT_EQ(service.requests().back(), "fix");
    EXPECT_TRUE(host.logHas("Отмена процесса обновления не выполнена: данные уже загружены"));
    EXPECT_FALSE(host.logHas("Запрос прерван"));
}

// The commit logs on again before its fix: a cancel during that log-on (the service busy and the
// program waiting ten minutes to try again, or the service silent at the check-auth) ends the run
// as cancelled at once, rolls the load back and releases the session with "end"; Cancel stays on
// until the fix is about to go out.
TEST_F(UpdateFixture, ACancelDuringTheCommitsLogOnRollsBackAndSendsOnlyEnd) {
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "busy" : "silent");
        Gate held;  // outlives the service, whose handlers may still wait in it
        FakeUpdateService svc;
        svc.packages = service.packages;
        host.set("KWService/DMode", svc.hostPort());
        host.set("KWService/LogonSleepDuration", "600");
        times.busyStepMs = 100;
        times.releaseAfterCancelMs = 2000;
        const auto itemsBefore = items();
        TestProgress watched;
        DataUpdater updater(link, host, watched, times);
        std::promise<void> reached;
        std::atomic<bool> cancelWasOn{false};
        const auto reach = [&] {
            cancelWasOn = watched.cancelEnabled.load();
            reached.set_value();
        };
        int checkAuths = 0;
        svc.onRequest = [&](const std::string& action) {
            if (action != "checkauth" || ++checkAuths != 2) return;
            if (busy) {
                svc.busyAnswers = 1000;
            } else {
                reach();
                held.wait();
            }
        };
        watched.onTask = [&](const std::string& text) {
            if (busy && text == "Ожидание 600 сек.") reach();
        };
        auto run = std::async(std::launch::async, [&] { return updater.run(UpdateKind::Full); });
        ASSERT_EQ(reached.get_future().wait_for(std::chrono::minutes(2)), std::future_status::ready);
        EXPECT_TRUE(cancelWasOn);
        EXPECT_TRUE(updater.cancel());
        // Without the cancel the run would wait ten minutes, or the service's answer forever.
        const bool ended = run.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
        held.open();
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.get(), UpdateResult::Cancelled);
        EXPECT_EQ(items(), itemsBefore);
        EXPECT_TRUE(inactiveIndexes().empty());
        const auto requests = svc.requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "fix"), 0);
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[requests.size() - 2], "checkauth");
        EXPECT_EQ(requests.back(), "end");
        EXPECT_EQ(updater.result(), UpdateResult::Cancelled);
        EXPECT_FALSE(host.logHas("данные уже загружены"));
        EXPECT_TRUE(host.logHas("___Прекращено пользователем"));
    }
}

TEST_F(UpdateFixture, CancelDuringTheDownloadEndsTheSession) {
    DataUpdater updater(link, host, progress, times);
    service.onRequest = [&updater](const std::string& action) {
        if (action == "query1") updater.cancel();
    };
    EXPECT_EQ(updater.run(UpdateKind::Incremental), UpdateResult::Cancelled);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(service.requests().back(), "end");
}

TEST_F(UpdateFixture, MalformedValuesRefuseThePackageAndRollBack) {
    for (const std::string bad : {"<d><r s=\"501\" i=\"1 OR 1=1\"/></d>", "<u><r s=\"501\" i=\"9001\" d=\"x\"/></u>",
                                  "<u><r s=\"501\" i=\"9001\"/></u>", "<u><r s=\"501\" i=\"9001\" z=\"1\"/></u>",
                                  "<s><r i=\"5x\"/></s>"}) {
        service.packages = {kPackage1, "<p>" + bad + "</p>"};
        DataUpdater updater(link, host, progress, times);
        EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Error) << bad;
        EXPECT_TRUE(items().empty()) << bad;
        EXPECT_TRUE(suppliers().empty()) << bad;
        EXPECT_TRUE(inactiveIndexes().empty()) << bad;
        EXPECT_TRUE(host.logHas("Ошибка при обработке пакетов: ")) << bad;
    }
}

TEST_F(UpdateFixture, DeleteRowsAndWrongRootAndLongTitles) {
    const std::string title(600, 'T');
    service.packages = {kPackage1,
                        "<p><i><r s=\"501\" i=\"1\" a=\"" + title + "\"/><r s=\"502\" i=\"2\"/></i>"
                        "<x><r s=\"501\"/></x><i><row s=\"501\" i=\"77\"/></i>"
                        "<d><r s=\"501\" i=\"9002\"/><r s=\"502\"/></d><i><r s=\"502\" i=\"3\"/></i></p>"};
    DataUpdater updater(link, host, progress, times);
    ASSERT_EQ(updater.run(UpdateKind::Full), UpdateResult::Done);
    const auto r = host.rows("SELECT ALT_ID, CHAR_LENGTH(TITLE) FROM ITEMS ORDER BY ALT_ID");
    const Rows expected{{"1", "512"}, {"3", "<null>"}, {"9001", "11"}};
    EXPECT_EQ(r, expected);

    service.packages = {"<P><i/></P>"};
    DataUpdater second(link, host, progress, times);
    EXPECT_EQ(second.run(UpdateKind::Incremental), UpdateResult::Error);
    EXPECT_TRUE(host.logHas("XML root is not <p>"));
    EXPECT_EQ(host.rows("SELECT COUNT(*) FROM ITEMS")[0][0], "3");
}

TEST_F(UpdateFixture, BusyServiceIsRetriedUpToTheLogonAttempts) {
    host.set("KWService/LogonAttemps", "2");
    host.set("KWService/LogonSleepDuration", "1");
    service.busyAnswers = 5;
    DataUpdater updater(link, host, progress, times);
    EXPECT_EQ(updater.run(UpdateKind::Incremental), UpdateResult::Error);
    EXPECT_EQ(service.requests(), (std::vector<std::string>{"checkauth", "checkauth"}));
    EXPECT_TRUE(host.logHas("Попытка авторизации 2 из 2"));
    EXPECT_TRUE(host.logHas("Сервер в данный момент занят. Повторите попытку подключения позже."));

    service.busyAnswers = 1;
    DataUpdater second(link, host, progress, times);
    EXPECT_EQ(second.run(UpdateKind::Full), UpdateResult::Done);
}

TEST_F(UpdateFixture, AlreadyConnectedRecoveryIsBounded) {
    service.alreadyConnectedAnswers = 1;
    DataUpdater updater(link, host, progress, times);
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Done);
    EXPECT_EQ(service.requests()[0], "checkauth");
    EXPECT_EQ(service.requests()[1], "end");
    EXPECT_EQ(service.requests()[2], "checkauth");

    service.alreadyConnectedAnswers = 100;
    DataUpdater second(link, host, progress, times);
    EXPECT_EQ(second.run(UpdateKind::Full), UpdateResult::Error);
    EXPECT_TRUE(host.logHas("Открытый сеанс не удалось завершить"));
}

TEST_F(UpdateFixture, LocalFolderPackagesCommitWithoutTheService) {
    TempFolder local;
    writeFile(local.path() + "/pkg0.udb", kPackage1);
    host.set("KWService/GetPackgesFromLocalDir", "1");
    host.set("KWService/LocalDirForPackages", local.path());
    DataUpdater updater(link, host, progress, times);
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Done);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(items().size(), 2u);
    EXPECT_TRUE(host.logHas("1 Из каталога " + local.path() + "/"));
}

TEST_F(UpdateFixture, AnUnknownUpdateKindIsRefusedBeforeTheInitRequest) {
    DataUpdater updater(link, host, progress, times);
    EXPECT_EQ(updater.run(static_cast<UpdateKind>(3)), UpdateResult::Error);
    EXPECT_TRUE(host.logHas("2 Неверный тип обновления 3"));
    const auto asked = service.requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "init"), 0);
    EXPECT_EQ(items(), Rows{});
}

TEST_F(UpdateFixture, UnreachableServiceRetriesThreeSends) {
    host.set("KWService/DMode", "127.0.0.1:1");
    DataUpdater updater(link, host, progress, times);
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Error);
    int retries = 0;
    for (const auto& line : host.logLines())
        if (line.find("Повтор отправки запроса на сервер") != std::string::npos) ++retries;
    EXPECT_EQ(retries, 2);
}

TEST_F(UpdateFixture, ConnectionTest) {
    DataUpdater updater(link, host, progress, times);
    std::string collTime, message;
    EXPECT_TRUE(updater.testConnection(service.hostPort(), "shop", "p&ss word", "coll_time", collTime, message));
    EXPECT_EQ(collTime, "03:00");
    EXPECT_EQ(service.requests(), (std::vector<std::string>{"checkauth", "init", "setup", "end"}));

    service.packages.clear();
    EXPECT_FALSE(updater.testConnection(service.hostPort(), "shop", "p&ss word", "coll_time", collTime, message));
    EXPECT_NE(message.find("как поставщик товара"), std::string::npos);
    EXPECT_FALSE(updater.testConnection("", "shop", "x", "coll_time", collTime, message));
    EXPECT_EQ(message, "Проверьте параметры подключения к удаленному сервису");
    EXPECT_EQ(updater.transportError(), "");

    // The service's answer, or the transport's reason when none came.
    EXPECT_FALSE(updater.testConnection(service.hostPort(), "shop", "wrong", "coll_time", collTime, message));
    EXPECT_EQ(message, "failure wrong user or password");
    EXPECT_EQ(updater.transportError(), "");
    EXPECT_FALSE(updater.testConnection("127.0.0.1:1", "shop", "p&ss word", "coll_time", collTime, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(updater.transportError(), "Сервер не принимает соединения");
    EXPECT_TRUE(host.logHas("2 Сервер не принимает соединения (Couldn't connect to server)"));
}

// True when text is well-formed UTF-8.
bool isUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The service speaks windows-1251: its answers are read in it, the account is sent in it,
// and an account it cannot hold is refused before anything is sent.
TEST_F(UpdateFixture, TheServicesCodePageBothWays) {
    DataUpdater updater(link, host, progress, times);
    std::string collTime, message;
    service.wrongLogonAnswer = "failure \xCD\xE5\xE2\xE5\xF0\xED\xFB\xE9 \xEF\xE0\xF0\xEE\xEB\xFC";
    EXPECT_FALSE(updater.testConnection(service.hostPort(), "shop", "wrong", "coll_time", collTime, message));
    EXPECT_EQ(message, "failure Неверный пароль");
    EXPECT_TRUE(host.logHas("1 failure Неверный пароль"));

    service.user = "\xEC\xE0\xE3\xE0\xE7\xE8\xED";  // "магазин" as the service reads it
    service.password = "\xEF\xE0\xF0\xEE\xEB\xFC 1";   // "пароль 1"
    EXPECT_TRUE(updater.testConnection(service.hostPort(), "магазин", "пароль 1", "coll_time", collTime, message));
    EXPECT_EQ(service.lastLogonBody(), "user=%EC%E0%E3%E0%E7%E8%ED&pass=%EF%E0%F0%EE%EB%FC+1");

    const auto asked = service.requests().size();
    EXPECT_FALSE(updater.testConnection(service.hostPort(), "магазин", "пароль書", "coll_time", collTime, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(updater.transportError(),
              "Пароль содержит знак, которого нет в кодировке сервиса обновлений (windows-1251)");
    EXPECT_FALSE(host.logHas("書"));  // nothing of the password reaches the log
    EXPECT_FALSE(updater.testConnection(service.hostPort(), "магазин書", "пароль 1", "coll_time", collTime, message));
    EXPECT_EQ(updater.transportError(),
              "Имя пользователя содержит знак «書», которого нет в кодировке сервиса обновлений (windows-1251)");
    host.set("KWService/ServiceUser", "магазин書");
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Error);
    EXPECT_EQ(service.requests().size(), asked);  // nothing was sent
    EXPECT_TRUE(host.logHas("2 Имя пользователя содержит знак «書»"));

    for (const auto& line : host.logLines()) EXPECT_TRUE(isUtf8(line)) << line;
}

// A service that stops answering after check-auth: a cancel ends the run, the
// release of the session ("end") is bounded by its own time-out, and a second
// cancel aborts it. Judged by the run's end (without the bounds it never
// returns), not by its seconds.
TEST_F(UpdateFixture, ACancelEndsTheRunWhenTheServiceStopsAnswering) {
    for (const bool secondCancel : {false, true}) {
        Gate held;  // outlives the service, whose handlers may still wait in it
        FakeUpdateService silent;
        host.set("KWService/DMode", silent.hostPort());
        // Only the second cancel can end a release of ten minutes.
        times.releaseAfterCancelMs = secondCancel ? 600000 : 2000;
        DataUpdater updater(link, host, progress, times);
        silent.onRequest = [&](const std::string& action) {
            if (action == "setup" || (secondCancel && action == "end")) updater.cancel();
            if (action != "checkauth") held.wait();
        };
        auto run = std::async(std::launch::async, [&] { return updater.run(UpdateKind::Full); });
        const bool ended = run.wait_for(std::chrono::minutes(5)) == std::future_status::ready;
        held.open();
        ASSERT_TRUE(ended) << secondCancel;
        EXPECT_EQ(run.get(), UpdateResult::Cancelled);
        EXPECT_EQ(silent.requests(), (std::vector<std::string>{"checkauth", "setup", "end"})) << secondCancel;
        EXPECT_TRUE(host.logHas("2 Ошибка при завершении сеанса"));
    }
}

TEST_F(UpdateFixture, ARequestThatGetsNoAnswerFailsAfterItsTimeOut) {
    times.stallTimeoutMs = 3000;
    service.onRequest = [&](const std::string& action) {
        if (action == "setup") gate.wait();
    };
    DataUpdater updater(link, host, progress, times);
    auto run = std::async(std::launch::async, [&] { return updater.run(UpdateKind::Full); });
    const bool ended = run.wait_for(std::chrono::minutes(5)) == std::future_status::ready;
    gate.open();
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.get(), UpdateResult::Error);
    EXPECT_EQ(service.requests(), (std::vector<std::string>{"checkauth", "setup", "setup", "setup", "end"}));
    EXPECT_TRUE(host.logHas("2 Сервер не ответил за отведенное время"));
}

TEST_F(UpdateFixture, TheConnectionTestCancelledAfterCheckAuthEnds) {
    times.releaseAfterCancelMs = 2000;
    DataUpdater updater(link, host, progress, times);
    service.onRequest = [&](const std::string& action) {
        if (action == "init") updater.cancel();
        if (action != "checkauth") gate.wait();
    };
    std::string collTime, message;
    auto test = std::async(std::launch::async, [&] {
        return updater.testConnection(service.hostPort(), service.user, service.password, "coll_time", collTime, message);
    });
    const bool ended = test.wait_for(std::chrono::minutes(5)) == std::future_status::ready;
    gate.open();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(test.get());
    EXPECT_EQ(service.requests(), (std::vector<std::string>{"checkauth", "init", "end"}));
}

// The names of the cookies of one Cookie field, in order.
std::vector<std::string> cookieNames(const std::string& field) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < field.size();) {
        const auto end = std::min(field.find(';', at), field.size());
        const std::string pair = field.substr(at, end - at);
        const auto first = pair.find_first_not_of(' ');
        if (first != std::string::npos) names.push_back(pair.substr(first, pair.find('=') - first));
        at = end + 1;
    }
    return names;
}

// A byte-order mark before "success" is still a success; the cookies the service
// sets besides the session are sent back on the main transport, in one Cookie field
// that names every cookie once, the session cookie the program's first.
TEST_F(UpdateFixture, AnswersWithAByteOrderMarkAndTheServicesCookies) {
    service.answerPrefix = "\xEF\xBB\xBF";
    service.extraCookie = "lang=ru";
    DataUpdater updater(link, host, progress, times);
    std::string collTime, message;
    EXPECT_TRUE(updater.testConnection(service.hostPort(), "shop", "p&ss word", "coll_time", collTime, message));
    EXPECT_EQ(collTime, "03:00");
    EXPECT_EQ(updater.run(UpdateKind::Full), UpdateResult::Done);
    EXPECT_TRUE(host.logHas("1 Time coll_time=03:00:00"));
    const auto asked = service.requests();
    const auto cookies = service.cookieHeaders();
    for (std::size_t i = 1; i < asked.size(); ++i) {
        if (asked[i] != "init") {
            EXPECT_NE(cookies[i].find("lang=ru"), std::string::npos) << asked[i];
        }
        EXPECT_EQ(cookies[i].find(" | "), std::string::npos) << asked[i] << ": " << cookies[i];
        auto names = cookieNames(cookies[i]);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << asked[i] << ": " << cookies[i];
        if (asked[i] != "checkauth") {
            EXPECT_EQ(service.sessionCookies()[i], "fake1x0123456789") << asked[i];
        }
    }
}

// Runs the update on a thread of its own as the user "nobody" (65534). The raw calls change
// only that thread's user; glibc's own would change every thread of the test.
UpdateResult runAsAnotherUser(DataUpdater& updater) {
    UpdateResult result = UpdateResult::None;
    std::thread worker([&] {
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, 65534, 65534, 65534) != 0 ||
            ::syscall(SYS_setresuid, 65534, 65534, 65534) != 0)
            return;
        result = updater.run(UpdateKind::Full);
    });
    worker.join();
    return result;
}

// A shared program folder: a package file another user left (which this user can neither
// delete nor replace), or an updates folder this user cannot write, ends the run with the
// reason before the load; the session is released, never confirmed with "fix".
TEST_F(UpdateFixture, APackageFileThatCannotBeReplacedOrWrittenEndsTheRunBeforeTheLoad) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file another user cannot delete is made as root";
    namespace fs = std::filesystem;
    const std::string updates = host.updatesFolder();
    const std::string left = updates + "pkg0.udb";
    struct Case {
        const char* what;
        fs::perms folder;
        bool fileLeft;
        const char* reason;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {"another user's pkg0.udb in a folder for all (sticky)", fs::perms::all | fs::perms::sticky_bit, true,
         "2 Ошибка при получение пакетов с сервера: Ошибка при удалении временных файлов в каталоге обноволения: ",
         {"checkauth", "setup", "init", "end"}},
        {"an updates folder only its owner writes", fs::perms::owner_all | fs::perms::group_read |
                                                        fs::perms::group_exec | fs::perms::others_read |
                                                        fs::perms::others_exec,
         false, "2 Ошибка при получение пакетов с сервера: Ошибка при записи файла ",
         {"checkauth", "setup", "init", "query0", "end"}},
    };
    for (const auto& c : cases) {
        FakeUpdateService fresh;
        fresh.packages = {kPackage2};
        host.set("KWService/DMode", fresh.hostPort());
        fs::remove(left);
        if (c.fileLeft) writeFile(left, kPackage1);  // root's, 0644: its rows must not be loaded
        fs::permissions(updates, c.folder);
        // The program folder is a temporary one only its owner may enter.
        fs::permissions(host.programFolder(), fs::perms::others_exec, fs::perm_options::add);
        const auto itemsBefore = items();
        DataUpdater updater(link, host, progress, times);
        EXPECT_EQ(runAsAnotherUser(updater), UpdateResult::Error) << c.what;
        EXPECT_EQ(fresh.requests(), c.requests) << c.what;
        EXPECT_TRUE(host.logHas(c.reason)) << c.what;
        EXPECT_EQ(items(), itemsBefore) << c.what;
        if (c.fileLeft) {
            EXPECT_EQ(readFile(left), kPackage1) << c.what;
        }
        for (const auto& entry : fs::directory_iterator(updates))
            EXPECT_TRUE(entry.path() == left) << entry.path() << " " << c.what;  // no temporary file stays
    }
    fs::permissions(updates, fs::perms::owner_all);
}

// How many log lines hold text.
std::size_t logCount(TestHost& host, const std::string& text) {
    const auto lines = host.logLines();
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// The version check, the account test and the update share the program's link. While a
// version check waits for a silent service, the account test's and the update's requests
// wait for the transport: a Cancel ends them at once, the version check still waiting.
TEST_F(UpdateFixture, ACancelEndsARequestThatWaitsBehindAVersionCheckOnASilentService) {
    service.onRequest = [&](const std::string& action) {
        if (action == "version") gate.wait();
    };
    VersionCheck check(link, host, times);
    auto version = std::async(std::launch::async, [&] { return check.query(); });
    const std::string sending = ".....Отправка запроса на сервер";
    const auto waitForSends = [&](std::size_t count) {
        while (logCount(host, sending) < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    waitForSends(1);

    DataUpdater tester(link, host, progress, times);
    std::string collTime, message;
    auto test = std::async(std::launch::async, [&] {
        return tester.testConnection(service.hostPort(), service.user, service.password, "coll_time", collTime, message);
    });
    waitForSends(2);
    tester.cancel();
    const bool testEnded = test.wait_for(std::chrono::minutes(5)) == std::future_status::ready;
    const bool versionWaitedForTest = version.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;

    DataUpdater updater(link, host, progress, times);
    auto run = std::async(std::launch::async, [&] { return updater.run(UpdateKind::Full); });
    waitForSends(3);
    updater.cancel();
    const bool runEnded = run.wait_for(std::chrono::minutes(5)) == std::future_status::ready;
    const bool versionWaitedForRun = version.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;

    gate.open();
    ASSERT_TRUE(testEnded);
    ASSERT_TRUE(runEnded);
    EXPECT_TRUE(versionWaitedForTest);
    EXPECT_TRUE(versionWaitedForRun);
    EXPECT_FALSE(test.get());
    EXPECT_EQ(run.get(), UpdateResult::Cancelled);
    EXPECT_TRUE(version.get());
    // Neither cancelled request reached the service; the version check ended as usual.
    EXPECT_EQ(service.requests(), (std::vector<std::string>{"version 1.0.0.0"}));
    EXPECT_EQ(logCount(host, "2 Запрос прерван"), 2u);
}

}  // namespace
}  // namespace corvane::updater::testing
