/*
 * Runs one query in a read-only transaction of its own and copies each fetched row out as text, so
 * the result outlives both statement and transaction.
 */
#pragma once
// A query's rows as texts for test checks: NULL reads "<null>".
#include "fbapi/database.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <string>
#include <vector>

namespace fbapi::testing {

using Rows = std::vector<std::vector<std::string>>;

inline Rows queryRows(Database& db, const std::string& sql) {
    // With rec_version, a row another transaction is changing reads as last committed.
    Transaction tr(db, "read, read_committed, rec_version, nowait");
    Statement st(tr, sql);
    st.execute(tr);
    Rows out;
    while (st.fetch()) {
        std::vector<std::string> row;
        for (int c = 0; c < static_cast<int>(st.columns().size()); ++c)
            row.push_back(st.isNull(c) ? "<null>" : st.getText(c));
        out.push_back(row);
    }
    tr.commit();
    return out;
}

}  // namespace fbapi::testing
