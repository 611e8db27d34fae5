// What the readers tell while they read: the script parser's log lines, warnings and progress,
// the script reader's refusals of its files and of a malformed body, and the system-table reader's
// column whose domain was not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fbapi/testing/temp_database.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/ib_parser.h"
#include "tarnwick/DBComparer/script_reader.h"

namespace tarnwick::dbc {
namespace {

// Keeps the order in which the messages were added, so a comparison with a whole list also checks
// their order and that nothing else of that kind was told.
std::vector<std::string> Texts(const TMsgManager& m, std::uint8_t kind) {
    std::vector<std::string> r;
    for (const TMsgData& d : m.Items())
        if (d.Kind == kind) r.push_back(d.Text);
    return r;
}

TEST(ReaderMessages, ConstraintLogLinesDuplicateKeysAndProgress) {
    TDBStructure s;
    TIbParser p(&s.Objs);
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> progress;
    p.OnLogNextLine = [&](const std::string& l) { log.push_back(l); };
    p.OnProgressUpdate = [&](int v, int m) { progress.emplace_back(v, m); };
    // The text ends with a line break, so it counts as six lines: five of SQL and the empty one
    // after the last break. The progress checks at the end of the test rest on this count.
    p.ParseScript("CREATE TABLE T (ID INTEGER NOT NULL, B INTEGER NOT NULL, PRIMARY KEY (ID), CONSTRAINT U1 UNIQUE (B));\n"
                  "CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY, TID INTEGER,\n"
                  "  CONSTRAINT FK1 FOREIGN KEY (TID) REFERENCES T (ID));\n"
                  "ALTER TABLE T ADD PRIMARY KEY (B);\n"
                  "ALTER TABLE F ADD CONSTRAINT FK1 FOREIGN KEY (TID) REFERENCES T (ID);\n",
                  "t.sql");
    EXPECT_FALSE(p.Messages.HasErrors());
    const std::vector<std::string> logged(log.begin(), log.end());
    // The lines are compared in full, though not for their order, so spelling matters: a key
    // written as a clause of the table gives "Primary Key", one on a column or from ALTER TABLE
    // gives "Primary key". The DDL is rebuilt: F's key, written on its column, comes out as ALTER
    // TABLE.
    for (const char* line : {"Primary Key: ALTER TABLE T ADD PRIMARY KEY (ID)", "Constraint: ALTER TABLE T ADD CONSTRAINT U1 UNIQUE (B)",
                             "Primary key: ALTER TABLE F ADD PRIMARY KEY (ID)",
                             "Foreign key 1: ALTER TABLE F ADD CONSTRAINT FK1 FOREIGN KEY (TID) REFERENCES T (ID)",
                             "Constraint: ALTER TABLE F ADD CONSTRAINT FK1 FOREIGN KEY (TID) REFERENCES T (ID)",
                             "Foreign key 2: ALTER TABLE F ADD CONSTRAINT FK1 FOREIGN KEY (TID) REFERENCES T (ID)",
                             "Primary key: ALTER TABLE T ADD PRIMARY KEY (B)"})
        EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << line;
    // The second key of T is shown as the unique key it could be and left out; the foreign key
    // named twice is shown once more.
    const std::vector<std::string> warnings = {
        "Duplicate Primary Key, Table: T (convert to Unique)", "ALTER TABLE T ADD PRIMARY KEY (ID)",
        "ALTER TABLE T ADD PRIMARY KEY (B)", "ALTER TABLE T ADD UNIQUE (B)", "",
        "Duplicate Foreign Key:", "ALTER TABLE F ADD CONSTRAINT FK1 FOREIGN KEY (TID) REFERENCES T (ID)", ""};
    // The whole list is compared. An empty text closes each of the two groups; in the first, the
    // key kept, (ID), comes before the one left out, (B), and its form as a unique key.
    EXPECT_EQ(Texts(p.Messages, TMsgManager::kWarning), warnings);
    int keys = 0;
    for (const auto& [k, c] : s.Objs.Constraints) keys += c->TableName == "T" && c->CtrKind() == TCtrData::PrimaryKey;
    EXPECT_EQ(keys, 1);
    // The line reached, from 0 to the last of the script's lines.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(0, 6));
    EXPECT_EQ(progress.back(), std::make_pair(6, 6));
}

// A scratch folder that lives as long as the object. The process id in its name keeps test
// processes that run at the same time apart; two objects in one process would share the folder.
struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("tw_readermsg_" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name, const std::string& text) const {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file, so its text is written out before the path is returned.
        std::ofstream(path / name) << text;
        return (path / name).string();
    }
};

TEST(ReaderMessages, ScriptFilesAndBodiesThatCannotBeRead) {
    Folder f;
    const std::string good = f.File("good.sql", "CREATE TABLE T (ID INTEGER);\n");
    const std::string bad = f.File("bad.sql", "CREATE TABLE U (ID INTEGER);\nSET TERM ^ ;\n"
                                              "CREATE PROCEDURE P_BAD AS\nDECLARE V INTEGER;\nBEGIN\n  V = ;\nEND^\nSET TERM ; ^\n");
    const std::string missing = (f.path / "missing.sql").string();
    // A missing file alone gives the message of an empty list, while beside a readable file it is
    // named. A folder is found but cannot be loaded as a script. The pattern matches both good.sql
    // and bad.sql, and the error names the one with the bad body.
    struct Case {
        std::vector<std::string> files;
        std::string message;
    } cases[] = {
        {{}, "ScriptFileName(s) is empty. (TIBScriptExtract) "},
        {{missing}, "ScriptFileName(s) is empty. (TIBScriptExtract) "},
        {{good, missing}, "File not found: " + missing},
        {{f.path.string()}, "Script not load: " + f.path.string()},
        {{(f.path / "*.sql").string()}, bad + ":6:7: error: Procedure P_BAD: Invalid factor in expression (;)"},
    };
    for (const Case& c : cases) {
        TDBStructure s;
        TIBScriptExtract reader;
        reader.DBStructure = &s;
        reader.ScriptFiles = c.files;
        std::vector<std::string> shown;
        reader.OnErrorMessage = [&](const std::string& m) { shown.push_back(m); };
        EXPECT_FALSE(reader.ExtractDatabase()) << c.message;
        ASSERT_FALSE(shown.empty()) << c.message;
        EXPECT_EQ(shown.front(), c.message);
    }
    TIBScriptExtract unassigned;
    unassigned.ScriptFiles = {good};
    EXPECT_FALSE(unassigned.ExtractDatabase());
    EXPECT_EQ(Texts(unassigned.Messages, TMsgManager::kError).at(0), "DBStructure not assigned. (TIBScriptExtract) ");
    TDBStructure s;
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    reader.ScriptFiles = {good};
    EXPECT_TRUE(reader.ExtractDatabase());
}

// A system-table reader of the database, ready to run.
struct DatabaseRead {
    explicit DatabaseRead(fbapi::TempDatabase& db) : conn(db.params()) {
        reader.DBCConnection = &conn;
        reader.DBStructure = &s;
    }
    // The reader holds pointers to conn and s. Members are destroyed in reverse order, so
    // declaring the reader last makes it go first, while both still exist. The pointers lead into
    // this object, so the reader of a copy would still point at the original.
    TDBCConnection conn;
    TDBStructure s;
    TIBDBExtract reader;
};

// Several malformed bodies: the first of the script is the one shown (a view, read before the
// procedures, comes later in the script), and all are in Messages in script order.
TEST(ReaderMessages, TheFirstMalformedBodyOfTheScriptIsNamed) {
    TDBStructure s;
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    std::vector<std::string> shown;
    reader.OnErrorMessage = [&](const std::string& m) { shown.push_back(m); };
    EXPECT_FALSE(reader.ExtractTexts({{"m.sql", "CREATE TABLE T (ID INTEGER);\nSET TERM ^ ;\n"
                                                "CREATE PROCEDURE P_B AS BEGIN X = ; END^\n"
                                                "CREATE PROCEDURE P_A AS BEGIN Y = ; END^\nSET TERM ; ^\n"
                                                "CREATE VIEW V_A AS SELECT ID, FROM T;\n"}}));
    // The callback gets one message for the whole script, while Messages holds all three. The
    // texts there start with the kind and name of the object, without the file and position seen
    // in the shown message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), "m.sql:3:35: error: Procedure P_B: Invalid factor in expression (;)");
    const std::vector<std::string> all = Texts(reader.Messages, TMsgManager::kError);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].substr(0, 14), "Procedure P_A:");
    EXPECT_EQ(all[2].substr(0, 9), "View V_A:");
}

