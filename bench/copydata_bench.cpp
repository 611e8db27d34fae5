// uvac_CopyData of 200,000 rows between two embedded databases beside Firebird's own cross-database
// copy (an EXECUTE BLOCK on the destination with FOR EXECUTE STATEMENT ... ON EXTERNAL), in the same
// run. Prints both times and their ratio (goal: at most 1.0).
//   copydata_bench [rows]
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"
#include "block_timing.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/sql/sql_statements.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr const char* kColumns = "(ID BIGINT, AMOUNT NUMERIC(18,4), NAME VARCHAR(40), NOTE VARCHAR(100))";

std::int64_t Count(fbapi::TempDatabase& db, const std::string& table) {
    fbapi::Database attachment = db.attach();
    fbapi::Transaction tr(attachment);
    fbapi::Statement st(tr, "SELECT COUNT(*), SUM(AMOUNT) FROM " + table, false);
    st.execute(tr);
    st.fetch();
    return st.getInt64(0);
}

double RunReference(fbapi::TempDatabase& src, fbapi::TempDatabase& dst) {
    const std::string sql =
        "EXECUTE BLOCK AS DECLARE A BIGINT; DECLARE B NUMERIC(18,4); DECLARE C VARCHAR(40); DECLARE D VARCHAR(100);\n"
        "BEGIN\n"
        "  FOR EXECUTE STATEMENT 'SELECT ID, AMOUNT, NAME, NOTE FROM SRC' ON EXTERNAL '" + src.path() +
        "' AS USER 'SYSDBA' PASSWORD 'masterkey' INTO :A, :B, :C, :D DO\n"
        "    INSERT INTO DST_REF VALUES (:A, :B, :C, :D);\n"
        "END";
    fbapi::Transaction tr(dst.db());
    const auto start = Clock::now();
    fbapi::Statement st(tr, sql, false);
    st.execute(tr);
    tr.commit();
    return since(start);
}

double RunOurs(fbapi::TempDatabase& src, fbapi::TempDatabase& dst, const std::string& table, const std::string& options) {
    using namespace tarnwick::block;
    TUVABlock block;
    return bench::TimeBlockRun(block, "EXECUTE UVABLOCK AS DECLARE S VARIANT; DECLARE D VARIANT; DECLARE N VARIANT; BEGIN\n"
                  "  S = uvac_CreateConnection(2, 'DBName=" + src.path() + ";user=SYSDBA;password=masterkey;NAMES=UTF8');\n"
                  "  D = uvac_CreateConnection(2, 'DBName=" + dst.path() + ";user=SYSDBA;password=masterkey;NAMES=UTF8');\n"
                  "  N = uvac_CopyData(S, D, '" + table + "', 'SELECT ID, AMOUNT, NAME, NOTE FROM SRC', '" + options + "', NULL);\n"
                  "END");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const long rows = argc > 1 ? std::atol(argv[1]) : 200000;
        tarnwick::block::RegisterBlockSql();
        tarnwick::block::RegisterDatabaseCodeBodies();
        fbapi::TempDatabase src(fbapi::TempDatabaseOptions{.fileName = "src.fdb"});
        fbapi::TempDatabase dst(fbapi::TempDatabaseOptions{.fileName = "dst.fdb"});
        src.execute(std::string("CREATE TABLE SRC ") + kColumns);
        src.execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
                    ") DO BEGIN I = I + 1; INSERT INTO SRC VALUES (9007199254740000 + :I, :I + 0.1234, "
                    "'Строка ' || :I, 'Заметка номер ' || :I); END END");
        for (const char* t : {"DST_REF", "DST_500", "DST_ONE"}) dst.execute(std::string("CREATE TABLE ") + t + kColumns);

        const double reference = RunReference(src, dst);
        const double batches = RunOurs(src, dst, "DST_500", "");
        const double once = RunOurs(src, dst, "DST_ONE", "CommitAfter=1000000000");
        const bool same = Count(dst, "DST_REF") == rows && Count(dst, "DST_500") == rows && Count(dst, "DST_ONE") == rows;
        std::printf("%ld rows (BIGINT, NUMERIC(18,4), two Cyrillic VARCHARs) between two embedded databases\n", rows);
        std::printf("  EXECUTE BLOCK ... ON EXTERNAL:          %.3f s\n", reference);
        std::printf("  uvac_CopyData, commit every 500 rows:   %.3f s  ratio %.2f\n", batches, batches / reference);
        std::printf("  uvac_CopyData, one commit:              %.3f s  ratio %.2f (goal: at most 1.0)\n", once,
                    once / reference);
        std::printf("  all rows arrived:                       %s\n", same ? "yes" : "NO");
        return same ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "copydata_bench: %s\n", e.what());
        return 1;
    }
}
