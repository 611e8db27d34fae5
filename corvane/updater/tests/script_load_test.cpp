// The script-mode load (KWService/UseScript) against the load with bound values:
// the same packages give the same database, texts with quotes stay texts, and a
// failing statement is reported and rolls the whole load back.
#include "corvane/updater/code_page.h"
#include "corvane/updater/data_updater.h"

#include "fake_update_service.h"
#include "isql_output.h"
#include "updater_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace corvane::updater::testing {
namespace {

namespace fs = std::filesystem;
using corvane::testing::isql;

const std::string kSuppliersAndInserts =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<p><s><r i=\"501\" l=\"O'Brien &amp; Co\" a=\"111-22-33\" b=\"\" c=\"o'b@example.com\" o=\"2026-12-01 10:00:00\"/>"
    "<r i=\"502\" l=\"''\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>\n"
    "<i><r s=\"501\" a=\"Don't ''stop''\" b=\"O'Neil\" c=\"Изд'во\" d=\"2020\" e=\"мягк'ая\" f=\"512.50\" "
    "g=\"978'5\" h=\"K'1\" i=\"9001\" j=\"3\" o=\"2026-12-01 10:00:00\"/>\n"
    "<r s=\"501\"><a>Title'); DELETE FROM ITEMS; --</a><b>Doe</b><f>12,5</f><i>9002</i><d>19x</d></r>\n"
    "<r s=\"502\" a=\"\" b=\"\" c=\"\" d=\"\" e=\"\" f=\"\" g=\"\" h=\"\" i=\"9003\" j=\"\" o=\"\"/>\n"
    "<r s=\"502\" a=\"no alt id\" i=\"x9\" k=\"ignored\"/>\n"
    "<r s=\"999\" a=\"unknown supplier\" i=\"1\"/>\n"
    "<r s=\"502\" a=\"gone\" i=\"9004\"/><r s=\"502\" a=\"gone too\" i=\"9005\"/></i></p>\n";

const std::string kChanges =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
    "<p><s><r i=\"502\" l=\"''\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>\n"
    "<u><r s=\"501\" i=\"9001\" a=\"It's \xEC\xE8\xF0\" f=\"600,00\" j=\"4\" o=\"\"/>"
    "<r s=\"502\" i=\"9003\" b=\"'\" e=\"''\" d=\"1999\" o=\"2026-12-02 11:00:00\"/></u>\n"
    "<d><r s=\"502\" i=\"9004\"/></d><i><r s=\"502\" a=\"new\" i=\"9006\"/></i><d><r s=\"502\" i=\"9005\"/></d></p>\n";

struct ScriptLoadFixture : ::testing::Test {
    FakeUpdateService service;
    TestProgress progress;
    ServiceLink link;
    UpdaterTimes times{.sendRetryPauseMs = 10, .busyStepMs = 1, .maxSessionRecoveries = 2};

