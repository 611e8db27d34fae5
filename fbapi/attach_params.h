#pragma once
// The named items of a database parameter block (DPB) used to attach to,
// create or drop a database.
#include <string>
#include <string_view>
#include <vector>

namespace fbapi {

struct AttachParams {
    std::string clientLibrary;   // file name of the client library; empty or "*.dll" = libfbclient.so.2
    std::string database;        // /path/db.fdb, host:/path/db.fdb or host/port:/path/db.fdb
    std::string user = "SYSDBA";
    std::string password;
    std::string role;
    std::string lcCtype;         // connection character set, e.g. "UTF8"; empty = NONE
    int sqlDialect = 0;          // 0 = the database's own dialect
    bool noGarbageCollect = false;
    int buffers = 0;             // page buffers for this attachment; 0 = server default
    // Only used by Database::create.
    int pageSize = 0;            // 0 = server default
    std::string defaultCharset;  // DEFAULT CHARACTER SET of a new database; empty = NONE

    // Applies one line of a parameter list: "name=value" or a bare name, with
    // or without the "isc_dpb_" prefix (user_name, password, sql_role_name,
    // lc_ctype, sql_dialect, no_garbage_collect, num_buffers, page_size,
    // set_db_charset). An unknown name raises fbapi::Error.
    void applyLine(std::string_view line);
    void applyLines(const std::vector<std::string>& lines);
};

// The DPB bytes for the items above (isc_dpb_version1 first). forCreate adds
// page size and default character set.
std::string buildDpb(const AttachParams& params, bool forCreate);

}  // namespace fbapi
