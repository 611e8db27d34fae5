/*
 * Creates a new database and fills it table by table through a single transaction that is
 * committed in steps, so when the function returns the whole schema is stored and a benchmark can
 * read or copy it.
 */
#pragma once
// The benchmarks' schema of N tables: each with a primary key, a foreign key to the one before, an
// index, a trigger and a procedure.
#include <string>

#include "fbapi/database.h"
#include "fbapi/transaction.h"

namespace bench {

inline void MakeSchema(const std::string& path, int tables) {
    fbapi::AttachParams p;
    p.database = path;
    p.user = "SYSDBA";
    p.lcCtype = "UTF8";
    p.defaultCharset = "UTF8";
    fbapi::Database db = fbapi::Database::create(p);
    fbapi::Transaction tr(db);
    for (int i = 0; i < tables; ++i) {
        const std::string t = "T_" + std::to_string(i);
        std::string sql = "CREATE TABLE " + t + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), REF_ID INTEGER";
        // Table 0 has nothing before it and gets no foreign key; T_5 refers to T_4, so the tables
        // must be made in ascending order.
        if (i > 0) sql += ", CONSTRAINT FK_" + std::to_string(i) + " FOREIGN KEY (REF_ID) REFERENCES T_" + std::to_string(i - 1) + " (ID)";
        tr.executeImmediate(sql + ")");
        tr.executeImmediate("CREATE INDEX IX_" + std::to_string(i) + " ON " + t + " (NAME)");
        // The table is committed before the trigger and procedure that use it are created.
        tr.commitRetaining();
        tr.executeImmediate("CREATE TRIGGER TR_" + std::to_string(i) + " FOR " + t +
                            " BEFORE INSERT AS BEGIN IF (NEW.NAME IS NULL) THEN NEW.NAME = 'x'; END");
        tr.executeImmediate("CREATE PROCEDURE P_" + std::to_string(i) + " (K INTEGER) RETURNS (N VARCHAR(40)) AS "
                            "BEGIN FOR SELECT NAME FROM " + t + " WHERE ID = :K INTO :N DO SUSPEND; END");
        if (i % 50 == 49) tr.commitRetaining();
    }
    tr.commit();
}

}  // namespace bench
