// Table rows as INSERT statements, blobs and arrays in the blob side file, with commits every
// CommitAfter rows and, with MaxFileSize, numbered script files that each begin with a full
// INSERT.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/stream64.h"
#include "tarnwick/engine/text_routines.h"
#include "tarnwick/extract/object_file_name.h"

namespace tarnwick {

namespace {
// Turns the tables of the data list into script text, one table at a time, after the list has been
// ordered by foreign keys. For a table, the system tables decide the columns, a SELECT reads them,
// and a fetched row is written only after its blob bytes have gone to blobs_. That side file is
// shared state: it stays open across tables when they share a script, and closes with the table
// when tables have their own files. Errors from running or fetching the SELECT go to DataFailed,
// so the next table still gets its turn; other exceptions in the row loop travel on.
constexpr const char* kCRLF = "\r\n";
constexpr std::uint64_t kSizeUnit = 1000000;

// The value after "TABLE=" of the first line naming the table exactly; nullopt when none.
std::optional<std::string> LineFor(const std::vector<std::string>& lines, const std::string& table) {
    // The '=' must stand right after the name, so "ORD" does not match "ORDERS=ID". The comparison
    // is case-sensitive. "ORD=" yields an empty string, which callers must tell apart from
    // nullopt.
    for (const auto& line : lines)
        if (line.size() > table.size() && line.compare(0, table.size(), table) == 0 && line[table.size()] == '=')
            return line.substr(table.size() + 1);
    return std::nullopt;
}

// Entries keep the order of the SELECT list, so index i here is also column i of the fetched row.
struct DataColumn {
    std::string name;
    DataValueKind kind;
    bool isArray;
};
}  // namespace

void TpFIBExtract::ExtractData() {
    auto& tables = lists_[ekData];
    // A single table has nothing to be ordered against, so the constraint query is spared.
    if (tables.size() > 1) {
        std::vector<std::pair<std::string, std::string>> pairs;   // (child, master)
        {
            Query q(*this, "select DISTINCT A.RDB$RELATION_NAME, C.RDB$RELATION_NAME\r\n"
                           "from RDB$REF_CONSTRAINTS B, RDB$RELATION_CONSTRAINTS A, RDB$RELATION_CONSTRAINTS C\r\n"
                           "where (A.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY') and\r\n"
                           "(A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME) and\r\n"
                           "(B.RDB$CONST_NAME_UQ=C.RDB$CONSTRAINT_NAME)");
            while (q.Next()) {
                // A table referring to itself needs no order.
                if (q.Str(0) != q.Str(1)) pairs.emplace_back(q.Str(0), q.Str(1));
            }
        }
        CommitRead();
        OrderByDependencies(tables, pairs);
    }
    // The loop runs over a copy, because event handlers fire during extraction and a change to the
    // list would otherwise disturb the iteration.
    const std::vector<std::string> order = tables;
    for (const auto& table : order) ExtractTableData(Trim(table));
}

// A failing data query or fetch ends only its table. Without a handler the run still ends in an
// error naming the tables, once every other file is complete: a script missing a table's rows must
// not pass for complete.
void TpFIBExtract::DataFailed(const std::string& table, const std::string& message) {
    // A handler takes over the report completely; dataFailures_ then stays untouched for this
    // table.
    if (OnError) {
        OnError(ekData, table, message);
        return;
    }
    dataFailures_ += (dataFailures_.empty() ? "" : "\n") + ("Data of table " + table + " cannot be read: " + message);
}

// Works in three steps: choose the columns, run the SELECT built from them, then write rows while
// watching the commit counter and the file size. The script file is opened before the SELECT runs,
// so a failing or empty table can still have a file.
void TpFIBExtract::ExtractTableData(const std::string& table) {
    std::vector<std::string> restriction;
    const auto fieldsLine = LineFor(DataTableFields, table);
    if (fieldsLine) {
        std::string item;
        // The added comma flushes the last item: "ID, NAME" becomes "ID, NAME,", giving ID and
        // NAME. An empty list after "TABLE=" leaves no names, so every column is filtered out and
        // the table is skipped.
        for (char c : *fieldsLine + ",") {
            if (c == ',') {
                if (!Trim(item).empty()) restriction.push_back(Trim(item));
                item.clear();
            } else {
                item += c;
            }
        }
    }
    std::vector<DataColumn> columns;
    {
        Query q(*this, "SELECT RF.RDB$FIELD_NAME,\r\nF.RDB$FIELD_TYPE,\r\nF.RDB$FIELD_SCALE,\r\nF.RDB$COMPUTED_SOURCE,\r\n"
                       "F.RDB$DIMENSIONS\r\nFROM RDB$RELATION_FIELDS RF, RDB$FIELDS F\r\n"
                       "WHERE (RF.RDB$RELATION_NAME = " + Literal(table) + ") AND\r\n"
                       "(F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE)\r\nORDER BY RF.RDB$FIELD_POSITION");
        while (q.Next()) {
            const std::string name = q.Str(0);
            if (fieldsLine) {
                bool listed = false;
                for (const auto& r : restriction) listed = listed || SameText(r, name);
                if (!listed) continue;
            }
            // A computed column cannot be given a value in an INSERT.
            if (!q.IsNull(3)) continue;
            const int dims = static_cast<int>(q.Int(4));
            const auto kind = DataValueKindOf(static_cast<int>(q.Int(1)), static_cast<int>(q.Int(2)), dims);
            if (!kind) continue;
            // Without ExtractBlobs the column is missing from both the SELECT and the INSERT,
            // rather than written as NULL.
            if (*kind == DataValueKind::Blob && !ExtractBlobs) continue;
            columns.push_back({name, *kind, dims > 0});
        }
    }
    CommitRead();
    // Returning here comes before the first event and before a file is opened, so a table without
    // usable columns leaves no trace.
    if (columns.empty()) return;

    Fire(OnBeforeExtractData, ekData, table);
    std::string names;
    for (const auto& c : columns) names += (names.empty() ? "" : ", ") + Quote(c.name);
    std::string select = "SELECT " + names + " FROM " + Quote(table);
    // The clause is appended as it stands, so the configured line has to bring its own WHERE
    // keyword.
    if (const auto where = LineFor(WhereClauses, table)) select += std::string(kCRLF) + Trim(*where);
    const std::string fullHead = "INSERT INTO " + Quote(table) + " (" + names + ") VALUES (";
    std::string head = fullHead;
    const bool ownFiles = !toStrings_ && (SeparateFiles || FilePerObject);
    if (!toStrings_ && SeparateFiles) OpenScriptFile(FileNameOf(table, "sql"));
    else if (!toStrings_ && FilePerObject) OpenScriptFile(PathInFolder(outputDir_, FileNameOf(table, "sql")));

    auto closeTableBlobs = [&] {
        if (ownFiles) blobs_.reset();
    };
    std::unique_ptr<fbapi::Statement> q;
    try {
        q = DataQuery(select);
        q->execute(ReadTransaction());
    } catch (const std::exception& e) {
        closeTableBlobs();
        DataFailed(table, e.what());
        return;
    }
    // The leading line break leaves a blank line before the COMMIT, as each row already ends in
    // one.
    const std::string commit = std::string(kCRLF) + "COMMIT WORK;" + kCRLF + kCRLF;
    ValueTextOptions valueOptions = valueOptions_;
    valueOptions.trimTrailing = Has(eopTrimTrailings);
    int counter = 0;
    // Remembers how many files had been opened at the last row, so that a later difference shows
    // the next row is the first of a new file.
    std::size_t filesAtHead = openedFiles_.size();
    const std::uint64_t limit = MaxFileSize * kSizeUnit;
    std::optional<std::string> fetchError;
    try {
        for (;;) {
            bool more = false;
            try {
                more = q->fetch();
            } catch (const std::exception& e) {
                // Rows written so far are committed in the script; the error itself is reported
                // after the loop, once the statement has been released.
                Write(commit);
                fetchError = e.what();
                break;
            }
            if (!more) break;
            Fire(OnBeforeExtractRecord, ekData, table);
            std::string values;
            std::string blobStatements;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int c = static_cast<int>(i);
                if (i) values += ", ";
                const fbapi::Column& column = q->columns()[i];
                // NULL text falls through to the general branch below. When the bytes cannot be
                // converted for the script, they are written as an octets literal instead of being
                // lost.
                if (columns[i].kind == DataValueKind::Text && !q->isNull(c) && column.isText()) {
                    const auto text = ScriptText(q->getTextView(c), column);
                    values += text ? SqlValueText(fbapi::Value::text(*text), valueOptions)
                                   : OctetsLiteral(q->getTextView(c));
                    continue;
                }
                if (columns[i].kind != DataValueKind::Blob) {
                    values += SqlValueText(*q, c, valueOptions);
                    continue;
                }
                if (q->isNull(c)) {
                    values += "NULL";
                    continue;
                }
                // Opened on the first blob that is not NULL, so tables without blob data create no
                // side file.
                if (!blobs_) {
                    std::string name = ownFiles ? FileNameOf(table, "lob") : blobFileName_;
                    if (name.empty()) {
                        values += "NULL";
                        continue;
                    }
                    // The script names its blob file relative to its own folder (the engine reads it
                    // from there), so script and blob file can move together.
                    std::string folder = outputDir_;
                    if (!ownFiles) {
                        // For "out/data.lob" the slash is at 3, so folder becomes "out/" and name
                        // "data.lob". Without a slash the folder is empty.
                        const std::size_t slash = name.rfind('/');
                        folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
                        name = name.substr(folder.size());
                    }
                    blobs_ = std::make_unique<BlobSideFile>(folder, limit);
                    blobs_->SetWrittenPath(
                        [this](const std::string& p, bool keepOld) { return AsidePath(p, keepOld); });
                    Write(blobs_->Open(name));
                }
                std::string bytes = columns[i].isArray ? q->getArraySlice(c) : q->getBytes(c);
                if (!columns[i].isArray && column.isText()) bytes = ScriptText(bytes, column).value_or(bytes);
                auto appended = blobs_->Append(bytes);
                // Text the side file wants in the script is collected and written ahead of the
                // row, since the row's references depend on it.
                blobStatements += appended.scriptText;
                values += appended.reference;
            }
            if (!blobStatements.empty()) Write(blobStatements);
            std::string row = head + values + ");" + kCRLF;
            // The check is made before writing. With a limit of 1000000 and a row of 200 bytes,
            // 229 bytes are reserved, so a position of 999771 still fits and 999772 starts a new
            // file.
            if (!toStrings_ && script_ && MaxFileSize > 0 &&
                static_cast<std::uint64_t>(script_->Position()) + 15 + row.size() + 2 + 12 > limit) {
                Write(commit);
                NextScriptFile();
                // A split file starts with a full INSERT, and with the blob file its references need.
                if (blobs_ && blobs_->IsOpen()) Write(SetBlobFileStatement(blobs_->Name()));
                row = fullHead + values + ");" + kCRLF;
            }
            // A row that opens a new file (however it was opened) carries the full INSERT.
            if (openedFiles_.size() != filesAtHead) row = fullHead + values + ");" + kCRLF;
            Write(row);
            filesAtHead = openedFiles_.size();
            // REINSERT repeats the column list of the preceding INSERT, so it only works after a
            // full INSERT in the same file.
            if (Has(eopUseReinsert)) head = "REINSERT (";
            Fire(OnAfterExtractRecord, ekData, table);
            // With CommitAfter at 500, 1200 rows give commits after 500 and 1000 and a closing one
            // for the last 200. With 0 the counter does not move, so no closing commit is written
            // either.
            if (CommitAfter > 0 && ++counter >= CommitAfter) {
                Write(commit);
                counter = 0;
            }
        }
        if (fetchError) {
            // The statement is released before the read transaction it runs in is committed.
            q.reset();
            CommitRead();
            closeTableBlobs();
            DataFailed(table, *fetchError);
            return;
        }
        q->close();
        CommitRead();
        if (counter > 0) Write(commit);
        Fire(OnAfterExtractData, ekData, table);
    } catch (...) {
        closeTableBlobs();
        throw;
    }
    closeTableBlobs();
}

}  // namespace tarnwick