    void prepare(TestHost& host, bool script) {
        host.set("KWService/DMode", service.hostPort());
        host.set("KWService/ServiceUser", service.user);
        host.set("KWService/ServicePassword", service.password);
        host.set("KWService/UseScript", script ? "1" : "0");
    }
    UpdateResult update(TestHost& host, UpdateKind kind) {
        DataUpdater updater(link, host, progress, times);
        return updater.run(kind);
    }
    // Every column the load writes, and the ones the triggers derive from them.
    static std::vector<Rows> tables(TestHost& host) {
        return {host.rows("SELECT * FROM ITEMS ORDER BY ID"),
                host.rows("SELECT ID, ALT_ID, NAME, LABEL, PHONE, PHONE2, EMAIL, LAST_UPDATE, DISCOUNT, STATUS, "
                          "SUPPLIER_TYPE FROM SUPPLIERS ORDER BY ID"),
                host.rows("SELECT * FROM SUPPLIERS_TMP ORDER BY I"),
                host.rows("SELECT * FROM ITEM_WORDS ORDER BY ITEM_ID, KIND, WORD")};
    }
};

TEST_F(ScriptLoadFixture, ScriptModeLeavesTheDatabaseAsBoundValuesDo) {
    TestHost bound, scripted;
    prepare(bound, false);
    prepare(scripted, true);
    scripted.sqlLog = true;
    for (const auto& [kind, packages] :
         {std::pair{UpdateKind::Full, std::vector<std::string>{kSuppliersAndInserts}},
          std::pair{UpdateKind::Incremental, std::vector<std::string>{kChanges}}}) {
        service.packages = packages;
        ASSERT_EQ(update(bound, kind), UpdateResult::Done);
        ASSERT_EQ(update(scripted, kind), UpdateResult::Done);
        EXPECT_EQ(tables(scripted), tables(bound));
        if (kind == UpdateKind::Full) {
            const std::string suppliers = readFile(scripted.updatesFolder() + "suppliers.sq");
            EXPECT_NE(suppliers.find("VALUES(501,'O''Brien & Co','111-22-33','','o''b@example.com',"
                                     "'2026-12-01 10:00:00');\r\n"),
                      std::string::npos)
                << suppliers;
        }
    }
    const auto items = scripted.rows("SELECT ALT_ID, TITLE, AUTHOR, COVER, RYEAR, PRICE FROM ITEMS ORDER BY ALT_ID");
    const Rows expected{
        {"<null>", "no alt id", "<null>", "<null>", "<null>", "<null>"},
        {"9001", "It's мир", "O'Neil", "мягк'ая", "2020", "600.00"},
        {"9002", "Title'); DELETE FROM ITEMS; --", "Doe", "<null>", "<null>", "12.50"},
        {"9003", "", "'", "''", "1999", "<null>"},
        {"9006", "new", "<null>", "<null>", "<null>", "<null>"},
    };
    EXPECT_EQ(items, expected);
    EXPECT_EQ(scripted.rows("SELECT NAME FROM SUPPLIERS ORDER BY ALT_ID"), (Rows{{"O'Brien & Co"}, {"''"}}));
    EXPECT_TRUE(scripted.logHas("4 local supplier id not found, skip record id=999"));
    EXPECT_TRUE(scripted.logHas("5 Добавление данных.."));

    // With the SQL log on, each package's script is kept beside it, the supplier rows in suppliers.sq.
    const std::string updates = scripted.updatesFolder();
    EXPECT_EQ(readFile(updates + "suppliers.sq"),
              "INSERT INTO SUPPLIERS_TMP(I,L,A,B,C,O) VALUES(502,'''''','','','',NULL);\r\n");
    const std::string second = readFile(updates + "pkg0.sq");
    EXPECT_NE(second.find("DELETE FROM ITEMS WHERE ALT_ID=9004 AND SUPPLIER_ID="), std::string::npos) << second;
    EXPECT_NE(second.find("title='It''s мир'"), std::string::npos) << second;
    EXPECT_FALSE(fs::exists(bound.updatesFolder() + "pkg0.sq"));
}

TEST_F(ScriptLoadFixture, AnUpdateRowWithAnUnknownFieldIsRefusedInBothModes) {
    for (const bool script : {false, true}) {
        TestHost host;
        prepare(host, script);
        service.packages = {kSuppliersAndInserts};
        ASSERT_EQ(update(host, UpdateKind::Full), UpdateResult::Done);
        const auto before = tables(host);
        service.packages = {"<p><s><r i=\"501\" l=\"s\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>"
                            "<u><r s=\"501\" i=\"9001\" a=\"changed\" z=\"1\"/></u></p>"};
        EXPECT_EQ(update(host, UpdateKind::Incremental), UpdateResult::Error) << script;
        EXPECT_EQ(tables(host), before) << script;
        EXPECT_TRUE(host.logHas("2 Ошибка при обработке пакетов: Неизвестное поле строки обновления: z")) << script;
    }
}

TEST_F(ScriptLoadFixture, AFailingStatementIsReportedAndRollsTheWholeLoadBack) {
    TestHost host;
    prepare(host, true);
    service.packages = {kSuppliersAndInserts};
    ASSERT_EQ(update(host, UpdateKind::Full), UpdateResult::Done);
    const auto before = tables(host);
    // The second package's second statement stores a year the column cannot hold.
    service.packages = {kChanges, "<p><i><r s=\"501\" a=\"fine\" i=\"1\"/><r s=\"501\" a=\"bad year\" d=\"70000\" "
                                  "i=\"2\"/><r s=\"501\" a=\"after\" i=\"3\"/></i></p>"};
    EXPECT_EQ(update(host, UpdateKind::Incremental), UpdateResult::Error);
    EXPECT_EQ(tables(host), before);
    const std::string errorFile = host.updatesFolder() + "script_error.log";
    const std::string failed = readFile(errorFile);
    EXPECT_NE(failed.find("'bad year'"), std::string::npos) << failed;
    EXPECT_EQ(failed.find("'after'"), std::string::npos) << failed;
    const auto log = host.logLines();
    const auto at = std::find(log.begin(), log.end(), "2 Ошибка при выполнении скрипта");
    ASSERT_NE(at, log.end());
    ASSERT_GE(log.end() - at, 5);
    EXPECT_EQ(at[1].rfind("2 StatementNo=2, Line=2, SQLCode=-", 0), 0u) << at[1];
    EXPECT_NE(at[3].find("'bad year'"), std::string::npos) << at[3];
    EXPECT_EQ(at[4], "2 Error statement in file " + errorFile);
    EXPECT_TRUE(host.logHas("2 Ошибка при обработке пакетов: "));
    EXPECT_FALSE(fs::exists(host.updatesFolder() + "pkg0.sq"));  // the SQL log is off
}

// The same Cyrillic package in every form the service may send it: UTF-8 without a declaration,
// UTF-8 declared without an encoding, windows-1251 without and with a declaration, UTF-8 after a
// byte-order mark. Each loads the same rows, in both load modes (judged by isql-fb).
TEST_F(ScriptLoadFixture, EveryEncodingFormOfAPackageLoadsTheSameCyrillicRows) {
    const std::string body =
        "<p><s><r i=\"501\" l=\"Книжный двор «Ёж»\" a=\"\" b=\"\" c=\"\" o=\"\"/></s>"
        "<i><r s=\"501\" a=\"Книга «Ёж»\" b=\"Толстой Л.Н.\" i=\"9001\"/></i></p>\n";
    std::string cp1251;
    ASSERT_TRUE(convertFromUtf8(body, kServiceCodePage, cp1251));
    const std::string forms[] = {
        body,
        "<?xml version=\"1.0\"?>\n" + body,
        cp1251,
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + cp1251,
        "\xEF\xBB\xBF" + body,
    };
    const std::string query =
        "SELECT '[' || TITLE || '|' || AUTHOR || ']' FROM ITEMS;\n"
        "SELECT '[' || NAME || ']' FROM SUPPLIERS WHERE ALT_ID = 501;";
    for (const bool script : {false, true}) {
        for (const auto& form : forms) {
            TestHost host;
            prepare(host, script);
            service.packages = {form};
            ASSERT_EQ(update(host, UpdateKind::Full), UpdateResult::Done) << script << form;
            host.disconnectDatabase();
            const std::string shown = isql(host.databaseFile(), query);
            host.connectDatabase();
            EXPECT_NE(shown.find("[Книга «Ёж»|Толстой Л.Н.]"), std::string::npos) << script << form << shown;
            EXPECT_NE(shown.find("[Книжный двор «Ёж»]"), std::string::npos) << script << form << shown;
        }
    }
}

}  // namespace
}  // namespace corvane::updater::testing
