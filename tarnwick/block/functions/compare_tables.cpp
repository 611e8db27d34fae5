// uvac_CompareTables: the rows of one table, or of a list of tables, of a master database made
// equal in a target database by a script of DELETE, INSERT and UPDATE statements (blobs in a side
// file), written by the table comparer. The script and its blob file are put in place only when
// every pair succeeded; several pairs are ordered by the target's foreign keys, their DELETEs
// kept apart and appended in reverse pair order.
#include "fbapi/statement.h"
#include "fbapi/transaction.h"
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/constants.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/text_routines.h"
#include "tarnwick/extract/script_staging.h"
#include "tarnwick/extract/table_comparer.h"

#include <algorithm>
#include <vector>

namespace tarnwick::block {

namespace {

using data::BlockConnection;
using extract::TUVATableComparer;

[[noreturn]] void Fail(const std::string& message) { throw BlockError(BlockError::Kind::Argument, message); }

std::string TextArg(CallContext& c, std::size_t i) { return c.arg(i).isNull() ? std::string() : toText(c.arg(i)); }

BlockConnection* FirebirdConnection(CallContext& c, std::size_t i) {
    BlockConnection* conn = data::DataOf(c.block).Handles().find<BlockConnection>(c.arg(i));
    return conn && conn->IsFirebird() && conn->Database() && conn->Database()->Connected() ? conn : nullptr;
}

// Names separated by "," or ";", trimmed, empty ones dropped.
std::vector<std::string> TableList(std::string text) {
    std::replace(text.begin(), text.end(), ',', ';');
    TMyStringList list;
    list.SetOptionsText(text);
    std::vector<std::string> names;
    for (const std::string& item : list.Items()) {
        std::string name = Trim(item);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}


// A bare item is the word alone; a value item is Name=Value with the name in any case and the
// value exactly as given.
class CompareOptions {
public:
    explicit CompareOptions(const std::string& text) { list_.SetOptionsText(text); }
    bool Bare(std::string_view key) const {
        for (const std::string& item : list_.Items())
            if (SameText(Trim(item), key)) return true;
        return false;
    }
    bool ValueIs(std::string_view key, std::string_view value) const {
        for (const std::string& item : list_.Items())
            if (item.find('=') != std::string::npos && SameText(Trim(TMyStringList::NameOf(item)), key))
                return TMyStringList::ValueOf(item) == value;
        return false;
    }

private:
    TMyStringList list_;
};

void ApplyOptions(const CompareOptions& o, TUVATableComparer& comparer) {
    auto& actions = comparer.CompareActions;
    if (o.Bare("OmitDeletes") || o.ValueIs("ProcessDELETEs", "0")) actions.Exclude(extract::caDelete);
    if (o.Bare("OmitUpdates") || o.ValueIs("ProcessUPDATEs", "0")) actions.Exclude(extract::caUpdate);
    if (o.Bare("OmitInserts") || o.ValueIs("ProcessINSERTs", "0")) actions.Exclude(extract::caInsert);
    if (o.Bare("UpdateAllColumns") || o.ValueIs("UpdateAllColumns", "1")) actions.Exclude(extract::caUpdateModifiedOnly);
    if (o.Bare("AppendMode") || o.ValueIs("AppendMode", "1")) comparer.AppendMode = true;
    if (o.Bare("IncludeMilliseconds") || o.Bare("IncludeMsecs")) actions.Include(extract::caIncludeMilliseconds);
    if (o.Bare("UseUpdateOrInsert") || o.Bare("UpdateOrInsert")) actions.Include(extract::caUpdateOrInsert);
    if (o.Bare("IncludePassword") || o.ValueIs("IncludePassword", "1")) comparer.IncludePassword = true;
}

bool SameTableName(const std::string& listed, const std::string& stored) {
    return listed == stored || UpperCase(listed) == stored;
}

// Pairs whose target table is referenced by an earlier pair's target table move before it, pass
// after pass until nothing moves (at most one pass per pair, so a cycle of references ends).
void OrderByForeignKeys(ScriptDatabase& target, std::vector<std::string>& masters, std::vector<std::string>& targets) {
    std::vector<std::pair<std::string, std::string>> references;
    {
        fbapi::Transaction tr(target.Handle(), "read, read_committed, rec_version, nowait");
        fbapi::Statement q(tr,
                           "SELECT DISTINCT A.RDB$RELATION_NAME, C.RDB$RELATION_NAME "
                           "FROM RDB$REF_CONSTRAINTS B, RDB$RELATION_CONSTRAINTS A, RDB$RELATION_CONSTRAINTS C "
                           "WHERE A.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME "
                           "AND B.RDB$CONST_NAME_UQ = C.RDB$CONSTRAINT_NAME",
                           false);
        q.execute(tr);
        // The comparer's names are UTF-8.
        const ConnectionCharset names = ConnectionCharset::Of(target.Handle());
        while (q.fetch()) references.emplace_back(names.ToUtf8(Trim(q.getText(0))), names.ToUtf8(Trim(q.getText(1))));
    }
    const auto indexOf = [&](const std::string& name) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (SameTableName(targets[i], name)) return static_cast<std::ptrdiff_t>(i);
        return -1;
    };
    const auto move = [](std::vector<std::string>& v, std::ptrdiff_t from, std::ptrdiff_t to) {
        std::string item = std::move(v[static_cast<std::size_t>(from)]);
        v.erase(v.begin() + from);
        v.insert(v.begin() + to, std::move(item));
    };
    for (std::size_t pass = 0; pass < targets.size(); ++pass) {
        bool moved = false;
        for (const auto& [referencing, referenced] : references) {
            const std::ptrdiff_t i = indexOf(referencing);
            const std::ptrdiff_t j = indexOf(referenced);
            if (i < 0 || j < 0 || i >= j) continue;
            move(masters, j, i);
            move(targets, j, i);
            moved = true;
        }
        if (!moved) break;
    }
}

void uvac_CompareTables(CallContext& c) {
    c.result = Value();
    BlockConnection* master = FirebirdConnection(c, 0);
    BlockConnection* target = FirebirdConnection(c, 1);
    if (!master || !target) Fail("Invalid master or target database");
    std::vector<std::string> masters = TableList(TextArg(c, 2));
    std::vector<std::string> targets = TableList(TextArg(c, 3));
    if (masters.size() != targets.size()) Fail("Number of master and target tables doesn't match");
    if (masters.empty()) Fail("No table to compare");
    const std::string scriptFile = TextArg(c, 4);

    TUVATableComparer comparer;
    comparer.MasterDB = master->Database();
    comparer.TargetDB = target->Database();
    ApplyOptions(CompareOptions(TextArg(c, 5)), comparer);
    comparer.KeyWordList = KeywordList(BlockReservedWords());

    CallbackBlock callback(*c.block, TextArg(c, 6));
    if (callback.Runs())
        comparer.OnRecordsComparedEx = [&callback](TUVATableComparer& sender, int, const std::string&) {
            callback.Notify(Value::integer(sender.ComparedRecords));
        };

    // Several pairs write a fresh script with its head, whatever AppendMode says.
    if (masters.size() > 1) {
        comparer.AppendMode = false;
        comparer.OmitScriptHead = false;
    }
    extract::ScriptStaging staging(scriptFile, comparer.AppendMode);
    comparer.SetFileName(staging.ScriptPath());
    if (masters.size() == 1) {
        comparer.MasterTable = masters[0];
        comparer.TargetTable = targets[0];
        comparer.Compare();
        staging.Commit();
        c.result = Value::int32((comparer.InsertCount() > 0 ? 1 : 0) + (comparer.UpdateCount() > 0 ? 2 : 0) +
                                (comparer.DeleteCount() > 0 ? 4 : 0));
        return;
    }

    OrderByForeignKeys(*target->Database(), masters, targets);
    comparer.DeletesToTempFile = true;
    std::vector<std::string> deleteFiles(masters.size());
    for (std::size_t i = 0; i < masters.size(); ++i) {
        comparer.MasterTable = masters[i];
        comparer.TargetTable = targets[i];
        comparer.TempFileName = staging.PartPath("deletes" + std::to_string(i) + ".sql");
        comparer.Compare();
        if (comparer.DiffCount() == 0) continue;
        deleteFiles[i] = comparer.TempFileName;
        comparer.AppendMode = true;
        comparer.OmitScriptHead = true;
    }
    for (std::size_t i = deleteFiles.size(); i-- > 0;)
        if (!deleteFiles[i].empty()) staging.AppendToScript(deleteFiles[i]);
    staging.Commit();
}

constexpr BodyEntry kBodies[] = {
    {"uvac_CompareTables", uvac_CompareTables},
};

}  // namespace

std::span<const BodyEntry> compareTablesBodies() { return kBodies; }

}  // namespace tarnwick::block
