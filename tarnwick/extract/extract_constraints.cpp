// Table-bound objects written after the rows: check constraints, unique constraints, primary
// keys, foreign keys and the indices that belong to no constraint.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/text_routines.h"

#include <algorithm>

namespace tarnwick {

namespace {
constexpr const char* kCRLF = "\r\n";
}  // namespace

void TpFIBExtract::ExtractChecks() {
    if (!Has(eopExtractChecks)) return;
    // The catalog backs one check constraint with more than one trigger; the condition on the
    // trigger type keeps a single row for each, so that no constraint is written twice.
    Query q(*this, "select A.RDB$CONSTRAINT_NAME,\r\nA.RDB$CONSTRAINT_TYPE,\r\nA.RDB$RELATION_NAME,\r\nC.RDB$TRIGGER_SOURCE\r\n"
                   "from RDB$RELATION_CONSTRAINTS A, RDB$CHECK_CONSTRAINTS B, RDB$TRIGGERS C\r\nwhere " +
                       InFilter(lists_[ekTable], "A.RDB$RELATION_NAME") +
                       " and\r\n(A.RDB$CONSTRAINT_TYPE = 'CHECK') and\r\n"
                       "(A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME) and\r\n"
                       "(B.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME) and \r\n(C.RDB$TRIGGER_TYPE = 1)\r\n"
                       "order by A.RDB$RELATION_NAME, A.RDB$CONSTRAINT_NAME");
    bool first = true;
    while (q.Next()) {
        if (first && Has(eopIncludeComments))
            Write(std::string(kCRLF) + kCRLF + "/* Check constraints definition */" + kCRLF + kCRLF);
        first = false;
        const std::string name = q.Str(0);
        const std::string table = q.Str(2);
        Fire(OnAfterExtractMetaObject, ekCheck, name);
        // The stored trigger source already begins with the word CHECK, so none is added here. A
        // name the server made up is left out, and the server then picks a new one when the script
        // runs.
        std::string text = "ALTER TABLE " + Quote(table) + " ADD " +
                           (IsSystemGeneratedName(name) ? std::string() : "CONSTRAINT " + Quote(name) + " ") + EndLine(q.Raw(3)) +
                           ";" + kCRLF;
        if (FilePerObject) WriteObjectFile(kCRLF + Trim(text), table, true, "tbl");
        else Write(text);
        Fire(OnBeforeExtractMetaObject, ekCheck, name);
    }
}

// The query returns one row per key column, and consecutive rows of the same constraint are joined
// into one statement. The ordering is essential: a constraint whose rows were not adjacent would
// be split in two. The primary key query can sort without the constraint name because a table has
// only one such key.
void TpFIBExtract::ExtractKeys(bool primary) {
    if (!Has(primary ? eopExtractPrimaryKeys : eopExtractUniques)) return;
    const int kind = primary ? ekPrimaryKey : ekUnique;
    Query q(*this, std::string("select rc.rdb$constraint_name,\r\nrc.rdb$relation_name,\r\ni.rdb$field_name,\r\n"
                               "i.rdb$field_position,\r\nidx.rdb$index_name,\r\nidx.rdb$index_type\r\n"
                               "from rdb$relation_constraints rc, rdb$index_segments i, rdb$indices idx\r\n"
                               "where (i.rdb$index_name = rc.rdb$index_name) and\r\n"
                               "(idx.rdb$index_name = rc.rdb$index_name) and\r\n") +
                       (primary ? "(rc.rdb$constraint_type = 'PRIMARY KEY') and\r\n"
                                : "(rc.rdb$constraint_type = 'UNIQUE') and\r\n") +
                       InFilter(lists_[ekTable], "rc.rdb$relation_name") + "\r\n" +
                       (primary ? "order by rc.rdb$relation_name, i.rdb$field_position"
                                : "order by rc.rdb$relation_name, rc.rdb$constraint_name, i.rdb$field_position"));
    std::string name, table, index, text;
    bool descending = false;
    bool open = false;
    // Completes the statement begun in `text`. It relies on the variables still describing the
    // constraint just read, so it must run before they are overwritten with the next one.
    auto finish = [&] {
        text += ")";
        // The index is named only where it says something the server would not do by itself. An
        // ascending index PK_A under constraint PK_A is left out; the same index descending, or
        // one called IX_A, is written. Names starting with RDB$ belong to the server and are never
        // written.
        if (!index.empty() && index.rfind("RDB$", 0) != 0 && (index != name || descending))
            text += std::string(kCRLF) + "USING" + (descending ? " DESCENDING" : "") + " INDEX " + Quote(index);
        text += std::string(";") + kCRLF;
        if (FilePerObject) WriteObjectFile(kCRLF + Trim(text), table, true, "tbl");
        else Write(text);
        Fire(OnBeforeExtractMetaObject, kind, name);
    };
    while (q.Next()) {
        const std::string n = q.Str(0);
        if (!open || n != name) {
            // A change of constraint closes the previous one; the very first instead writes the
            // section heading, so an empty result writes nothing.
            if (open) finish();
            else Write(SectionComment(primary ? "Primary Keys" : "Unique Constraints"));
            open = true;
            name = n;
            table = q.Str(1);
            index = q.Str(4);
            descending = q.Int(5) == 1;
            Fire(OnAfterExtractMetaObject, kind, name);
            text = "ALTER TABLE " + Quote(table) + " ADD" +
                   (IsSystemGeneratedName(name) ? std::string() : " CONSTRAINT " + Quote(name)) +
                   (primary ? " PRIMARY KEY (" : " UNIQUE (");
        }
        // Positions count from 0, so each column but the first is preceded by a comma.
        if (q.Int(3) > 0) text += ", ";
        text += Quote(q.Str(2));
    }
    // No further row follows to close the last constraint; without this it would be lost.
    if (open) finish();
}

void TpFIBExtract::ExtractForeignKeys() {
    if (!Has(eopExtractReferences)) return;
    // The two segment tables are joined by index only, not by position, so a key of two columns
    // comes back as four rows, each own column paired with each referenced one. The sort by both
    // positions makes every list meet its columns in key order.
    Query q(*this, "select A.RDB$RELATION_NAME,\r\nA.RDB$CONSTRAINT_NAME,\r\nA.RDB$CONSTRAINT_TYPE,\r\nB.RDB$CONST_NAME_UQ,\r\n"
                   "B.RDB$UPDATE_RULE,\r\nB.RDB$DELETE_RULE,\r\nC.RDB$RELATION_NAME as FK_Table,\r\nA.RDB$INDEX_NAME,\r\n"
                   "D.RDB$FIELD_NAME as FK_Field,\r\nE.RDB$FIELD_NAME as OnField,\r\nI.RDB$INDEX_TYPE\r\n"
                   "from RDB$REF_CONSTRAINTS B, RDB$RELATION_CONSTRAINTS A, RDB$RELATION_CONSTRAINTS C,\r\n"
                   "RDB$INDEX_SEGMENTS D, RDB$INDEX_SEGMENTS E, RDB$INDICES I\r\n"
                   "where (A.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY') and\r\n"
                   "(A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME) and\r\n"
                   "(B.RDB$CONST_NAME_UQ=C.RDB$CONSTRAINT_NAME) and (C.RDB$INDEX_NAME=D.RDB$INDEX_NAME) and\r\n"
                   "(A.RDB$INDEX_NAME=E.RDB$INDEX_NAME) and\r\n(A.RDB$INDEX_NAME=I.RDB$INDEX_NAME) and\r\n" +
                       InFilter(lists_[ekTable], "A.RDB$RELATION_NAME") +
                       "\r\norder by A.RDB$RELATION_NAME, A.RDB$CONSTRAINT_NAME, D.RDB$FIELD_POSITION, "
                       "E.RDB$FIELD_POSITION");
    std::string table, name, fkTable, updateRule, deleteRule, index;
    bool descending = false;
    bool open = false;
    std::vector<std::string> own, referenced;
    auto quoteList = [&](const std::vector<std::string>& list) {
        std::string r;
        for (const auto& n : list) r += (r.empty() ? "" : ", ") + Quote(n);
        return r;
    };
    auto finish = [&] {
        std::string text = "ALTER TABLE " + Quote(table) + " ADD" +
                           (IsSystemGeneratedName(name) ? std::string() : " CONSTRAINT " + Quote(name)) +
                           " FOREIGN KEY (" + quoteList(own) + ") REFERENCES " + Quote(fkTable) + " (" +
                           quoteList(referenced) + ")";
        // RESTRICT is what the catalog holds when no rule was declared, so the clause is omitted
        // for it; other rules are written as stored.
        if (deleteRule != "RESTRICT") text += " ON DELETE " + deleteRule;
        if (updateRule != "RESTRICT") text += " ON UPDATE " + updateRule;
        if (!index.empty() && index.rfind("RDB$", 0) != 0 && (index != name || descending))
            text += std::string(kCRLF) + "  USING" + (descending ? " DESCENDING" : "") + " INDEX " + Quote(index);
        text += std::string(";") + kCRLF;
        if (FilePerObject) WriteObjectFile(kCRLF + text, table, true, "tbl");
        else Write(text);
        Fire(OnBeforeExtractMetaObject, ekForeignKey, name);
        // The lists grow with each row, unlike the other variables, which are overwritten;
        // uncleared they would carry columns into the next key.
        own.clear();
        referenced.clear();
    };
    while (q.Next()) {
        const std::string t = q.Str(0);
        const std::string n = q.Str(1);
        if (!open || t != table || n != name) {
            if (open) finish();
            else Write(SectionComment("Foreign Keys"));
            open = true;
            table = t;
            name = n;
            updateRule = q.Str(4);
            deleteRule = q.Str(5);
            fkTable = q.Str(6);
            index = q.Str(7);
            descending = q.Int(10) == 1;
            Fire(OnAfterExtractMetaObject, ekForeignKey, name);
        }
        // For own columns A, B and referenced X, Y the rows offer A, B, A, B here and X, X, Y, Y
        // below, hence AddOnce instead of a plain push. Despite its alias FK_Field, column 8 is
        // the referenced column and column 9 the table's own.
        AddOnce(own, q.Str(9));
        AddOnce(referenced, q.Str(8));
    }
    if (open) finish();
}

// Builds the CREATE INDEX text of each selected index that belongs to no constraint. The left join
// on segments matters: an expression index has none, and an inner join would drop it, whereas here
// it gives one row with a null column name.
std::vector<TpFIBExtract::IndexText> TpFIBExtract::ReadIndices() {
    const auto& tables = lists_[ekTable];
    std::string sql = "select i.rdb$index_name,\r\ni.rdb$relation_name,\r\ni.rdb$unique_flag,\r\ni.rdb$index_inactive,\r\n"
                      "i.rdb$index_type,\r\nisg.rdb$field_name,\r\nisg.rdb$field_position,\r\nc.rdb$constraint_name,\r\n"
                      "i.rdb$expression_source,\r\n"
                      // An expression calling a PSQL routine: built once the routine has its body.
                      "iif(exists(select 1 from rdb$dependencies d where (d.rdb$dependent_name = i.rdb$index_name)\r\n"
                      "and (d.rdb$dependent_type = 6) and (d.rdb$depended_on_type in (5, 15))), 1, 0)\r\n"
                      "from rdb$indices i\r\n"
                      "left join rdb$index_segments isg on isg.rdb$index_name = i.rdb$index_name\r\n"
                      "left join rdb$relation_constraints c on i.rdb$index_name = c.rdb$index_name\r\n"
                      "where (c.rdb$constraint_name is null)\r\n"
                      "and (coalesce(i.rdb$system_flag, 0) = 0)\r\n";
    // From 50 tables on the filter is left out of the SQL and all tables' indices are read; the
    // Selected test in the loop then does the narrowing.
    if (tables.size() < 50) sql += "and " + InFilter(tables, "i.rdb$relation_name") + "\r\n";
    sql += "order by i.rdb$relation_name, i.rdb$index_name, isg.rdb$field_position";
    Query q(*this, sql);
    std::vector<IndexText> indices;
    std::string expression, columns;
    bool unique = false, inactive = false, descending = false;
    // Fills in the last entry of `indices` from the flags and columns gathered for it. With
    // neither columns nor expression the text stays empty, and ExtractIndices writes nothing for
    // that index.
    auto finish = [&] {
        if (indices.empty() || (columns.empty() && expression.empty())) return;
        IndexText& ix = indices.back();
        ix.text = std::string("CREATE ") + (unique ? "UNIQUE " : "") + (descending ? "DESCENDING " : "") + "INDEX " +
                  Quote(ix.name) + " ON " + Quote(ix.table);
        if (!expression.empty()) ix.text += " COMPUTED BY " + EndLine(expression) + ";" + kCRLF;
        else ix.text += " (" + columns + ");" + kCRLF;
        // CREATE INDEX always makes an active index, so the inactive state needs a second
        // statement.
        if (inactive) ix.text += "ALTER INDEX " + Quote(ix.name) + " INACTIVE;" + kCRLF;
        ix.expression = !expression.empty();
    };
    while (q.Next()) {
        const std::string t = q.Str(1);
        if (!Selected(ekTable, t)) continue;
        const std::string n = q.Str(0);
        if (indices.empty() || n != indices.back().name) {
            // Must come before the push, since it writes to the last entry, and before the flags
            // change, since they still describe the previous index.
            finish();
            // The fourth value marks the index as late, meaning that its expression depends on a
            // routine; with eopCreateProcsOnly no index is held back.
            indices.push_back({n, t, {}, q.Int(9) == 1 && !Has(eopCreateProcsOnly), false});
            unique = q.Int(2) == 1;
            inactive = q.Int(3) == 1;
            descending = q.Int(4) == 1;
            expression = q.IsNull(8) ? std::string() : q.Raw(8);
            // An inactive index keeps no dependencies, yet is built once before it is switched off,
            // calling what its expression calls on the rows already there: it waits for the routines too.
            if (inactive && !expression.empty() && !Has(eopCreateProcsOnly)) indices.back().late = true;
            columns.clear();
        }
        // An expression index ends here, its text having been taken from the first row.
        if (q.IsNull(5)) continue;
        if (q.Int(6) > 0) columns += ", ";
        columns += Quote(q.Str(5));
    }
    finish();
    return indices;
}

void TpFIBExtract::ExtractIndices() {
    if (!Has(eopExtractIndices)) return;
    bool first = true;
    for (const IndexText& ix : ReadIndices()) {
        // Written before a procedure body among the views.
        if (earlyIndices_.count(ix.name)) continue;
        if (first) Write(SectionComment("Indices"));
        first = false;
        Fire(OnAfterExtractMetaObject, ekIndex, ix.name);
        if (ix.text.empty()) continue;
        // With one file per object a late index is not deferred but goes to its table's file like
        // the others. Otherwise its text collects in `lateIndices_` until WriteLateIndices is
        // called.
        if (FilePerObject) WriteObjectFile(kCRLF + Trim(ix.text), ix.table, true, "tbl");
        else if (ix.late) lateIndices_ += ix.text;
        else Write(ix.text);
        Fire(OnBeforeExtractMetaObject, ekIndex, ix.name);
    }
}

// Has to run after ExtractIndices, which fills the text, and after the routine bodies the
// expressions call. Clearing the text makes a second call write nothing.
void TpFIBExtract::WriteLateIndices() {
    if (lateIndices_.empty()) return;
    Write(SectionComment("Indices on routines") + lateIndices_);
    lateIndices_.clear();
}

}  // namespace tarnwick
