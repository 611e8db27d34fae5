// Our quoting rule against the server: every listed word that Firebird 3 refuses as a bare
// table name is quoted, and a quoted name with an inner double quote creates that table.
#include <gtest/gtest.h>

#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/reserved_words.h"

namespace tarnwick::dbc {
namespace {

TEST(QuotingAgainstServer, RefusedWordsAreQuoted) {
    fbapi::TempDatabase db;
    std::vector<std::string> words = IBListedWords();
    for (const char* more : {"TRUE", "FALSE", "RETURN", "OFFSET", "OVER", "ROW", "GLOBAL", "UNKNOWN", "SCROLL",
                             "INSERTING", "DELETING", "UPDATING", "SQLSTATE", "VAR_POP", "REGR_COUNT", "CORR"})
        words.push_back(more);
    int refused = 0;
    for (const std::string& w : words) {
        fbapi::Transaction tr(db.db());
        try {
            fbapi::Statement st(tr, "CREATE TABLE " + w + " (X INTEGER)", false);
        } catch (const fbapi::Error&) {
            ++refused;
            EXPECT_TRUE(IBNeedsQuotes(w, st_Firebird_30)) << w << " is refused by the server but not quoted";
            // And the quoted form is taken.
            fbapi::Statement ok(tr, "CREATE TABLE " + QuoteObjectName(w, TDatabaseType::dbInterBase, st_Firebird_30, 3) +
                                        " (X INTEGER)", false);
        }
        tr.rollback();
    }
    EXPECT_GT(refused, 150);
}

TEST(QuotingAgainstServer, InnerDoubleQuote) {
    fbapi::TempDatabase db;
    const std::string name = QuoteObjectName("a\"b", TDatabaseType::dbInterBase, st_Firebird_30, 3);
    db.execute("CREATE TABLE " + name + " (X INTEGER)");
    fbapi::Transaction tr(db.db());
    fbapi::Statement st(tr, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
    st.setText(0, "a\"b");
    st.execute(tr);
    EXPECT_TRUE(st.fetch());
}

}  // namespace
}  // namespace tarnwick::dbc
