// The other server kinds' table attributes stated in a master script: read, written in the
// target kind's CREATE TABLE (a table the target lacks), compared where the kind can change them
// in place (MySQL's engine), and read back from what was written.
#include <gtest/gtest.h>

#include <algorithm>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/other_servers.h"
#include "tarnwick/DBComparer/script_reader.h"
#include "tarnwick/DBComparer/tests/compare_run.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;
using Lines = std::vector<std::string>;

// A script of the statements (";" terminated), read as the master of a structure of that kind.
bool ReadMaster(TDBStructure& s, TDatabaseType kind, const std::string& statements, std::string* error = nullptr) {
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    // In dialect 3 double quotes enclose names, which the PostgreSQL text "T"("ID" integer) needs
    // when it is read back.
    const bool ok = reader.ExtractTexts({{"master.sql", "SET SQL DIALECT 3;\n" + statements}});
    // Only the first message is handed out. Without messages the caller's string stays as it was.
    if (error && reader.Messages.Count()) *error = reader.Messages.Items()[0].Text;
    // Set after the read, so the clauses are parsed alike whatever kind is passed in. The kind
    // takes effect later, when statements are compared and written.
    s.Objs.DatabaseType = kind;
    return ok;
}

// The statements a comparison with an empty target of the kind writes.
Lines AgainstEmpty(TDatabaseType kind, const std::string& statements) {
    TDBStructure master, target;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed read the comparison still runs on what was read.
    EXPECT_TRUE(ReadMaster(master, kind, statements)) << statements;
    // No script is read for the target, so its kind has to be set here to match the master's.
    target.Objs.DatabaseType = kind;
    return testing::RunCompare(master, target, false);
}

