// Who granted a privilege (GRANTED BY) is part of the grant: the same privileges granted by someone
// else are revoked by their grantor and granted by the master's. isql-fb -x names a grantor where
// it is not the database's owner, and so does the comparison's script where it is not its user.
#include "tarnwick/DBComparer/tests/round_trip.h"

#include "fbapi/database.h"

namespace tarnwick::dbc {
namespace {

using namespace testing;

const std::vector<std::string> kObjects = {"CREATE TABLE T (ID INTEGER, NOTE VARCHAR(10))", "CREATE ROLE R"};

std::vector<std::string> With(const std::vector<std::string>& grants) {
    std::vector<std::string> a = kObjects;
    a.insert(a.end(), grants.begin(), grants.end());
    return a;
}

TEST(ComparerRoundTrip, GrantorsCompared) {
    // Privileges, a role, a DDL privilege and a column privilege to a group, each by someone else.
    const std::vector<std::string> byOthers = {
        "GRANT SELECT ON T TO USER BOB GRANTED BY ANN", "GRANT R TO USER CAROL GRANTED BY JOE",
        "GRANT CREATE TABLE TO USER BOB GRANTED BY ANN", "GRANT UPDATE (NOTE) ON T TO GROUP STAFF AS JOE"};
    const std::vector<std::string> byOwner = {"GRANT SELECT ON T TO USER BOB", "GRANT R TO USER CAROL",
                                              "GRANT CREATE TABLE TO USER BOB",
                                              "GRANT UPDATE (NOTE) ON T TO GROUP STAFF"};
    RunCases({
        {"the master's grants are by others",
         With(byOthers),
         With(byOwner),
         {},
         {"REVOKE CREATE TABLE FROM BOB;", "REVOKE R FROM CAROL;", "REVOKE SELECT ON T FROM BOB;",
          "REVOKE UPDATE (NOTE) ON T FROM GROUP STAFF;", "GRANT CREATE TABLE TO BOB GRANTED BY ANN;",
          "GRANT R TO CAROL GRANTED BY JOE;", "GRANT SELECT ON T TO BOB GRANTED BY ANN;",
          "GRANT UPDATE (NOTE) ON T TO GROUP STAFF GRANTED BY JOE;"}},
        {"the target's grants are by others",
         With(byOwner),
         With(byOthers),
         {},
         {"REVOKE CREATE TABLE FROM BOB GRANTED BY ANN;", "REVOKE R FROM CAROL GRANTED BY JOE;",
          "REVOKE SELECT ON T FROM BOB GRANTED BY ANN;", "REVOKE UPDATE (NOTE) ON T FROM GROUP STAFF GRANTED BY JOE;",
          "GRANT CREATE TABLE TO BOB;", "GRANT R TO CAROL;", "GRANT SELECT ON T TO BOB;",
          "GRANT UPDATE (NOTE) ON T TO GROUP STAFF;"},
         {"GRANTED BY SYSDBA"}},
        // Firebird keeps one privilege granted by two: each grant stands alone.
        {"one privilege by two grantors",
         With({"GRANT SELECT ON T TO BOB", "GRANT SELECT, INSERT ON T TO BOB GRANTED BY ANN"}),
         With({"GRANT SELECT ON T TO BOB"}),
         {},
         {"GRANT INSERT, SELECT ON T TO BOB GRANTED BY ANN;"},
         {"REVOKE"}},
        {"the owner named as the grantor",
         With({"GRANT SELECT ON T TO BOB GRANTED BY SYSDBA", "GRANT INSERT ON T TO BOB GRANTED BY ANN"}),
         With({"GRANT SELECT ON T TO BOB", "GRANT INSERT ON T TO BOB AS ANN"}),
         {},
         {},
         {"REVOKE", "GRANT "}},
    });
}

// A database another user owns: isql-fb -x names SYSDBA where it granted and leaves the owner's
// grants unnamed. Compared with itself, read as a database, from that script or from a script
// that names the owner for some grants, nothing differs.
TEST(ComparerRoundTrip, GrantorsOfADatabaseAnotherUserOwns) {
    fbapi::TempDatabase scratch;
    fbapi::AttachParams params = scratch.params();
    params.database = scratch.folder() + "/ann.fdb";
    params.user = "ANN";
    params.defaultCharset = "UTF8";
    {
        fbapi::Database ann = fbapi::Database::create(params);
        fbapi::Transaction tr(ann);
        for (const char* s : {"CREATE TABLE T (ID INTEGER)", "CREATE ROLE R"}) tr.executeImmediate(s);
        tr.commit();
        fbapi::Transaction grants(ann);
        for (const char* s :
             {"GRANT SELECT, DELETE ON T TO BOB", "GRANT R TO CAROL", "GRANT INSERT ON T TO BOB GRANTED BY JOE"})
            grants.executeImmediate(s);
        grants.commit();
    }
    params.user = "SYSDBA";
    {
        fbapi::Database sysdba = fbapi::Database::attach(params);
        fbapi::Transaction tr(sysdba);
        tr.executeImmediate("GRANT UPDATE ON T TO BOB");
        tr.commit();
    }
    const std::string ddl = IsqlExtract(params.database);
    EXPECT_NE(ddl.find("GRANT UPDATE ON T TO USER BOB GRANTED BY SYSDBA;"), std::string::npos) << ddl;
    EXPECT_NE(ddl.find("GRANT SELECT ON T TO USER BOB;"), std::string::npos) << ddl;
    const std::string own = "CREATE TABLE T (ID INTEGER);\nCREATE ROLE R;\nGRANT SELECT ON T TO BOB;\n"
                            "GRANT DELETE ON T TO BOB GRANTED BY ANN;\nGRANT R TO CAROL AS ANN;\n"
                            "GRANT INSERT ON T TO BOB GRANTED BY JOE;\nGRANT UPDATE ON T TO BOB GRANTED BY SYSDBA;\n";
    for (const std::string* script : {static_cast<const std::string*>(nullptr), &ddl, &own}) {
        SCOPED_TRACE(!script ? "database master" : script == &ddl ? "isql-fb -x master" : "own script master");
        TDBStructure ms, ts;
        if (!script) ReadDatabase(params, ms);
        else ReadScript(*script, ms);
        ReadDatabase(params, ts);
        if (HasFatalFailure()) return;
        const Result r = Compare(ms, ts);
        EXPECT_EQ(Body(r), "") << r.script;
    }
}

}  // namespace
}  // namespace tarnwick::dbc
