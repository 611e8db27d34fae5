#pragma once
// A storage database made from corvane/db by make-storage-db (isql-fb), in a
// temporary folder, with helpers to run statements and read rows as text.
#include "fbapi/database.h"
#include "fbapi/statement.h"
#include "fbapi/testing/query_rows.h"
#include "fbapi/transaction.h"
#include "temp_folder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

using fbapi::testing::Rows;

class StorageFixture {
public:
    explicit StorageFixture(bool demo) : path_(folder_.file("db/STORAGE.FDB")) {
        std::string command = std::string(CORVANE_DB_DIR) + "/make-storage-db '" + path_ + "'";
        if (demo) command += std::string(" '") + CORVANE_DB_DIR + "/demo.sql'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("make-storage-db failed");
        fbapi::AttachParams params;
        params.database = path_;
        params.lcCtype = "UTF8";
        db_ = fbapi::Database::attach(params);
    }
    ~StorageFixture() {
        if (db_.attached()) db_.detach();
    }

    const std::string& path() const { return path_; }
    const TempFolder& folder() const { return folder_; }
    fbapi::Database& db() { return db_; }

    // Runs one statement with text parameters (an empty optional text binds NULL) and commits.
    void exec(const std::string& sql, const std::vector<const char*>& params = {}) {
        fbapi::Transaction tr(db_);
        fbapi::Statement st(tr, sql);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (params[i])
                st.setText(static_cast<int>(i), params[i]);
            else
                st.setNull(static_cast<int>(i));
        }
        st.execute(tr);
        st.close();
        tr.commit();
    }

    Rows rows(const std::string& sql) { return fbapi::testing::queryRows(db_, sql); }

    std::string value(const std::string& sql) {
        const auto r = rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }

private:
    TempFolder folder_;
    std::string path_;
    fbapi::Database db_;
};

}  // namespace corvane::testing
