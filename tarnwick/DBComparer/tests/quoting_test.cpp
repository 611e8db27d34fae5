// Our quoting rule against the server: every listed word that Firebird 3 refuses as a bare
// table name is quoted, and a quoted name with an inner double quote creates that table.
// The other kinds' rules, whose servers are not here, on their texts.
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

// MySQL: backquotes for a name not all upper case, a reserved word, a name of
// other signs or of digits only. ASA: double quotes for a reserved word (then
// upper case) or a name of other characters. An inner quote is doubled.
TEST(QuotingOtherKinds, MySQLAndSybaseASA) {
    struct Case {
        TDatabaseType kind;
        std::string name, quoted;
    };
    using enum TDatabaseType;
    const Case cases[] = {
        {dbMySQL, "ORDERS", "ORDERS"},      {dbMySQL, "orders", "`orders`"},     {dbMySQL, "ORDER", "`ORDER`"},
        {dbMySQL, "order", "`order`"},      {dbMySQL, "KEYS", "`KEYS`"},         {dbMySQL, "MY TABLE", "`MY TABLE`"},
        {dbMySQL, "A`B", "`A``B`"},         {dbMySQL, "123", "`123`"},           {dbMySQL, "1ST", "1ST"},
        {dbMySQL, "A$B_1", "A$B_1"},        {dbMySQL, "", ""},
        {dbSybaseASA, "orders", "orders"},  {dbSybaseASA, "EMP_1", "EMP_1"},     {dbSybaseASA, "ORDER", "\"ORDER\""},
        {dbSybaseASA, "user", "\"USER\""},  {dbSybaseASA, "Publication", "\"PUBLICATION\""},
        {dbSybaseASA, "#temp", "#temp"},    {dbSybaseASA, "@v$1", "@v$1"},       {dbSybaseASA, "1abc", "\"1abc\""},
        {dbSybaseASA, "my table", "\"my table\""}, {dbSybaseASA, "a-b", "\"a-b\""}, {dbSybaseASA, "a\"b", "\"a\"\"b\""},
        {dbSybaseASA, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteObjectName(c.name, c.kind, st_Firebird_30, 3), c.quoted) << c.name << " " << int(c.kind);
}

}  // namespace
}  // namespace tarnwick::dbc
