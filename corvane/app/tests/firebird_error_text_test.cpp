// The Russian headline of Firebird's own failures, from real failures of the embedded engine.
#include "corvane/app/core/firebird_error_text.h"
#include "corvane/app/core/storage_database.h"

#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace corvane {
namespace {

// Gives the engine's message of a failing step. If the step unexpectedly succeeds, "no failure"
// comes back and shows up in the headline comparison; an exception of another type passes through
// and fails the test.
std::string failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const fbapi::Error& e) {
        return e.what();
    }
    return "no failure";
}

TEST(FirebirdErrorText, RealFailuresGetARussianHeadlineAndKeepFirebirdsText) {
    fbapi::TempDatabase db;
    db.execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    db.execute("INSERT INTO T VALUES (1, 0)");
    // The second attachment plays the other user. All runs on one thread, so a transaction that
    // waited for a lock would hang the test.
    fbapi::Database second = db.attach();

    // Two attachments change one row, as the program's write transaction does: no wait.
    fbapi::Transaction first(db.db(), kWriteTransactionParams);
    // This change stays uncommitted until first.rollback() below. The conflicts with the row and
    // with the table reservation depend on it being open.
    first.executeImmediate("UPDATE T SET V = 1 WHERE ID = 1");
    fbapi::Transaction other(second, kWriteTransactionParams);
    const std::string conflict = failureOf([&] { other.executeImmediate("UPDATE T SET V = 2 WHERE ID = 1"); });
    other.rollback();
    // A read-committed writer meets the row lock itself.
    fbapi::Transaction committed(second, "write, nowait, read_committed, rec_version");
    // The engine meets this conflict in another way than the snapshot writer above, but the user
    // sees the same headline for both.
    const std::string readCommitted = failureOf([&] { committed.executeImmediate("UPDATE T SET V = 3 WHERE ID = 1"); });
    committed.rollback();
    // A table reserved for protected writing while the first attachment writes it: a lock conflict.
    const std::string reserved =
        failureOf([&] { fbapi::Transaction reserving(second, "write, nowait, concurrency, lock_write=T, protected"); });
    // A table in use by another attachment cannot be dropped: a lock conflict.
    fbapi::Transaction reader(second, kReadTransactionParams);
    // The open cursor keeps T in use while the DROP is tried, so it is closed and its transaction
    // committed only after that attempt.
    fbapi::Statement user(reader, "SELECT ID FROM T");
    user.execute(reader);
    const std::string locked = failureOf([&] {
        fbapi::Transaction ddl(db.db(), kWriteTransactionParams);
        ddl.executeImmediate("DROP TABLE T");
        // Firebird puts off much of the work of DDL until commit, so the commit belongs inside the
        // captured step; the DROP statement alone may pass.
        ddl.commit();
    });
    // The cursor is closed before the transaction it runs in ends.
    user.close();
    reader.commit();
    first.rollback();

    const std::string folder = db.folder();
    // The folder exists and only the file is absent, so the failure is about the file itself. The
    // copied parameters keep everything else needed to attach.
    const std::string missing = failureOf([&] {
        fbapi::AttachParams params = db.params();
        params.database = folder + "/absent.fdb";
        fbapi::Database::attach(params);
    });
    const std::string garbage = folder + "/garbage.fdb";
    // The file can be opened and read, but its 16384 bytes hold no database header. The temporary
    // stream closes at the end of this statement, so the content is on disk before the attach.
    std::ofstream(garbage) << std::string(16384, 'x');
    const std::string damaged = failureOf([&] {
        fbapi::AttachParams params = db.params();
        params.database = garbage;
        fbapi::Database::attach(params);
    });

    // Each message was captured above from the live engine; the pair gives the headline it must
    // lead to.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {conflict, "Данные изменяются другим пользователем или процессом (конфликт обновления)."},
        {locked, "Данные заняты другим пользователем или процессом (объект базы данных используется)."},
        {readCommitted, "Данные изменяются другим пользователем или процессом (конфликт обновления)."},
        {reserved, "Данные заняты другим пользователем или процессом (конфликт блокировок)."},
        {missing, "Файл базы данных не найден."},
        {damaged, "Файл базы данных поврежден или не является базой данных."},
    };
    for (const auto& [message, headline] : cases) {
        EXPECT_EQ(firebirdHeadline(message), headline) << message;
        // The headline comes first, then an empty line with Windows line ends, then the engine's
        // text unchanged.
        EXPECT_EQ(withFirebirdHeadline(message), headline + "\r\n\r\n" + message);
    }
}