TEST(ComparerTableAttributes, ReadFromAScriptAndWrittenPerKind) {
    struct Case {
        TDatabaseType kind;
        std::string script;
        std::string created;
    };
    // The expected text is the whole statement, line breaks included, in the writer's own form and
    // order. "engine MyISAM default character set latin1 pack_keys 0" comes out with "=" signs and
    // with PACK_KEYS before the charset; NOLOGGING COMPRESS comes out as COMPRESS, then NOLOGGING.
    // WITHOUT OIDS leaves no trace in the PostgreSQL text.
    const Case cases[] = {
        {dbMySQL, "CREATE TABLE T (ID INTEGER) ENGINE=InnoDB;", "CREATE TABLE T(ID INTEGER)\nENGINE=InnoDB"},
        {dbMySQL, "CREATE TABLE T (ID INTEGER) PACK_KEYS = 1;", "CREATE TABLE T(ID INTEGER)\nPACK_KEYS=1"},
        {dbMySQL, "CREATE TABLE T (ID INTEGER) DEFAULT CHARSET=utf8mb4;",
         "CREATE TABLE T(ID INTEGER)\nDEFAULT CHARSET=utf8mb4"},
        {dbMySQL, "CREATE TABLE T (ID INTEGER) engine MyISAM default character set latin1 pack_keys 0;",
         "CREATE TABLE T(ID INTEGER)\nENGINE=MyISAM\nPACK_KEYS=0\nDEFAULT CHARSET=latin1"},
        {dbPostgreSQL, "CREATE TABLE T (ID INTEGER) WITH OIDS;", "CREATE TABLE \"T\"(\"ID\" integer) WITH OIDS"},
        {dbPostgreSQL, "CREATE TABLE T (ID INTEGER) WITHOUT OIDS;", "CREATE TABLE \"T\"(\"ID\" integer)"},
        {dbOracle, "CREATE TABLE T OF PERSON_T;", "CREATE TABLE T OF PERSON_T"},
        {dbOracle, "CREATE TABLE T OF PERSON_T NESTED TABLE KIDS STORE AS KIDS_TAB;",
         "CREATE TABLE T OF PERSON_T\nNESTED TABLE KIDS\nSTORE AS KIDS_TAB"},
        {dbOracle, "CREATE TABLE T (ID INTEGER) CLUSTER C_ORDERS (ID);", "CREATE TABLE T(ID INTEGER)\nCLUSTER C_ORDERS (ID)"},
        {dbOracle, "CREATE TABLE T (ID INTEGER, DOC BLOB) LOB (DOC) STORE AS DOC_SEG (TABLESPACE LOBS);",
         "CREATE TABLE T(ID INTEGER,\nDOC BLOB)\nLOB (DOC) STORE AS DOC_SEG (TABLESPACE LOBS)"},
        {dbOracle, "CREATE TABLE T (ID INTEGER) TABLESPACE USERS;", "CREATE TABLE T(ID INTEGER)\nTABLESPACE USERS"},
        {dbOracle,
         "CREATE TABLE T (ID INTEGER) PARTITION BY RANGE (ID) (PARTITION P1 VALUES LESS THAN (100), "
         "PARTITION P2 VALUES LESS THAN (MAXVALUE));",
         "CREATE TABLE T(ID INTEGER)\nPARTITION BY RANGE (ID) (PARTITION P1 VALUES LESS THAN (100), "
         "PARTITION P2 VALUES LESS THAN (MAXVALUE))"},
        {dbOracle, "CREATE TABLE T (ID INTEGER) PCTFREE 10 INITRANS 2 NOLOGGING COMPRESS STORAGE (INITIAL 64K);",
         "CREATE TABLE T(ID INTEGER)\npctfree 10\n   initrans 2\nCOMPRESS\nNOLOGGING\nSTORAGE (INITIAL 64K)"},
        // Firebird writes none of them.
        {dbInterBase, "CREATE TABLE T (ID INTEGER) ENGINE=InnoDB TABLESPACE USERS WITH OIDS;",
         "CREATE TABLE T (\n    ID INTEGER)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Lines texts = AgainstEmpty(c.kind, c.script);
        // The list can hold other statements too, such as the SET lines of a Firebird script.
        // Searching backwards from position 0 can match at the start only, so this is a prefix
        // test.
        const auto created = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
            return t.rfind("CREATE TABLE", 0) == 0;
        });
        // Fatal, because the next check dereferences the iterator.
        ASSERT_NE(created, texts.end());
        EXPECT_EQ(*created, c.created);
    }
}

TEST(ComparerTableAttributes, WrittenTextReadsBack) {
    // The long Oracle script puts many clauses in a row, so one that reads too far or stops too
    // early spoils the next. Its LOB clause has no segment name, unlike the one in the test above.
    const std::pair<TDatabaseType, std::string> tables[] = {
        {dbMySQL, "CREATE TABLE T (ID INTEGER) ENGINE=InnoDB PACK_KEYS=1 DEFAULT CHARSET=utf8;"},
        {dbOracle,
         "CREATE TABLE T (ID INTEGER, DOC BLOB) PCTFREE 5 PCTUSED 40 MAXTRANS 9 TABLESPACE USERS COMPRESS NOLOGGING "
         "STORAGE (INITIAL 64K) CLUSTER C (ID) LOB (DOC) STORE AS (CHUNK 4096) "
         "PARTITION BY RANGE (ID) (PARTITION P1 VALUES LESS THAN (10));"},
        {dbOracle, "CREATE TABLE T OF PERSON_T NESTED TABLE KIDS STORE AS KIDS_TAB;"},
        {dbPostgreSQL, "CREATE TABLE T (ID INTEGER) WITH OIDS;"},
    };
    for (const auto& [kind, script] : tables) {
        SCOPED_TRACE(script);
        TDBStructure first, second;
        ASSERT_TRUE(ReadMaster(first, kind, script));
        // The text depends on the structure's kind, which ReadMaster has set by now.
        const std::string written = first.Objs.FindTable("T")->GetDDL();
        std::string error;
        // The written text has no terminator, so one is added for the reader. The reader's first
        // message is shown when it rejects what the writer produced.
        ASSERT_TRUE(ReadMaster(second, kind, written + ";", &error)) << written << "\n" << error;
        const TTblData* again = second.Objs.FindTable("T");
        ASSERT_NE(again, nullptr);
        // Writing what was read back must give the same text again: a clause that is lost, moved
        // or respelled on the way shows as a difference.
        EXPECT_EQ(again->GetDDL(), written);
    }
}

