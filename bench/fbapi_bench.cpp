// Inserts 200,000 rows of (INTEGER, VARCHAR(60), NUMERIC(12,2), TIMESTAMP) with
// one prepared statement in one transaction and fetches them back, once
// through fbapi and once written directly on the client's C API, in the same
// run on the same temporary database. Prints rows per second and the ratio.
#include "fbapi/error.h"
#include "fbapi/service.h"
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 200000;
constexpr int kRounds = 5;

// The outcome of one run, or in main the best of several. The checksum adds up id, title length,
// unscaled price and fraction of a second over all fetched rows, and both sides must compute it
// alike.
struct Figures {
    double insertSeconds = 0;
    double fetchSeconds = 0;
    long long checksum = 0;
};

// The 97 titles are built on the first call and shared by both sides. The longest has 18 + 6 + 29
// = 53 characters, so each fits VARCHAR(60). That first call falls within a timed insert loop, but
// only in one round, and the best time of each side is what counts.
const std::vector<std::string>& texts() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 97; ++i) {
            std::string title = "Book title number ";
            title += std::to_string(i * 7919);
            title.append(static_cast<std::size_t>(i % 30), 'x');
            v.push_back(title);
        }
        return v;
    }();
    return t;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Figures runOurs(fbapi::TempDatabase& temp, const std::string& table) {
    using namespace fbapi;
    Figures f;
    Transaction tr(temp.db());
    // The named parameters are set by position below, counted from 0 in the order id, title,
    // price, changed.
    Statement ins(tr, "insert into " + table + " (id, title, price, changed) values (:id, :title, :price, :changed)");
    const Timestamp base{{2024, 1, 1}, {0, 0, 0, 0}};
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i) {
        Timestamp ts = base;
        // Taking the remainder by 28 keeps the day within January. For i = 12345 the row gets day
        // 26, second 45 and fraction 2345, in ten-thousandths of a second.
        ts.date.day = 1 + i % 28;
        ts.time.second = i % 60;
        ts.time.fraction = i % 10000;
        ins.setInt64(0, i);
        ins.setText(1, texts()[i % texts().size()]);
        // The price is passed as an unscaled integer with scale -2: i = 1 gives 106, which is
        // 1.06.
        ins.setInt64(2, i * 7 + 99, -2);
        ins.setTimestamp(3, ts);
        ins.execute(tr);
    }
    // The commit is inside the insert time here and in runDirect; preparing the statement is
    // outside it in both.
    tr.commit();
    f.insertSeconds = since(start);

    Transaction rd(temp.db(), kReadCommittedParams);
    Statement sel(rd, "select id, title, price, changed from " + table);
    start = std::chrono::steady_clock::now();
    sel.execute(rd);
    while (sel.fetch()) {
        // Row 1 adds 1 + 23 + 106 + 1 = 131: id, title length, unscaled price and fraction. The
        // loop in runDirect gets the same 131 from its raw buffers.
        f.checksum += sel.getInt64(0) + static_cast<long long>(sel.getTextView(1).size()) + sel.getDecimal(2).value +
                      sel.getTimestamp(3).time.fraction;
    }
    f.fetchSeconds = since(start);
    return f;
}