// A save the database's own rules refuse (a trigger, a constraint or a domain of a procedure's
// insert) gets a Russian headline too, over the engine's text.
TEST(FirebirdErrorText, SavesTheDatabasesRulesRefuseGetARussianHeadline) {
    // The two seeded rows set up the refusals: key 1 in T is taken, and row 1 of P has a child
    // that blocks its deletion.
    fbapi::TempDatabase db;
    db.execute("CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY)");
    db.execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, P_ID INTEGER REFERENCES P (ID), "
               "N INTEGER CHECK (N >= 0), S VARCHAR(3))");
    db.execute("INSERT INTO P VALUES (1)");
    db.execute("INSERT INTO T VALUES (1, 1, 0, 'abc')");
    // Runs one statement and returns the engine's text, so the list below can pair each statement
    // with its headline.
    const auto refused = [&](const std::string& sql) { return failureOf([&] { db.execute(sql); }); };
    // One text for a long text, a large number and a division by zero: Firebird gives one message for all.
    const std::string kArithmetic =
        "Ошибка вычисления в базе данных: слишком длинный текст, слишком большое число или деление на ноль.";
    // Each statement breaks one rule. P_ID 9 has no parent row; 'abcd' has four characters for
    // VARCHAR(3); 2147483647 + 1 is one above the largest INTEGER; no row has an ID below 0, so
    // the count is 0 and the block divides by zero. Columns left out are NULL, which neither CHECK
    // nor the foreign key refuses.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {refused("INSERT INTO T (ID, N) VALUES (2, -1)"), "Данные не прошли проверку базы данных (ограничение CHECK)."},
        {refused("INSERT INTO T (ID) VALUES (1)"), "Такие данные уже есть в базе данных (нарушена уникальность ключа)."},
        {refused("INSERT INTO T (ID, P_ID) VALUES (3, 9)"),
         "Данные связаны с другой таблицей базы данных (ограничение внешнего ключа)."},
        {refused("DELETE FROM P"), "Данные связаны с другой таблицей базы данных (ограничение внешнего ключа)."},
        {refused("INSERT INTO T (ID) VALUES (NULL)"),
         "Значение поля не допускается базой данных (пустое или вне допустимых значений)."},
        {refused("INSERT INTO T (ID, S) VALUES (4, 'abcd')"), kArithmetic},
        {refused("INSERT INTO T (ID, N) VALUES (5, 2147483647 + 1)"), kArithmetic},
        {refused("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = 1 / (SELECT COUNT(*) FROM T WHERE ID < 0); END"),
         kArithmetic},
    };
    for (const auto& [message, headline] : cases) EXPECT_EQ(firebirdHeadline(message), headline) << message;
}

// These texts are written out by hand, so no database is opened. The later lines of a message
// matter: both I/O errors begin alike, but "Permission denied" turns the second into a missing
// right of access. The text with both a lock conflict and a deadlock counts as a lock conflict.
TEST(FirebirdErrorText, TextsOfTheProgramAndOfNetworkFailuresAsFirebirdGivesThem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Unable to complete network request to host \"db\".\n-Failed to establish a connection.\n"
         "-Connection refused",
         "Нет связи с сервером базы данных: сервер не принимает соединения."},
        {"lock conflict on no wait transaction\n-deadlock", "Данные заняты другим пользователем или процессом (конфликт блокировок)."},
        {"connection lost to database", "Связь с базой данных прервана."},
        {"Error reading data from the connection.", "Связь с базой данных прервана."},
        {"I/O error during \"read\" operation for file \"/x.fdb\"\n-Error while trying to read from file\n"
         "-Input/output error",
         "Ошибка ввода-вывода при работе с файлом базы данных."},
        {"I/O error during \"open\" operation for file \"/x.fdb\"\n-Error while trying to open file\n"
         "-Permission denied",
         "Нет доступа к файлу базы данных."},
        {"database file appears corrupt ()\n-wrong page type\n-page 17124 is of wrong type (expected 7, found 5)",
         "Файл базы данных поврежден."},
        {"Ошибка при добавлении данных!", ""},
    };
    for (const auto& [message, headline] : cases) EXPECT_EQ(firebirdHeadline(message), headline) << message;
    // A text the program made itself has an empty headline and comes back as it was, without a
    // leading blank line.
    EXPECT_EQ(withFirebirdHeadline("Ошибка при добавлении данных!"), "Ошибка при добавлении данных!");
}

}  // namespace
}  // namespace corvane
