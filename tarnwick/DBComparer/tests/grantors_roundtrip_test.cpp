// Who granted a privilege (GRANTED BY) is part of the grant: the same privileges granted by someone
// else are revoked by their grantor and granted by the master's. isql-fb -x names a grantor where
// it is not the database's owner, and so does the comparison's script where it is not its user.
#include "tarnwick/DBComparer/tests/round_trip.h"

#include <filesystem>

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
// A database ANN makes in the folder (its objects, then its grants, each set committed), then
// given SYSDBA's grants; attached as SYSDBA.
fbapi::AttachParams AnnsDatabase(const std::string& folder, const std::vector<const char*>& objects,
                                 const std::vector<const char*>& grants, const std::vector<const char*>& bySysdba) {
    fbapi::AttachParams params;
    params.database = folder + "/ann.fdb";
    params.user = "ANN";
    params.defaultCharset = "UTF8";
    params.lcCtype = "UTF8";
    auto run = [&params](const std::vector<const char*>& statements, bool create) {
        fbapi::Database db = create ? fbapi::Database::create(params) : fbapi::Database::attach(params);
        fbapi::Transaction tr(db);
        for (const char* s : statements) tr.executeImmediate(s);
        tr.commit();
    };
    run(objects, true);
    run(grants, false);
    params.user = "SYSDBA";
    run(bySysdba, false);
    return params;
}

TEST(ComparerRoundTrip, GrantorsOfADatabaseAnotherUserOwns) {
    fbapi::TempDatabase scratch;
    const fbapi::AttachParams params =
        AnnsDatabase(scratch.folder(), {"CREATE TABLE T (ID INTEGER)", "CREATE ROLE R"},
                     {"GRANT SELECT, DELETE ON T TO BOB", "GRANT R TO CAROL", "GRANT INSERT ON T TO BOB GRANTED BY JOE"},
                     {"GRANT UPDATE ON T TO BOB"});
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

// A master another user owns against a target SYSDBA owns: the rights the server gave each owner
// with its objects are neither granted nor revoked; the grants made on them are compared as any,
// and the script applies whole and converges, the master read as a database and from its script.
TEST(ComparerRoundTrip, OwnersOfTheTwoSidesDiffer) {
    fbapi::TempDatabase target;
    const fbapi::AttachParams ann = AnnsDatabase(
        target.folder(),
        {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(10))", "CREATE TABLE N (ID INTEGER)",
         "CREATE VIEW V AS SELECT ID FROM T"},
        {"GRANT SELECT ON T TO BOB", "GRANT SELECT ON V TO BOB", "INSERT INTO T VALUES (1, 'a')"},
        {"GRANT INSERT ON T TO CAROL"});
    for (const char* s : {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(10))",
                          "CREATE TABLE GONE (ID INTEGER)", "GRANT INSERT ON T TO CAROL",
                          "INSERT INTO T VALUES (1, 'a')"})
        target.execute(s);
    const std::string targetBefore = target.path() + ".before";
    target.db().detach();
    std::filesystem::copy_file(target.path(), targetBefore);
    target.db() = target.attach();
    const std::string ddl = IsqlExtract(ann.database);
    for (const bool fromScript : {false, true}) {
        SCOPED_TRACE(fromScript ? "isql-fb -x master" : "database master");
        if (fromScript) {
            target.db().detach();
            std::filesystem::copy_file(targetBefore, target.path(), std::filesystem::copy_options::overwrite_existing);
            target.db() = target.attach();
        }
        auto compare = [&] {
            TDBStructure ms, ts;
            if (fromScript) ReadScript(ddl, ms);
            else ReadDatabase(ann, ms);
            ReadDatabase(target, ts);
            return Compare(ms, ts);
        };
        const Result r = compare();
        if (HasFatalFailure()) return;
        for (const char* owners : {"TO ANN", "FROM SYSDBA", "REVOKE"}) EXPECT_EQ(r.script.find(owners), std::string::npos) << r.script;
        EXPECT_NE(r.script.find("GRANT SELECT ON T TO BOB"), std::string::npos) << r.script;
        ASSERT_TRUE(ApplyScript(target, r));
        const Result again = compare();
        EXPECT_EQ(Body(again), "") << "first:\n" << r.script << "\nsecond:\n" << again.script;
        EXPECT_EQ(Count(target, "T"), 1);
    }
}

}  // namespace
}  // namespace tarnwick::dbc
