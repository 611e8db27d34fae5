// CREATE TABLE statements: aligned column definitions, global temporary and external tables,
// identity columns, domain comments and computed columns that may move into ALTER TABLE
// statements after all views.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <map>

namespace tarnwick {

namespace {
// Builds the CREATE TABLE statements from the system tables and puts off the computed columns that
// cannot yet be written in place. ExtractTables asks ReadComputedOrder which columns must wait,
// reads one row per column into a list of tables, lays out each body and then writes them in
// dependency order. Late expressions gather in pendingComputed_ and their order in computedPairs_,
// so WritePendingComputed has work only after ExtractTables has run. The restart statements of
// identity columns are collected in identityValues_ and are not written here.
constexpr const char* kCRLF = "\r\n";

// One column while its table is being read. The definition stays provisional until the layout
// pass, which fills in array bounds and aligns the names.
struct FieldInfo {
    std::string name;        // quoted; empty when the column leaves the statement
    std::string definition;
    std::string extra;
};
}  // namespace

// The answer has three parts: deferred holds the columns that cannot be written in place, pairs
// links a computed column to a computed column it reads, and viewRead holds the computed columns
// that views read. Keys come from ComputedKey over table and column, and every lookup must build
// them the same way.
TpFIBExtract::ComputedOrder TpFIBExtract::ReadComputedOrder() {
    // What each computed column reads (dependent type 3: its implicit domain): another relation,
    // itself, or a column declared at or after its own place cannot be read inside CREATE TABLE;
    // nor can a packaged routine, whose package is made after the tables.
    ComputedOrder order;
    // The query names RDB$PACKAGE_NAME, which servers before Firebird 3 do not have, so it runs
    // only behind this flag.
    if (systemTablesReadOnly_) {
        Query q(*this, "select rf.rdb$relation_name, rf.rdb$field_name\r\n"
                       "from rdb$relation_fields rf\r\n"
                       "join rdb$dependencies d on (d.rdb$dependent_name = rf.rdb$field_source) and "
                       "(d.rdb$dependent_type = 3) and (d.rdb$package_name is not null)\r\n"
                       "where coalesce(rf.rdb$system_flag, 0) = 0");
        while (q.Next()) order.deferred.insert(ComputedKey(q.Str(0), q.Str(1)));
    }
    {
        // The left joins keep a dependency that names no column, such as one on a relation as a
        // whole; its position then comes back null.
        Query q(*this, "select rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$field_position,\r\n"
                       "d.rdb$depended_on_name, d.rdb$field_name, rf2.rdb$field_position,\r\n"
                       "iif(f2.rdb$computed_source is null, 0, 1)\r\n"
                       "from rdb$relation_fields rf\r\n"
                       "join rdb$dependencies d on (d.rdb$dependent_name = rf.rdb$field_source) and "
                       "(d.rdb$dependent_type = 3) and (d.rdb$depended_on_type in (0, 1))\r\n"
                       "left join rdb$relation_fields rf2 on (rf2.rdb$relation_name = d.rdb$depended_on_name) and "
                       "(rf2.rdb$field_name = d.rdb$field_name)\r\n"
                       "left join rdb$fields f2 on f2.rdb$field_name = rf2.rdb$field_source\r\n"
                       "where coalesce(rf.rdb$system_flag, 0) = 0");
        while (q.Next()) {
            const std::string table = q.Str(0);
            const std::string key = ComputedKey(table, q.Str(1));
            const std::string other = q.Str(3);
            // A null position means that no column was found for the dependency, and this also
            // defers. A column at position 2 that reads position 1 of its own table stays in
            // CREATE TABLE; one that reads position 2 or 3 is deferred.
            if (other != table || q.IsNull(5) || q.Int(5) >= q.Int(2)) order.deferred.insert(key);
            // Pairs are recorded for deferred and other columns alike, since
            // eopCreateComputedFieldsSeparately can make either kind late.
            if (q.Int(6) == 1) order.pairs.emplace_back(key, ComputedKey(other, q.Str(4)));
        }
    }
    if (Has(eopCreateComputedFieldsSeparately)) {
        Query q(*this, "select distinct d.rdb$depended_on_name, d.rdb$field_name\r\n"
                       "from rdb$dependencies d\r\n"
                       "join rdb$relation_fields rf on (rf.rdb$relation_name = d.rdb$depended_on_name) and "
                       "(rf.rdb$field_name = d.rdb$field_name)\r\n"
                       "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source\r\n"
                       "where (d.rdb$dependent_type = 1) and (d.rdb$depended_on_type = 0) and "
                       "(f.rdb$computed_source is not null)");
        while (q.Next()) order.viewRead.insert(ComputedKey(q.Str(0), q.Str(1)));
    }
    // Each query above was closed with its own block, so none is open when the read is committed.
    CommitRead();
    return order;
}

// Writes the statements that ExtractTables put off and then empties the list, so a second call
// writes nothing. Only the keys are rearranged by OrderByDependencies; each statement is then
// found again by its key.
void TpFIBExtract::WritePendingComputed() {
    if (pendingComputed_.empty()) return;
    // A computed column added or altered after another that it reads.
    std::vector<std::string> keys;
    for (const auto& c : pendingComputed_) keys.push_back(c.key);
    // If TOTAL is computed from NET, the pair (TOTAL, NET) has to bring the statement of NET
    // first, as TOTAL cannot read a column that does not exist yet.
    OrderByDependencies(keys, computedPairs_);
    std::string text = std::string(kCRLF) + kCRLF;
    for (const auto& key : keys) {
        const auto it = std::find_if(pendingComputed_.begin(), pendingComputed_.end(),
                                     [&](const PendingComputed& c) { return c.key == key; });
        if (FilePerObject) WriteObjectFile(kCRLF + it->statement, it->table, true, "tbl");
        else text += it->statement + kCRLF;
    }
    if (!FilePerObject) Write(text + kCRLF + kCRLF);
    pendingComputed_.clear();
}

// Works in passes: sort the tables, read all column rows into done, lay the bodies out into
// tableSources_, then write them. Reading and writing are kept apart because the rows arrive in
// name order while the script needs dependency order, and because the width of the name column is
// known only after a table's last row.
void TpFIBExtract::ExtractTables() {
    auto& tables = lists_[ekTable];
    if (tables.size() > 1) {
        std::vector<std::pair<std::string, std::string>> pairs;
        {
            // Each pair is a table and something that one of its computed columns depends on. The
            // <> test drops columns that read their own table, and also the null names from the
            // left join, since a comparison with null is not true.
            Query q(*this, "select DISTINCT f.rdb$relation_name, d.RDB$DEPENDED_ON_NAME\r\nfrom RDB$DEPENDENCIES d\r\n"
                           "left join RDB$RELATION_FIELDS f on d.rdb$dependent_name = f.rdb$field_source\r\n"
                           "where (d.rdb$dependent_type = 3) and\r\n(d.rdb$depended_on_name <> f.rdb$relation_name)");
            while (q.Next()) pairs.emplace_back(q.Str(0), q.Str(1));
        }
        CommitRead();
        OrderByDependencies(tables, pairs);
    }
    tableSources_.clear();
    const ComputedOrder order = ReadComputedOrder();
    computedPairs_ = order.pairs;

    std::string sql =
        "select r.rdb$relation_name,\r\nr.rdb$external_file,\r\nf.rdb$field_name,\r\nf.rdb$field_source,\r\n"
        "f.rdb$null_flag,\r\nf.rdb$default_source,\r\nfs.rdb$field_name,\r\nfs.rdb$field_type,\r\n"
        "fs.rdb$field_length,\r\nfs.rdb$field_scale,\r\nfs.rdb$field_sub_type,\r\nfs.rdb$segment_length,\r\n"
        "fs.rdb$dimensions,\r\ncr.rdb$character_set_name,\r\nco.rdb$collation_name,\r\nf.rdb$field_position,\r\n"
        "fs.rdb$computed_source,\r\nfs.rdb$character_length,\r\nr.rdb$external_file,\r\n"
        "cr.rdb$default_collate_name,\r\nfs.rdb$default_source,\r\nfs.rdb$validation_source,\r\n"
        "fs.rdb$default_source,\r\nfs.rdb$null_flag,\r\n";
    // The columns of this query are read by number below, so either alternative must fill exactly
    // one place. Without the null cast the later values, such as the identity columns at 26 to 28,
    // would all shift down.
    sql += (caps_ & 0x100) ? "FS.RDB$FIELD_PRECISION,\r\n" : "cast(null as integer),\r\n";
    sql += hasRelationType_ ? "r.RDB$RELATION_TYPE,\r\n" : "cast(null as varchar(64)),\r\n";
    // Firebird 3 identity columns.
    sql += "f.rdb$identity_type,\r\nf.rdb$generator_name,\r\nidg.rdb$initial_value,\r\n"
           // the collation a computed column takes from its expression
           "(select c2.rdb$collation_name from rdb$collations c2 where c2.rdb$character_set_id = "
           "fs.rdb$character_set_id and c2.rdb$collation_id = fs.rdb$collation_id)\r\n"
           "from rdb$relations r\r\n"
           "left join rdb$relation_fields f on f.rdb$relation_name = r.rdb$relation_name\r\n"
           "left join rdb$fields fs on fs.rdb$field_name = f.rdb$field_source\r\n"
           "left join rdb$character_sets cr on fs.rdb$character_set_id = cr.rdb$character_set_id\r\n"
           "left join rdb$collations co on ((f.rdb$collation_id = co.rdb$collation_id) and "
           "(fs.rdb$character_set_id = co.rdb$character_set_id))\r\n"
           "left join rdb$generators idg on idg.rdb$generator_name = f.rdb$generator_name\r\nwhere " +
           InFilter(tables, "r.rdb$relation_name") + "\r\norder by r.rdb$relation_name, f.rdb$field_position";

    struct Identity {
        std::string table, column, generator;
    };
    std::vector<Identity> identities;
    // NOT NULL constraints named by their author (CONSTRAINT NN NOT NULL): by table and column.
    std::map<std::string, std::string> namedNotNull;
    {
        // For a NOT NULL constraint RDB$TRIGGER_NAME holds the name of the column, not of a
        // trigger, which is why it forms the second half of the key.
        Query q(*this, "select rc.rdb$relation_name, cc.rdb$trigger_name, rc.rdb$constraint_name\r\n"
                       "from rdb$relation_constraints rc\r\n"
                       "join rdb$check_constraints cc on cc.rdb$constraint_name = rc.rdb$constraint_name\r\n"
                       "where rc.rdb$constraint_type = 'NOT NULL'");
        while (q.Next())
            if (!IsSystemGeneratedName(q.Str(2))) namedNotNull[ComputedKey(q.Str(0), q.Str(1))] = q.Str(2);
    }
    // A table between reading and layout: its text up to the opening bracket, the word for ON
    // COMMIT, which stays empty for a permanent table, and its columns in position order.
    struct Pending {
        std::string head, commitWord;
        std::vector<FieldInfo> fields;
        std::vector<std::string> boundsFor;   // column domains needing array bounds, by field index
    };
    std::string current;
    Pending p;
    std::vector<std::pair<std::string, Pending>> done;
    // Each table is done when its last row has been read; the last one only once everything is written.
    auto finish = [&](bool last) {
        // The name is empty before the first row, when there is no table to store yet.
        if (!current.empty()) {
            done.emplace_back(current, std::move(p));
            if (!last) Fire(OnBeforeExtractMetaObject, ekTable, current);
        }
        // The old value was moved into done, so the next table must begin with a fresh one.
        p = Pending();
    };
    {
        Query q(*this, sql);
        Write(SectionComment("Tables"));
        while (q.Next()) {
            const std::string table = q.Str(0);
            // The query's order keeps the rows of a table together, so a new name means that the
            // table before it is complete.
            if (table != current) {
                finish(false);
                current = table;
                // OnAfterExtractMetaObject marks the start of an object here, and
                // OnBeforeExtractMetaObject its end.
                Fire(OnAfterExtractMetaObject, ekTable, table);
                p.head = std::string(kCRLF) + kCRLF + "CREATE ";
                if (hasRelationType_) {
                    const std::string type = q.Str(25);
                    // The relation type is accepted as a number or as text. GLOBAL TEMPORARY takes
                    // 16 characters, so GLOBAL TEMPORARY DELETE is cut to DELETE, the same word
                    // that 5 gives.
                    if (type == "4" || type == "5") {
                        p.head += "GLOBAL TEMPORARY ";
                        p.commitWord = type == "4" ? "PRESERVE" : "DELETE";
                    } else if (type.rfind("GLOBAL TEMPORARY", 0) == 0) {
                        p.head += "GLOBAL TEMPORARY ";
                        p.commitWord = Trim(type.substr(16));
                    }
                }
                p.head += "TABLE " + Quote(table);
                if (!q.IsNull(18)) p.head += " EXTERNAL '" + q.Str(18) + "'";
                p.head += " (";
            }
            // The left join returns a table without columns as one row with a null column name:
            // its head is made, but there is nothing to add.
            if (q.IsNull(2)) continue;
            const std::string column = q.Str(2);
            const std::string domain = q.Str(3);
            // The server gives a column with a directly declared type an implicit domain whose
            // name begins with RDB$. Only such columns have their type written out; the others
            // name their domain.
            const bool domainBased = domain.rfind("RDB$", 0) != 0;
            const bool computed = !q.IsNull(16);
            FieldInfo fi;
            fi.name = Quote(column);
            const std::string key = ComputedKey(table, column);
            std::string pendingAlter;
            // Computed columns go after the views, but a view cannot be made over a column that is
            // not there: a column a view reads stays in place as a placeholder, its expression late.
            const bool viewRead = order.viewRead.count(key) > 0;
            // The empty name makes the layout pass skip the column. Its ALTER TABLE ADD is
            // completed further down, once type and expression are at hand.
            if (computed && Has(eopCreateComputedFieldsSeparately) && !viewRead) {
                fi.name.clear();
                pendingAlter = "ALTER TABLE " + Quote(table) + " ADD " + Quote(column);
            }
            const int type = static_cast<int>(q.Int(7));
            const std::string typeText = TypeText(type, static_cast<int>(q.Int(10)), static_cast<int>(q.Int(8)),
                                                  static_cast<int>(q.Int(9)), static_cast<int>(q.Int(11)),
                                                  static_cast<int>(q.Int(17)), static_cast<int>(q.Int(24, -1)));
            const std::string cs = q.Str(13);
            // A character set equal to charset_ is left out unless the option asks for it.
            const bool ownCharset = !q.IsNull(13) && (cs != charset_ || Has(eopAlwaysIncludeCharacterSet));
            // A column read by a computed column that cannot be written yet: the table gets a
            // placeholder of the same type, the expression follows once every relation exists.
            const bool deferred = computed && !domainBased &&
                                  (Has(eopCreateComputedFieldsSeparately) ? viewRead : order.deferred.count(key) > 0);
            std::string domainComment;
            // The stored default and check texts already carry their keywords DEFAULT and CHECK,
            // while the null flag is only a number and needs its words added.
            if (domainBased && DecodeDomains) {
                std::string t = typeText;
                if (!q.IsNull(22)) t += " " + q.Str(22);
                if (!q.IsNull(23)) t += " NOT NULL";
                if (!q.IsNull(21)) t += " " + q.Str(21);
                domainComment = "/* " + Quote(domain) + " = " + t + " */";
            }
            std::string& d = fi.definition;
            // A computed column keeps its declared type: the expression's own may differ (P + 1 over a
            // NUMERIC gives a NUMERIC where the column says BIGINT).
            // But a type would take the set's default collation where the expression carries its own
            // (S || '-' over a collated S): such a type is left to the expression.
            const bool collatedExpression = computed && !domainBased && !q.IsNull(29) &&
                                            Trim(q.Str(29)) != Trim(q.Str(19));
            if (domainBased) d = Quote(domain);
            else if (!collatedExpression) d = typeText;
            if (!domainBased && !q.IsNull(12)) {
                // The control character holds the place of the array bounds, between type and
                // character set, until the layout pass. boundsFor gains an entry only together
                // with this mark, and the two are matched by their order.
                d += " \x01";
                p.boundsFor.push_back(domain);
            }
            if (!domainBased && ownCharset && !collatedExpression) d += " CHARACTER SET " + cs;
            // The late statement must be built before d turns into the placeholder. With INTEGER
            // in d and (A + B) as the source, the table gets INTEGER COMPUTED BY (NULL) and the
            // later ALTER says TYPE INTEGER COMPUTED BY (A + B). An empty d leaves TYPE out, so
            // that the expression decides type and collation.
            if (deferred) {
                pendingComputed_.push_back({table, key, "ALTER TABLE " + Quote(table) + " ALTER " + Quote(column) +
                                                            (d.empty() ? "" : " TYPE " + Trim(d)) + " COMPUTED BY " +
                                                            EndLine(q.Raw(16)) + ";"});
                // the placeholder needs a type all the same
                if (d.empty()) d = typeText + (ownCharset ? " CHARACTER SET " + cs : "");
                d += " COMPUTED BY (NULL)";
            } else if (computed && !domainBased) {
                // This column has no placeholder in the table, so it is added whole instead of
                // altered.
                if (!pendingAlter.empty())
                    pendingComputed_.push_back(
                        {table, key, pendingAlter + " " + Trim(d) + " COMPUTED BY " + EndLine(q.Raw(16)) + ";"});
                else
                    d += " COMPUTED BY " + EndLine(q.Raw(16));
            }
            // A start value of 0 is not written out.
            if (!q.IsNull(26) && !q.IsNull(27)) {
                d += " GENERATED BY DEFAULT AS IDENTITY";
                if (q.Int(28) != 0) d += " (START WITH " + std::to_string(q.Int(28)) + ")";
                identities.push_back({table, column, q.Str(27)});
            }
            // From here the clauses follow Firebird's column syntax: default, then NOT NULL, then
            // COLLATE. The column's own default wins; the domain's is copied only from an implicit
            // domain, because a named domain brings its default along.
            if (!q.IsNull(5)) d += " " + EndLine(q.Str(5));
            else if (Has(eopUseDomainDefault) && !domainBased && !q.IsNull(20)) d += " " + EndLine(q.Str(20));
            if (q.Int(4) == 1) {
                const auto named = namedNotNull.find(key);
                if (named != namedNotNull.end()) d += " CONSTRAINT " + Quote(named->second);
                d += " NOT NULL";
            }
            const std::string co = q.Str(14);
            // A collation that is the default of its character set goes unmentioned.
            if (!co.empty() && co != q.Str(19)) d += " COLLATE " + co;
            if (domainBased && DecodeDomains) d += " " + domainComment;
            p.fields.push_back(std::move(fi));
        }
        finish(true);
    }
    for (auto& [table, pend] : done) {
        std::size_t bound = 0;
        std::size_t longest = 0;
        // Names line up by characters: a UTF-8 name's letters may take two bytes or more.
        const auto width = [](const std::string& name) { return IsUtf8(name) ? CharLength(name) : name.size(); };
        // A column that left the statement has an empty name of width 0, so it does not widen the
        // others.
        for (const auto& f : pend.fields) longest = std::max(longest, width(f.name));
        std::string columns;
        for (auto& f : pend.fields) {
            const std::size_t mark = f.definition.find('\x01');
            // The counter must advance even for a column skipped by the next test, or later array
            // columns would take the bounds of the wrong domain.
            if (mark != std::string::npos) f.definition.replace(mark, 1, ArrayBounds(pend.boundsFor[bound++]));
            if (f.name.empty()) continue;
            // The comma goes before a column and only when text is already there, so skipped
            // columns leave no stray comma at either end.
            if (!columns.empty()) columns += std::string(",") + kCRLF;
            // With a longest name of 6, a name of 2 gets 5 blanks of padding and one more, and the
            // name of 6 gets 2 in all: both definitions begin 8 characters after the start of the
            // name.
            columns += "    " + f.name + std::string(longest - width(f.name) + 1, ' ') + " " + EndLine(Trim(f.definition));
            if (!f.extra.empty()) columns += " " + f.extra;
        }
        ObjectSource& src = tableSources_[table];
        src.found = true;
        src.body = pend.head + kCRLF + columns + kCRLF + ")" +
                   (pend.commitWord.empty() ? std::string() : " ON COMMIT " + pend.commitWord + " ROWS") + ";";
    }
    // This list carries the dependency order, while done has the name order of the query. A table
    // that returned no row yields an empty text.
    for (const auto& table : tables) {
        auto it = tableSources_.find(table);
        const std::string text = it == tableSources_.end() ? std::string() : it->second.body;
        if (FilePerObject) WriteObjectFile(Trim(text), table, false, "tbl");
        else Write(text);
    }
    // finish held this event back for the last table.
    if (!current.empty()) Fire(OnBeforeExtractMetaObject, ekTable, current);
    Write(std::string(kCRLF) + kCRLF);
    tableSources_.clear();

    if (Has(eopSetGenerators)) {
        for (const auto& id : identities) {
            std::int64_t value = 0;
            {
                // A step of 0 reads the generator without advancing it.
                Query q(*this, "select gen_id(" + Quote(id.generator) + ",0) from rdb$database");
                if (q.Next()) value = q.Int(0);
            }
            CommitRead();
            identityValues_.push_back("ALTER TABLE " + Quote(id.table) + " ALTER COLUMN " + Quote(id.column) +
                                      " RESTART WITH " + std::to_string(value) + ";");
        }
    }
}

}  // namespace tarnwick
