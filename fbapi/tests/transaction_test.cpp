/*
 * Covers transactions in two layers. buildTpb turns parameter text into the byte block Firebird
 * expects, which is checked without a database; the later tests show through visible rows and lock
 * conflicts that such parameters take effect on the server, and that the life cycle from start to
 * commit or rollback holds.
 */
#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <gtest/gtest.h>

namespace {

using namespace fbapi;

std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

TEST(TransactionParams, TextWithOrWithoutPrefixBuildsTheBlock) {
    const struct {
        const char* text;
        // Empty text gives an empty block. Otherwise it opens with the version byte 3, and the
        // timeout is a length of 4 followed by the value with its low byte first: 300 is 44 + 1 *
        // 256, so 44, 1, 0, 0. Table names are preceded by their length.
        std::string tpb;
    } cases[] = {
        {"", ""},
        {"read, read_committed, rec_version, nowait", bytes({3, 8, 15, 17, 7})},
        {"isc_tpb_write;isc_tpb_concurrency;isc_tpb_wait", bytes({3, 9, 2, 6})},
        {"ISC_TPB_CONSISTENCY\nno_rec_version", bytes({3, 1, 18})},
        {"wait, lock_timeout=5", bytes({3, 6, 21, 4, 5, 0, 0, 0})},
        {"wait isc_tpb_lock_timeout = 300", bytes({3, 6, 21, 4, 44, 1, 0, 0})},
        {"lock_write=GOODS, protected, lock_read=T2", bytes({3, 11, 5, 'G', 'O', 'O', 'D', 'S', 4, 10, 2, 'T', '2'})},
    };
    for (const auto& c : cases) EXPECT_EQ(buildTpb(c.text), c.tpb) << c.text;
}

TEST(TransactionParams, UnknownNameIsAnErrorNamingIt) {
    const struct {
        const char* text;
        // The piece of the text that the message must quote.
        const char* named;
    } cases[] = {{"read, isc_tpb_readonly", "isc_tpb_readonly"},
                 {"concurrency=3", "concurrency=3"},
                 {"lock_timeout=x", "\"x\""},
                 {"lock_write", "lock_write"}};
    for (const auto& c : cases) {
        try {
            buildTpb(c.text);
            FAIL() << c.text;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

TEST(Transaction, ParametersReachTheServer) {
    TempDatabase temp;
    temp.execute("create table t (a integer)");
    Database other = temp.attach();
    // The transaction starts at construction, so its snapshot predates the insert below.
    Transaction reader(temp.db(), "read, concurrency, nowait");
    {
        Transaction writer(other, "write, read_committed, nowait");
        writer.executeImmediate("insert into t values (1)");
        writer.commit();
    }
    // A snapshot started before the insert does not see it; read-only refuses writes.
    Statement count(reader, "select count(*) from t");
    count.execute(reader);
    ASSERT_TRUE(count.fetch());
    EXPECT_EQ(count.getInt64(0), 0);
    EXPECT_THROW(reader.executeImmediate("insert into t values (2)"), Error);

    // A protected reservation with nowait makes a second writer fail at once.
    Transaction reserving(temp.db(), "write, concurrency, nowait, lock_write=T, protected");
    // read_committed changes only what this transaction sees; the reservation still blocks its
    // write.
    Transaction second(other, "write, read_committed, nowait");
    EXPECT_THROW(second.executeImmediate("insert into t values (3)"), Error);
}

TEST(Transaction, RollsBackWhenDestroyedActive) {
    TempDatabase temp;
    temp.execute("create table t (a integer)");
    {
        Transaction tr(temp.db());
        tr.executeImmediate("insert into t values (1)");
        // Makes row 1 permanent and keeps the transaction open, so the destructor undoes only row
        // 2: the sum is 1, not 3.
        tr.commitRetaining();
        tr.executeImmediate("insert into t values (2)");
    }
    Transaction tr(temp.db(), kReadCommittedParams);
    Statement st(tr, "select sum(a) from t");
    st.execute(tr);
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.getInt64(0), 1);
    tr.commit();
    EXPECT_FALSE(tr.active());
    EXPECT_THROW(tr.commit(), Error);
    // A finished transaction object can be started again, though a second commit is an error.
    tr.start();
    EXPECT_TRUE(tr.active());
}

}  // namespace