// The same loops written directly on the C API, as a careful C programmer would.
Figures runDirect(fbapi::TempDatabase& temp, const std::string& table) {
    // Both sides share the connection and client library of temp, so the difference between them
    // is the wrapper's own work.
    const fbapi::ClientApi& api = temp.db().api();
    isc_db_handle* db = temp.db().handle();
    ISC_STATUS_ARRAY st;
    auto ok = [&] { fbapi::check(api, st); };
    Figures f;
    isc_tr_handle tr = 0;
    // The layout isc_start_multiple expects for each database: handle, length of the parameter
    // buffer, its address. Length 0 with a null address asks for the default transaction; the
    // fetch part fills in both fields before using it again.
    struct {
        isc_db_handle* db;
        int len;
        const char* tpb;
    } teb{db, 0, nullptr};
    api.isc_start_multiple(st, &tr, 1, &teb);
    ok();
    isc_stmt_handle stmt = 0;
    api.isc_dsql_allocate_statement(st, db, &stmt);
    ok();
    const std::string sql = "insert into " + table + " (id, title, price, changed) values (?, ?, ?, ?)";
    api.isc_dsql_prepare(st, &tr, &stmt, 0, sql.c_str(), 3, nullptr);
    ok();
    // XSQLDA ends in an array of column entries, so the buffer is sized for four of them, and sqln
    // tells the client how many there are.
    std::vector<char> inRaw(XSQLDA_LENGTH(4));
    auto* in = reinterpret_cast<XSQLDA*>(inRaw.data());
    in->version = SQLDA_VERSION1;
    in->sqln = 4;
    // The describe call fills in types and lengths, which leaves only the buffer addresses to set
    // below.
    api.isc_dsql_describe_bind(st, &stmt, 3, in);
    ok();
    ISC_LONG id = 0;
    // A VARCHAR buffer is a two-byte length followed by the text: 240 bytes hold 60 characters of
    // up to four bytes each.
    char title[2 + 240];
    ISC_INT64 price = 0;
    ISC_TIMESTAMP changed{};
    short nulls[4] = {};
    // The order must match the column list of both the insert and the select, because the fetch
    // reuses these same variables.
    void* data[4] = {&id, title, &price, &changed};
    for (int k = 0; k < 4; ++k) {
        in->sqlvar[k].sqldata = static_cast<char*>(data[k]);
        in->sqlvar[k].sqlind = &nulls[k];
        // The low bit of sqltype marks the column as nullable, so that sqlind is looked at. The
        // indicators stay 0, meaning not null.
        in->sqlvar[k].sqltype |= 1;
    }
    // ISC_DATE is a count of days, so adding i % 28 gives the same dates as the day field in
    // runOurs.
    const ISC_DATE baseDate = 60310;  // 2024-01-01
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i) {
        id = i;
        const std::string& t = texts()[i % texts().size()];
        const unsigned short len = static_cast<unsigned short>(t.size());
        std::memcpy(title, &len, 2);
        std::memcpy(title + 2, t.data(), len);
        price = i * 7 + 99;
        changed.timestamp_date = baseDate + i % 28;
        // ISC_TIME counts ten-thousandths of a second: i = 12345 gives 45 * 10000 + 2345 = 452345,
        // or 45.2345 s.
        changed.timestamp_time = static_cast<ISC_TIME>((i % 60) * 10000 + i % 10000);
        // The call returns 0 on success, so the status is examined only after a failure and the
        // loop stays lean.
        if (api.isc_dsql_execute(st, &tr, &stmt, 3, in)) ok();
    }
    // A successful commit sets tr back to 0, which the next isc_start_multiple needs.
    api.isc_commit_transaction(st, &tr);
    ok();
    f.insertSeconds = since(start);

    const char rc[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    teb.len = sizeof rc;
    teb.tpb = rc;
    api.isc_start_multiple(st, &tr, 1, &teb);
    ok();
    const std::string query = "select id, title, price, changed from " + table;
    std::vector<char> outRaw(XSQLDA_LENGTH(4));
    auto* out = reinterpret_cast<XSQLDA*>(outRaw.data());
    out->version = SQLDA_VERSION1;
    out->sqln = 4;
    // The same statement handle is prepared again, now for the select. Passing out here also
    // describes the result columns, so no separate describe call is needed.
    api.isc_dsql_prepare(st, &tr, &stmt, 0, query.c_str(), 3, out);
    ok();
    for (int k = 0; k < 4; ++k) {
        out->sqlvar[k].sqldata = static_cast<char*>(data[k]);
        out->sqlvar[k].sqlind = &nulls[k];
    }
    start = std::chrono::steady_clock::now();
    api.isc_dsql_execute(st, &tr, &stmt, 3, nullptr);
    ok();
    // Fetch returns 0 for each row and 100 after the last one; any non-zero value ends the loop.
    while (api.isc_dsql_fetch(st, &stmt, 3, out) == 0) {
        unsigned short len;
        std::memcpy(&len, title, 2);
        f.checksum += id + len + price + static_cast<long long>(changed.timestamp_time % 10000);
    }
    f.fetchSeconds = since(start);
    api.isc_dsql_free_statement(st, &stmt, DSQL_drop);
    api.isc_commit_transaction(st, &tr);
    ok();
    return f;
}

}  // namespace

int main() {
    try {
        fbapi::TempDatabase temp;
        // Without synchronous writes the figures show the two loops, not the disk.
        fbapi::ServiceManager(fbapi::ServiceParams{}).setForcedWrites(temp.path(), false);
        // Alternate the two, each on a fresh table; the best time of each counts, so
        // that other load on the machine weighs less.
        Figures ours{1e9, 1e9, 0}, direct{1e9, 1e9, 0};
        for (int round = 0; round < kRounds; ++round) {
            // The side that goes first changes each round. Round 0 runs fbapi on T0 and the C API
            // on T1; round 1 runs the C API on T2 and fbapi on T3.
            for (int which = 0; which < 2; ++which) {
                std::string table = "T";
                table += std::to_string(round * 2 + which);
                temp.execute("create table " + table + " (id integer, title varchar(60), price numeric(12,2), changed timestamp)");
                const Figures f = which == (round % 2) ? runOurs(temp, table) : runDirect(temp, table);
                Figures& best = which == (round % 2) ? ours : direct;
                if (const char* v = std::getenv("FBAPI_BENCH_VERBOSE"); v && *v)
                    std::printf("%s on %s: insert %.3f s, fetch %.3f s\n", &best == &ours ? "fbapi" : "direct",
                                table.c_str(), f.insertSeconds, f.fetchSeconds);
                best.insertSeconds = std::min(best.insertSeconds, f.insertSeconds);
                best.fetchSeconds = std::min(best.fetchSeconds, f.fetchSeconds);
                // Every run inserts the same rows, so the checksum of any run stands for its side
                // and the last one is kept.
                best.checksum = f.checksum;
            }
        }
        // Different sums mean the two sides did not read the same data, so comparing their times
        // would say nothing and no figures are printed.
        if (ours.checksum != direct.checksum) {
            std::fprintf(stderr, "checksums differ: %lld vs %lld\n", ours.checksum, direct.checksum);
            return 1;
        }
        auto rate = [](double s) { return kRows / s; };
        std::printf("fbapi bench: %d rows of (INTEGER, VARCHAR(60), NUMERIC(12,2), TIMESTAMP), one prepared statement, one transaction\n", kRows);
        std::printf("%-8s %16s %16s\n", "", "fbapi rows/s", "direct C rows/s");
        std::printf("%-8s %16.0f %16.0f   time ratio fbapi/direct %.3f (goal <= 1.10)\n", "insert", rate(ours.insertSeconds),
                    rate(direct.insertSeconds), ours.insertSeconds / direct.insertSeconds);
        // This is a ratio of times, not of rates: 1.05 means fbapi took 5% longer.
        std::printf("%-8s %16.0f %16.0f   time ratio fbapi/direct %.3f (goal <= 1.10)\n", "fetch", rate(ours.fetchSeconds),
                    rate(direct.fetchSeconds), ours.fetchSeconds / direct.fetchSeconds);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fbapi_bench: %s\n", e.what());
        return 1;
    }
}