// Each object read gives "---" and its name, a primary or foreign key "---" and its DDL, a
// unique key and a check their DDL alone.
TEST(ReaderMessages, ObjectLinesOfTheDatabaseReader) {
    fbapi::TempDatabase db;
    db.execute("CREATE TABLE T (ID INTEGER NOT NULL CONSTRAINT PK_T PRIMARY KEY, U INTEGER NOT NULL "
               "CONSTRAINT UQ_T UNIQUE, C INTEGER CONSTRAINT CK_T CHECK (C > 0))");
    db.execute("CREATE TABLE F (ID INTEGER, TID INTEGER CONSTRAINT FK_F REFERENCES T (ID))");
    db.execute("CREATE COLLATION CI FOR UTF8 FROM UNICODE CASE INSENSITIVE");
    DatabaseRead read(db);
    TIBDBExtract& reader = read.reader;
    std::vector<std::string> log;
    reader.OnLogNextLine = [&](const std::string& l) { log.push_back(l); };
    ASSERT_TRUE(reader.ExtractDatabase());
    auto logged = [&log](const std::string& start) {
        // rfind with position 0 can match at the start of the line alone, so this is a prefix
        // test. The expected texts can thus stop before the column lists, and "---T" also accepts
        // a longer name that begins with T.
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    for (const char* line : {"---T", "---F", "---CI", "---ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY",
                             "---ALTER TABLE F ADD CONSTRAINT FK_F FOREIGN KEY", "ALTER TABLE T ADD CONSTRAINT UQ_T UNIQUE",
                             "ALTER TABLE T ADD CONSTRAINT CK_T CHECK"})
        EXPECT_TRUE(logged(line)) << line;
    for (const std::string& l : log) {
        // A unique key or check logged both with and without the dashes would pass the search
        // above; this loop rules that out.
        if (l.find(" UNIQUE ") != std::string::npos || l.find(" CHECK ") != std::string::npos) {
            EXPECT_NE(l.rfind("---", 0), 0u) << l;
        }
    }
    reader.ShowFullLog = false;
    // The lambda looks at log by reference, so the lines of the first run must go or their dashes
    // would be found again.
    log.clear();
    ASSERT_TRUE(reader.ExtractDatabase());
    EXPECT_FALSE(logged("---"));
}

// The steps tell themselves in their fixed order and move the progress from 0 to 16, a step whose
// kind is not read still counting.
TEST(ReaderMessages, StepLinesAndProgressOfTheDatabaseReader) {
    // The database is given no objects, so no object lines mix with the step lines and the log can
    // be compared as a whole.
    fbapi::TempDatabase db;
    const std::vector<std::string> all = {
        "Extracting collations...", "Extracting functions...", "Extracting domains...", "Extracting tables...",
        "Extracting views...", "Extracting generators...", "Extracting procedures...", "Extracting packages...",
        "Extracting triggers...", "Extracting indices...", "Extracting exceptions...",
        "Extracting unique constraints...", "Extracting primary keys...", "Extracting foreign keys...",
        "Extracting check constraints...", "Extracting roles...", "Extracting grants...", "Parsing bodies...",
        "Linking dependencies..."};
    std::vector<std::string> withoutTablesAndRoles;
    for (const std::string& l : all)
        if (l != "Extracting tables..." && l != "Extracting roles...") withoutTablesAndRoles.push_back(l);
    // The set has one bit per object type, at the position of its enum value; the second case
    // clears those of tables and roles. The steps for keys and checks are still expected without
    // tables.
    struct Case {
        TCmpObjSetType kinds;
        std::vector<std::string> lines;
    } cases[] = {{kAllCmpObjTypes, all},
                 {kAllCmpObjTypes & ~(TCmpObjSetType{1} << coTable) & ~(TCmpObjSetType{1} << coRole),
                  withoutTablesAndRoles}};
    for (const Case& c : cases) {
        DatabaseRead read(db);
        read.reader.CompareObjects = c.kinds;
        std::vector<std::string> log;
        std::vector<std::pair<int, int>> progress;
        read.reader.OnLogNextLine = [&](const std::string& l) { log.push_back(l); };
        read.reader.OnProgressUpdate = [&](int v, int m) { progress.emplace_back(v, m); };
        ASSERT_TRUE(read.reader.ExtractDatabase());
        EXPECT_EQ(log, c.lines);
        std::vector<std::pair<int, int>> expected;
        // Eighteen calls are expected: 17 for the values 0 to 16 and a last one that repeats 16.
        // The full log has 19 lines, so lines and progress do not run in step.
        for (int v = 0; v <= 16; ++v) expected.emplace_back(v, 16);
        expected.emplace_back(16, 16);
        EXPECT_EQ(progress, expected);
    }
}

// A script's index of a constraint's name, table and columns is the constraint's own: it is told
// and left out.
TEST(ReaderMessages, IndexOfAConstraintRemovedFromAScript) {
    TDBStructure s;
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    std::vector<std::string> log;
    reader.OnLogNextLine = [&](const std::string& l) { log.push_back(l); };
    // The first index has the name, table and column of the primary key and must go; I_B belongs
    // to no constraint and must stay.
    ASSERT_TRUE(reader.ExtractTexts({{"m.sql", "CREATE TABLE T (ID INTEGER NOT NULL, B INTEGER,\n"
                                               "  CONSTRAINT PK_T PRIMARY KEY (ID));\n"
                                               "CREATE INDEX PK_T ON T (ID);\nCREATE INDEX I_B ON T (B);\n"}}));
    // This is one log entry with a line break in it. The index DDL is rebuilt, not quoted from the
    // script: T (ID) there, T(ID) here.
    const std::string told = "Remove index: CREATE INDEX PK_T ON T(ID)\n"
                             "for constraint: ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID)";
    EXPECT_NE(std::find(log.begin(), log.end(), told), log.end());
    EXPECT_EQ(s.Objs.FindIndex("PK_T"), nullptr);
    EXPECT_NE(s.Objs.FindIndex("I_B"), nullptr);
}

TEST(ReaderMessages, ColumnOfADomainNotRead) {
    fbapi::TempDatabase db;
    db.execute("CREATE DOMAIN D_POS AS INTEGER");
    db.execute("CREATE TABLE T (C D_POS)");
    DatabaseRead read(db);
    TIBDBExtract& reader = read.reader;
    const TDBStructure& s = read.s;
    // Clearing this bit leaves domains out of the reading while tables stay in, so the column
    // meets a domain name that has no entry.
    reader.CompareObjects &= ~(1u << coDomain);
    reader.ExtractDatabase();
    EXPECT_EQ(Texts(reader.Messages, TMsgManager::kError), std::vector<std::string>{"Domain: D_POS not found for: T(C)."});
    // The error does not cost the column: it is kept with the name of its domain. ASSERT stops the
    // test here because the next line follows the pointer.
    ASSERT_NE(s.Objs.FindTableField("T", "C"), nullptr);
    EXPECT_EQ(s.Objs.FindTableField("T", "C")->DomainName, "D_POS");
}

}  // namespace
}  // namespace tarnwick::dbc
