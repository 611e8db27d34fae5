/*
 * Switches the load's indexes with ALTER INDEX statements, one at a time, and finds those still
 * off by reading Firebird's system table. A load calls the switch functions before and after its
 * work; recovery lists the inactive indexes and puts each through the same switch. Database errors
 * of a switch end in the log, while those of the listing query reach the caller.
 */
#include "corvane/updater/catalogue_indexes.h"

#include "fbapi/error.h"
#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::updater {

namespace {

constexpr const char* kItemIndexes[] = {"ITEMS_IDX1", "ITEMS_IDX2", "ITEMS_IDX3", "ITEMS_IDX4"};

void switchIndex(UpdaterHost& host, const std::string& index, bool active) {
    const std::string sql = "ALTER INDEX " + index + (active ? " ACTIVE" : " INACTIVE");
    host.log(sql, LogStart);
    try {
        fbapi::Transaction tr(host.database());
        tr.executeImmediate(sql);
        tr.commit();
    } catch (const fbapi::Error& e) {
        // The next index is still switched; the load does not depend on it.
        host.log(sql + ": " + e.what(), LogStart);
    }
}

}  // namespace

void switchSupplierIndex(UpdaterHost& host, bool active) { switchIndex(host, "SUPPLIERS_IDX1", active); }

void switchItemIndexes(UpdaterHost& host, bool active, bool keepLookup) {
    // string_view makes this compare the characters; comparing the two pointers would compare
    // addresses.
    for (const char* index : kItemIndexes)
        if (!keepLookup || std::string_view(index) != kItemsLookupIndex) switchIndex(host, index, active);
}

std::vector<std::string> inactiveCatalogueIndexes(UpdaterHost& host) {
    std::vector<std::string> inactive;
    fbapi::Transaction tr(host.database(), "read, read_committed, rec_version, nowait");
    // RDB$INDEX_NAME is a blank-padded CHAR, hence TRIM. The list repeats SUPPLIERS_IDX1 and
    // kItemIndexes by hand, so an index added there must be added here too, or recovery would miss
    // it.
    fbapi::Statement st(tr,
                        "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1 AND "
                        "RDB$INDEX_NAME IN ('SUPPLIERS_IDX1', 'ITEMS_IDX1', 'ITEMS_IDX2', 'ITEMS_IDX3', "
                        "'ITEMS_IDX4') ORDER BY 1");
    st.execute(tr);
    while (st.fetch()) inactive.push_back(st.getText(0));
    st.close();
    tr.commit();
    return inactive;
}

int reactivateCatalogueIndexes(UpdaterHost& host) {
    // The names are copied out and the reading transaction is ended before the first ALTER INDEX
    // runs.
    const std::vector<std::string> inactive = inactiveCatalogueIndexes(host);
    for (const auto& index : inactive) {
        host.log("Индекс " + index + " отключен незавершенным обновлением каталога: включение", LogCancel);
        switchIndex(host, index, true);
    }
    return static_cast<int>(inactive.size());
}

}  // namespace corvane::updater