TEST(ComparerTableAttributes, MySQLEngineIsChangedInPlace) {
    struct Case {
        std::string master, target;
        Lines statements;
    };
    // The master's engine is written only if it states one and the target's differs beyond letter
    // case: MyISAM against InnoDB gives one ALTER, innodb against InnoDB none. In the last pair
    // PACK_KEYS and the charset both differ and still nothing is written, as only the engine is
    // changed in place.
    const Case cases[] = {
        {"ENGINE=MyISAM", "ENGINE=InnoDB", {"ALTER TABLE T ENGINE=MyISAM"}},
        {"ENGINE=innodb", "ENGINE=InnoDB", {}},  // MySQL names engines in any letter case
        {"", "ENGINE=InnoDB", {}},               // the master states none: the target's stays
        {"ENGINE=InnoDB", "", {}},
        {"PACK_KEYS=1 DEFAULT CHARSET=utf8", "PACK_KEYS=0 DEFAULT CHARSET=latin1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.master + " / " + c.target);
        TDBStructure master, target;
        ASSERT_TRUE(ReadMaster(master, dbMySQL, "CREATE TABLE T (ID INTEGER) " + c.master + ";"));
        ASSERT_TRUE(ReadMaster(target, dbMySQL, "CREATE TABLE T (ID INTEGER) " + c.target + ";"));
        // The full list is compared, so an empty one means that no statement at all is written,
        // not even a SET line.
        EXPECT_EQ(testing::RunCompare(master, target, false), c.statements);
    }
    // Only a MySQL target has engines.
    TDBStructure master, target;
    ASSERT_TRUE(ReadMaster(master, dbInterBase, "CREATE TABLE T (ID INTEGER) ENGINE=MyISAM;"));
    ASSERT_TRUE(ReadMaster(target, dbInterBase, "CREATE TABLE T (ID INTEGER) ENGINE=InnoDB;"));
    // These three lines open the script of this kind even when nothing differs. Finding them alone
    // shows that the two engines led to no statement for T.
    EXPECT_EQ(testing::RunCompare(master, target, false), (Lines{"SET NAMES UTF8", "SET SQL DIALECT 3", "SET AUTODDL ON"}));
}

TEST(ComparerTableAttributes, MalformedClausesAreErrors) {
    // Each script breaks one clause: no engine name, STORAGE without parentheses, a partitioning
    // without partitions, WITH before a word other than OIDS, a PCTFREE that is no number, CLUSTER
    // without a name, an attribute the reader does not take, STORE without AS, and a parenthesis
    // still open at the end of the text.
    for (const char* script : {"CREATE TABLE T (ID INTEGER) ENGINE=;", "CREATE TABLE T (ID INTEGER) STORAGE INITIAL;",
                               "CREATE TABLE T (ID INTEGER) PARTITION BY RANGE (ID);",
                               "CREATE TABLE T (ID INTEGER) WITH ROWS;", "CREATE TABLE T (ID INTEGER) PCTFREE x;",
                               "CREATE TABLE T (ID INTEGER) CLUSTER (ID);", "CREATE TABLE T (ID INTEGER) AUTO_INCREMENT=5;",
                               "CREATE TABLE T (ID INTEGER) LOB (ID) STORE;", "CREATE TABLE T (ID INTEGER) STORAGE (INITIAL"}) {
        // A new structure for each script, so that nothing left by a failed read reaches the next
        // one.
        TDBStructure s;
        std::string error;
        EXPECT_FALSE(ReadMaster(s, dbOracle, script, &error)) << script;
    }
}

}  // namespace
}  // namespace tarnwick::dbc
