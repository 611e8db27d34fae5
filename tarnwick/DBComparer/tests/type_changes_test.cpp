// Type changes against the server, pair by pair: a column and a domain of every type of the table
// are compared with a master of every other type. Where the comparer writes ALTER ... TYPE the
// server must take it and keep the row's value; where it refuses, the server must refuse it too, or
// take it and lose the value (which the comparer refuses to do). The engine judges both: the column
// beside the changed one keeps the value in its old type, and the row still equals it.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "fbapi/error.h"
#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/tests/round_trip.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

struct TypeCase {
    const char* type;
    const char* value;  // the widest value the type holds, as a literal
};

const TypeCase kTypes[] = {
    {"SMALLINT", "32767"},
    {"INTEGER", "2147483647"},
    {"BIGINT", "9223372036854775807"},
    {"NUMERIC(4,0)", "9999"},
    {"NUMERIC(4,1)", "999.9"},
    {"DECIMAL(4,1)", "999.9"},
    {"NUMERIC(9,2)", "9999999.99"},
    {"NUMERIC(15,2)", "9999999999999.99"},
    {"NUMERIC(15,4)", "99999999999.9999"},
    {"NUMERIC(18,0)", "999999999999999999"},
    {"NUMERIC(18,2)", "9999999999999999.99"},
    {"FLOAT", "0.5"},
    {"DOUBLE PRECISION", "0.25"},
    {"DATE", "DATE '2024-02-29'"},
    {"TIME", "TIME '23:59:58.1234'"},
    {"TIMESTAMP", "TIMESTAMP '2024-02-29 23:59:58.1234'"},  // not today: a TIME cast back takes today's date
    {"CHAR(30)", "'text'"},
    {"VARCHAR(30)", "'text'"},
    {"VARCHAR(12)", "'text'"},
    {"VARCHAR(5)", "'text'"},
    {"BOOLEAN", "TRUE"},
    {"BLOB SUB_TYPE TEXT", "'text'"},
};

std::string Suffix(std::size_t from, std::size_t to) { return std::to_string(from) + "_" + std::to_string(to); }

// Whether the server takes the statement.
bool Takes(fbapi::TempDatabase& db, const std::string& sql) {
    try {
        db.execute(sql);
        return true;
    } catch (const ::fbapi::Error&) {
        return false;
    }
}

// Whether the row of the table still equals the value kept beside it in its old type, also when
// cast back to that type (a TIME equals a TIMESTAMP whose date it lost).
bool Kept(fbapi::TempDatabase& db, const std::string& table, const std::string& from) {
    try {
        fbapi::Transaction tr(db.db());
        fbapi::Statement st(tr, "SELECT COUNT(*) FROM " + table + " WHERE C = K AND CAST(C AS " + from + ") = K");
        st.execute(tr);
        return st.fetch() && st.getInt64(0) == 1;
    } catch (const ::fbapi::Error&) {
        return false;  // the value no longer reads in the new type
    }
}

TEST(TypeChanges, TheComparerWritesWhatFirebirdConvertsWithoutLosingTheValue) {
    const std::size_t n = std::size(kTypes);
    fbapi::TempDatabase m, t;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j) continue;
            const std::string s = Suffix(i, j), from = kTypes[i].type, to = kTypes[j].type;
            t.execute("CREATE TABLE T" + s + " (C " + from + ", K " + from + ")");
            t.execute("INSERT INTO T" + s + " VALUES (" + kTypes[i].value + ", " + kTypes[i].value + ")");
            t.execute("CREATE DOMAIN D" + s + " AS " + from);
            m.execute("CREATE TABLE T" + s + " (C " + to + ", K " + from + ")");
            m.execute("CREATE DOMAIN D" + s + " AS " + to);
        }
    TDBStructure ms, ts;
    ReadDatabase(m, ms);
    ReadDatabase(t, ts);
    std::vector<std::string> errors;
    const Result r = Compare(ms, ts, st_Firebird_30, [&](TDBComparer& c) {
        c.OnErrorMessage = [&](const std::string& e) { errors.push_back(e); };
    });
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j) continue;
            const std::string s = Suffix(i, j), to = kTypes[j].type;
            SCOPED_TRACE(std::string(kTypes[i].type) + " -> " + to);
            const bool columnWritten = r.script.find("ALTER TABLE T" + s + " ALTER COLUMN C TYPE") != std::string::npos;
            const bool domainWritten = r.script.find("ALTER DOMAIN D" + s + " TYPE") != std::string::npos;
            const bool columnNamed = all.find("Column T" + s + ".C: ") != std::string::npos;
            const bool domainNamed = all.find("Domain D" + s + ": ") != std::string::npos;
            EXPECT_NE(columnWritten, columnNamed) << "written and refused, or neither";
            EXPECT_NE(domainWritten, domainNamed) << "written and refused, or neither";
            const bool columnTaken = Takes(t, "ALTER TABLE T" + s + " ALTER C TYPE " + to);
            const bool kept = columnTaken && Kept(t, "T" + s, kTypes[i].type);
            const bool domainTaken = Takes(t, "ALTER DOMAIN D" + s + " TYPE " + to);
            EXPECT_EQ(columnWritten, kept) << "the server " << (columnTaken ? "takes" : "refuses") << " the column"
                                           << (columnTaken ? kept ? " and keeps the value" : " and loses the value" : "");
            EXPECT_EQ(domainWritten, domainTaken && kept)
                << "the server " << (domainTaken ? "takes" : "refuses") << " the domain";
        }
}

}  // namespace
}  // namespace tarnwick::dbc
