/*
 * Writes the SQL script that brings one table in line with another, along with its blob side file
 * and optional DELETE file. CompareRun reads the catalogue, fixes one column list for both
 * queries, then walks the two key-ordered results a row at a time. A position in that list also
 * indexes the names, target field types, column descriptions and recoders, so these vectors must
 * stay parallel. Statement texts are built from the current rows and handed to Emit before the
 * next fetch. Blob values met on the way leave SET BLOBFILE text in a pending buffer, which Emit
 * writes ahead of the statement.
 */
#include "tarnwick/extract/table_comparer.h"

#include "fbapi/statement.h"
#include "fbapi/transaction.h"
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/engine/format_identifier.h"
#include "tarnwick/engine/text_routines.h"
#include "tarnwick/extract/blob_side_file.h"
#include "tarnwick/extract/compare_error.h"
#include "tarnwick/extract/key_order.h"
#include "tarnwick/extract/script_staging.h"
#include "tarnwick/extract/table_columns.h"
#include "tarnwick/extract/text_recoder.h"
#include "tarnwick/extract/value_text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwick::extract {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCrlf = "\r\n";
constexpr const char* kCommit = "\r\nCOMMIT WORK;\r\n\r\n";
constexpr const char* kDummyField = "UVA$DUMMY_FIELD";
constexpr int kStatementsPerCommit = 500;
constexpr const char* kReadTpb = "read, concurrency";

constexpr short kSqlText = 452, kSqlVarying = 448, kSqlShort = 500, kSqlLong = 496, kSqlInt64 = 580,
                kSqlFloat = 482, kSqlDouble = 480, kSqlTimestamp = 510, kSqlBlob = 520, kSqlTime = 560,
                kSqlDate = 570, kSqlBoolean = 32764;
constexpr int kFieldDate = 12;

// A script or DELETE file written in large pieces; a failed write is an error, never ignored.
class OutFile {
public:
    void Open(const std::string& path, bool append) {
        path_ = path;
        // Binary mode keeps the "\r\n" written by the callers as it stands on every platform.
        out_.open(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
        if (!out_) throw CompareError("Cannot open file " + path);
    }
    bool IsOpen() const { return out_.is_open(); }
    void Write(std::string_view text) {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out_) throw CompareError("Cannot write file " + path_);
    }
    // Buffered text may reach the disk only here, so the stream is checked once more after
    // closing; the stream's destructor would swallow such a failure. Closing a file that was never
    // opened does nothing.
    void Close() {
        if (!out_.is_open()) return;
        out_.close();
        if (!out_) throw CompareError("Cannot write file " + path_);
    }

private:
    std::string path_;
    std::ofstream out_;
};

// Parameters are "name=value" lines and the first match wins. The split is at the first '=', so
// "password=a=b" gives "a=b". A missing parameter and an empty one both come back as an empty
// string, and HeadText leaves out the clause for either.
std::string ParamOf(const ScriptDatabase& db, std::string_view name) {
    for (const std::string& line : db.Params) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), name)) return line.substr(eq + 1);
    }
    return {};
}

// The default client library is named by any ".dll" name (scripts from Windows) or its own name.
bool IsDefaultClientLibrary(const std::string& name) {
    if (name.empty() || name == "libfbclient.so.2") return true;
    return name.size() >= 4 && SameText(std::string_view(name).substr(name.size() - 4), ".dll");
}

}  // namespace

// One Compare: the state of its walk and files.
class CompareRun {
public:
    // The class stands outside the unnamed namespace because the header's friend declaration names
    // CompareRun in tarnwick::extract; inside it, the private counters would be out of reach.
    explicit CompareRun(TUVATableComparer& owner) : c_(owner) {}

    void Run() {
        if (!c_.MasterDB || !c_.TargetDB) throw CompareError("Invalid master or target database");
        fbapi::Database& mdb = c_.MasterDB->Handle();
        fbapi::Database& tdb = c_.TargetDB->Handle();
        const auto master = FindTable(mdb, c_.MasterTable);
        if (!master) throw CompareError("There is no " + c_.MasterTable + " table in Master database!");
        const auto target = FindTable(tdb, c_.TargetTable);
        if (!target) throw CompareError("There is no " + c_.TargetTable + " table in Target database!");
        // The stored spelling replaces what the caller passed, so that the catalogue lookups,
        // queries, statements and messages below agree on one name. The caller sees the change in
        // the two properties.
        c_.MasterTable = *master;
        c_.TargetTable = *target;
        const std::vector<std::string> keys = PrimaryKeyColumns(mdb, c_.MasterTable);
        if (keys.empty()) throw CompareError("There is no primary key in master table!");
        const std::vector<TableColumn> masterColumns = TableColumns(mdb, c_.MasterTable);
        const std::vector<TableColumn> targetColumns = TableColumns(tdb, c_.TargetTable);
        const int masterSet = ConnectionCharsetId(mdb), targetSet = ConnectionCharsetId(tdb);
        KeyOrder order(c_.MasterTable, keys, masterColumns, targetColumns, masterSet, targetSet);
        BuildColumns(keys, masterColumns, targetColumns);

        const auto quoteMaster = [&](const std::string& n) { return QuoteFor(*c_.MasterDB, n); };
        const auto quoteTarget = [&](const std::string& n) { return QuoteFor(*c_.TargetDB, n); };
        // Number of select items ahead of the extra ones that KeyOrder asks for, which is also
        // their first zero-based position. Two keys and three other columns give 5; two keys alone
        // give 3, because the dummy column takes a place.
        const int firstExtra = static_cast<int>(names_.size()) + (dummy_ ? 1 : 0);
        // Names are UTF-8 until they reach a connection or the script (in the target's set).
        const TextRecoder toMaster(kUtf8Charset, masterSet), toTarget(kUtf8Charset, targetSet);
        const std::string masterSql = toMaster.Recode(
            SelectText(quoteMaster, c_.MasterTable, order.ExtraSelectItems(true, firstExtra, quoteMaster)));
        const std::string targetSql = toTarget.Recode(
            SelectText(quoteTarget, c_.TargetTable, order.ExtraSelectItems(false, firstExtra, quoteTarget)));
        // Quoted and recoded once here, since every generated statement reuses these names. They
        // follow the target connection's dialect and character set even though the column names
        // come from the master.
        quotedTarget_ = toTarget.Recode(quoteTarget(c_.TargetTable));
        for (const std::string& n : names_) quotedNames_.push_back(toTarget.Recode(quoteTarget(n)));

        // The table, key and column checks have passed by now, so a failure in those leaves an
        // existing script untouched. A query that fails further down does so after the file has
        // been opened and possibly truncated.
        script_.Open(c_.FileName(), c_.AppendMode && fs::exists(c_.FileName()));
        if (c_.BeforeNextPass) c_.BeforeNextPass(1);
        // Concurrency gives each side a stable snapshot, so rows changed during the walk cannot
        // upset the merge. The transaction is declared before its statement so that, when an
        // exception unwinds, the statement is destroyed first.
        fbapi::Transaction ttr(tdb, kReadTpb);
        fbapi::Statement tq(ttr, targetSql, false);
        tq.execute(ttr);
        fbapi::Transaction mtr(mdb, kReadTpb);
        fbapi::Statement mq(mtr, masterSql, false);
        mq.execute(mtr);
        // Column descriptions are copied after execution. They cover the dummy and extra items
        // too, but positions below names_.size() mean the same column on both sides, which is what
        // the recoders and Same rely on.
        for (const fbapi::Column& col : mq.columns()) masterColumns_.push_back(col);
        for (const fbapi::Column& col : tq.columns()) targetColumns_.push_back(col);
        // Texts are compared and written in the target connection's character set.
        for (std::size_t i = 0; i < names_.size(); ++i)
            recoders_.emplace_back(masterColumns_[i].isText() && targetColumns_[i].isText()
                                       ? TextRecoder(masterColumns_[i].charset, targetColumns_[i].charset)
                                       : TextRecoder(0, 0));
        Walk(mq, tq, order);
        tq.close();
        mq.close();
        ttr.commit();
        mtr.commit();

        // Closes the last, usually partial, batch. Without any difference Emit never ran, so the
        // script gets neither head nor COMMIT and a newly created file stays empty.
        if (c_.DiffCount() > 0) script_.Write(kCommit);
        script_.Close();
        if (blobs_) blobs_->Close();
        if (temp_.IsOpen()) {
            temp_.Write(kCommit);
            temp_.Close();
        } else {
            // An empty name tells the caller that no DELETE file was written. The property must
            // therefore be set again before a further Compare that sends deletes to a file.
            c_.TempFileName.clear();
        }
    }

private:
    // Keys first, then the other columns (or the dummy column), ordered by the key.
    std::string SelectText(const std::function<std::string(const std::string&)>& quote, const std::string& table,
                           const std::string& extra) const {
        // Each key is followed by a comma, so something must come after the keys: the other
        // columns or, failing those, the dummy. Keys A and B alone give "SELECT A, B, 1 AS
        // UVA$DUMMY_FIELD ... ORDER BY A, B". The extra text is joined on without a separator and
        // has to bring its own leading comma.
        std::string list;
        std::string orderBy;
        for (int i = 0; i < keyCount_; ++i) {
            list += quote(names_[static_cast<std::size_t>(i)]) + ", ";
            orderBy += (i ? ", " : "") + quote(names_[static_cast<std::size_t>(i)]);
        }
        if (dummy_) list += std::string("1 AS ") + kDummyField;
        for (std::size_t i = static_cast<std::size_t>(keyCount_); i < names_.size(); ++i)
            list += (i > static_cast<std::size_t>(keyCount_) ? ", " : "") + quote(names_[i]);
        return "SELECT " + list + extra + " FROM " + quote(table) + " ORDER BY " + orderBy;
    }

    std::string QuoteFor(ScriptDatabase& db, const std::string& name) const {
        return FormatIdentifier(name, db.ConnectionDialect(), &c_.KeyWordList);
    }

    // Fills names_, keyCount_, dummy_ and targetFieldTypes_, on which both select texts and all
    // statements depend; it must run before SelectText. Only the master's columns are looked at,
    // so a column that exists in the target alone is neither compared nor written.
    void BuildColumns(const std::vector<std::string>& keys, const std::vector<TableColumn>& masterColumns,
                      const std::vector<TableColumn>& targetColumns) {
        keyCount_ = static_cast<int>(keys.size());
        names_ = keys;
        for (const TableColumn& col : masterColumns) {
            // Computed columns cannot be assigned and array columns are not handled as values, so
            // neither enters the select list or the statements.
            if (col.computed || col.dimensions > 0) continue;
            if (col.IsBlob() && c_.CompareActions.Has(caDontCompareBlobs)) continue;
            bool isKey = false;
            // Keys already head the list in key order; adding one again would select it twice and
            // name it twice in an INSERT.
            for (const std::string& k : keys) isKey = isKey || SameText(k, col.name);
            if (!isKey) names_.push_back(col.name);
        }
        dummy_ = names_.size() == keys.size();
        // Keys are checked along with the rest, and one type is added per name, which keeps
        // targetFieldTypes_ parallel to names_.
        for (const std::string& n : names_) {
            const TableColumn* t = FindColumn(targetColumns, n);
            if (!t || t->computed)
                throw CompareError("Column " + n + " of master table " + c_.MasterTable + " is missing in target table " +
                                   c_.TargetTable);
            targetFieldTypes_.push_back(t->fieldType);
        }
    }

    // A merge over two sorted results: the side with the smaller key advances, and equal keys
    // advance both. Master keys 1, 2, 4 against target keys 2, 3, 4 give INSERT for 1, a
    // comparison for 2, DELETE for 3 and a comparison for 4, so ComparedRecords ends at 4. Both
    // queries must sort as order.Compare does, or matching rows would pass each other unnoticed.
    void Walk(fbapi::Statement& m, fbapi::Statement& t, const KeyOrder& order) {
        bool masterRow = m.fetch();
        bool targetRow = t.fetch();
        const bool updateOrInsert = c_.CompareActions.Has(caUpdateOrInsert);
        while (masterRow || targetRow) {
            // Once a side has run out there is no row to compare, so the sign is fixed to drain
            // the other side: 1 for target rows left over, -1 for master rows.
            const int key = !masterRow ? 1 : (!targetRow ? -1 : order.Compare(m, t));
            int step = 0;
            if (key == 0) {
                // The step records the difference even when caUpdate is off. The callbacks then
                // still report 1, while DiffCount counts only the statements written.
                step = RowsDiffer(m, t) ? 1 : 0;
                if (step && c_.CompareActions.Has(caUpdate)) {
                    // The counter goes up before Emit, which uses the total including this
                    // statement to place its COMMIT. Counted afterwards, the first statement would
                    // see 0 and be followed by a COMMIT at once.
                    ++c_.updates_;
                    Emit(updateOrInsert ? InsertText(m) : UpdateText(m), false);
                }
                // Fetching comes last because the statement text reads its values from the current
                // row.
                masterRow = m.fetch();
                targetRow = t.fetch();
            } else if (key < 0) {
                if (c_.CompareActions.Has(caInsert)) {
                    ++c_.inserts_;
                    Emit(InsertText(m), false);
                }
                step = 1;
                masterRow = m.fetch();
            } else {
                if (c_.CompareActions.Has(caDelete)) {
                    ++c_.deletes_;
                    Emit(DeleteText(t), c_.DeletesToTempFile);
                }
                step = -1;
                targetRow = t.fetch();
            }
            ++c_.ComparedRecords;
            if (c_.OnRecordsCompared) c_.OnRecordsCompared(step);
            if (c_.OnRecordsComparedEx) c_.OnRecordsComparedEx(c_, step, std::string());
        }
    }

    bool Same(const fbapi::Statement& m, const fbapi::Statement& t, int i) const {
        const bool mn = m.isNull(i);
        const bool tn = t.isNull(i);
        // Two NULLs count as equal and a NULL differs from any value, unlike SQL's own "=". The
        // typed getters below are thus reached only with values on both sides.
        if (mn || tn) return mn && tn;
        const fbapi::Column& mc = masterColumns_[static_cast<std::size_t>(i)];
        const fbapi::Column& tc = targetColumns_[static_cast<std::size_t>(i)];
        if (recoders_[static_cast<std::size_t>(i)].Active()) {
            // Blobs are compared whole, without trimming, since blanks at their end are data and
            // not padding.
            if (mc.sqlType == kSqlBlob || tc.sqlType == kSqlBlob) return Recode(m, i, m.getBytes(i)) == t.getBytes(i);
            // CHAR values come padded to the bytes of their set: the blanks tell nothing.
            return TrimRight(Recode(m, i, m.getTextView(i))) == TrimRight(std::string(t.getTextView(i)));
        }
        if (mc.sqlType == kSqlBlob || tc.sqlType == kSqlBlob) return m.getBytes(i) == t.getBytes(i);
        // The typed comparisons below need the same type and scale on both sides; mixed pairs,
        // such as a SMALLINT against an INTEGER, are compared as general values.
        if (mc.sqlType != tc.sqlType || mc.scale != tc.scale) return m.value(i) == t.value(i);
        switch (mc.sqlType) {
            case kSqlText:
            case kSqlVarying: return m.getTextView(i) == t.getTextView(i);
            case kSqlShort:
            case kSqlLong:
            case kSqlInt64: return mc.scale == 0 ? m.getInt64(i) == t.getInt64(i) : m.getDecimal(i) == t.getDecimal(i);
            case kSqlFloat:
            case kSqlDouble: return m.getDouble(i) == t.getDouble(i);
            case kSqlDate: return m.getDate(i) == t.getDate(i);
            case kSqlTime: return m.getTime(i) == t.getTime(i);
            case kSqlTimestamp: return m.getTimestamp(i) == t.getTimestamp(i);
            case kSqlBoolean: return m.getBool(i) == t.getBool(i);
            default: return m.value(i) == t.value(i);
        }
    }

    // Besides answering, this fills changed_ for UpdateText, so it must run on the same pair of
    // rows first. With only key columns there is nothing left to differ once the keys match.
    bool RowsDiffer(const fbapi::Statement& m, const fbapi::Statement& t) {
        changed_.clear();
        if (dummy_) return false;
        const int count = static_cast<int>(names_.size());
        for (int i = keyCount_; i < count; ++i) {
            if (Same(m, t, i)) continue;
            if (c_.CompareActions.Has(caUpdateModifiedOnly)) {
                changed_.push_back(i);
                continue;
            }
            // Without caUpdateModifiedOnly the list runs from the first difference to the last
            // column. If columns 2 and 4 of 1 to 4 differ, it holds 2, 3, 4; with the action it
            // holds 2 and 4.
            for (int j = i; j < count; ++j) changed_.push_back(j);
            break;
        }
        return !changed_.empty();
    }

    // targetFieldType 0: formatted without a target column. A master row's texts are recoded
    // into the target's character set; a target row's are in it.
    std::string ValueText(const fbapi::Statement& q, int i, int targetFieldType, bool master) {
        if (q.isNull(i)) return "NULL";
        const short type = q.columns()[static_cast<std::size_t>(i)].sqlType;
        if (master && recoders_[static_cast<std::size_t>(i)].Active()) {
            if (type == kSqlBlob) return BlobValue(Recode(q, i, q.getBytes(i)));
            return SqlValueText(fbapi::Value::text(Recode(q, i, q.getTextView(i))));
        }
        if (type == kSqlBlob) return BlobValue(q.getBytes(i));
        // 8-bit bytes of no set go as X'..', as the extractor writes them: no script's set garbles them.
        const fbapi::Column& column = q.columns()[static_cast<std::size_t>(i)];
        if (column.isText() && column.charset == kCharsetNone) {
            const std::string_view bytes = q.getTextView(i);
            // The cast matters where char is signed: a byte such as 0xE9 would be negative there
            // and never reach 0x80.
            if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                return OctetsLiteral(bytes);
        }
        // A timestamp going into a DATE column is cut to its date. Delete conditions pass 0 as the
        // target type and so keep the value in full.
        if (type == kSqlTimestamp && targetFieldType == kFieldDate)
            return SqlValueText(fbapi::Value::date(q.getTimestamp(i).date));
        return SqlValueText(q, i);
    }

    // A master text of column i in the target's set; a text the target's set cannot hold is named
    // by table, column and the row's key.
    std::string Recode(const fbapi::Statement& m, int i, std::string_view text) const {
        try {
            return recoders_[static_cast<std::size_t>(i)].Recode(text);
        } catch (const CompareError& e) {
            std::string key;
            // The message is put together in UTF-8, so each key value is converted from its own
            // column's set. If that throws, the assignment has not happened and the value stays as
            // SqlValueText gave it. A result reads like "Table ORDERS, column NOTE, key ID = 7:
            // ...".
            for (int k = 0; k < keyCount_; ++k) {
                std::string value = SqlValueText(m, k);
                try {
                    value = RecodeCharset(value, masterColumns_[static_cast<std::size_t>(k)].charset, kCharsetUtf8);
                } catch (const CharsetError&) {
                    // a key that is no text of its set is named by its bytes
                }
                key += (k ? ", " : "") + names_[static_cast<std::size_t>(k)] + " = " + value;
            }
            throw CompareError("Table " + c_.MasterTable + ", column " + names_[static_cast<std::size_t>(i)] + ", key " +
                               key + ": " + e.what());
        }
    }

    // The side file is created at the first blob value, so a run that writes none leaves no blob
    // file behind. Returns the reference to put in the statement.
    std::string BlobValue(const std::string& bytes) {
        if (!blobs_) {
            const std::string path = c_.BlobFileName();
            if (path.empty()) throw CompareError("No blob file name can be derived from " + c_.FileName());
            // The folder and the bare file name are passed separately, so the SET BLOBFILE line
            // names the file without its folder.
            blobs_ = std::make_unique<BlobSideFile>(fs::path(path).parent_path().string());
            const std::string name = fs::path(path).filename().string();
            pendingScript_ += c_.AppendMode && fs::exists(path) ? blobs_->OpenAppend(name) : blobs_->Open(name);
        }
        BlobSideFile::Appended a = blobs_->Append(bytes);
        pendingScript_ += a.scriptText;
        return a.reference;
    }

    std::string InsertText(const fbapi::Statement& m) {
        // The column list is the same for every row of a run, so the text up to VALUES is built
        // once and kept.
        if (insertHead_.empty()) {
            // There is no MATCHING clause, so Firebird finds the row for UPDATE OR INSERT by the
            // target table's own primary key.
            insertHead_ = std::string(c_.CompareActions.Has(caUpdateOrInsert) ? "UPDATE OR " : "") + "INSERT INTO " +
                          quotedTarget_ + " (";
            for (std::size_t i = 0; i < quotedNames_.size(); ++i) insertHead_ += (i ? ", " : "") + quotedNames_[i];
            insertHead_ += ")";
        }
        std::string values;
        for (std::size_t i = 0; i < names_.size(); ++i)
            values += (i ? ", " : "") + ValueText(m, static_cast<int>(i), targetFieldTypes_[i], true);
        return insertHead_ + kCrlf + "  VALUES (" + values + ");" + kCrlf + kCrlf;
    }

    // With againstTarget, q is a master row whose values are recoded and fitted to the target's
    // types; otherwise q is the target row itself. Keys A = 1 and B = 2 give "WHERE (A = 1) AND (B
    // = 2);", which also ends the statement.
    std::string WhereText(const fbapi::Statement& q, bool againstTarget) {
        std::string where = "WHERE (";
        for (int i = 0; i < keyCount_; ++i) {
            const auto at = static_cast<std::size_t>(i);
            where += (i ? ") AND (" : "") + quotedNames_[at] + " = " +
                     ValueText(q, i, againstTarget ? targetFieldTypes_[at] : 0, againstTarget);
        }
        return where + ");";
    }

    // Needs the changed_ list that RowsDiffer made for this very row, and that list must not be
    // empty, or SET would have no assignment. Walk calls it only after a difference was found.
    std::string UpdateText(const fbapi::Statement& m) {
        std::string text = "UPDATE " + quotedTarget_ + kCrlf + "SET ";
        bool first = true;
        for (const int i : changed_) {
            const auto at = static_cast<std::size_t>(i);
            text += (first ? "" : ",\r\n    ") + quotedNames_[at] + " = " + ValueText(m, i, targetFieldTypes_[at], true);
            first = false;
        }
        return text + kCrlf + WhereText(m, true) + kCrlf + kCrlf;
    }

    std::string DeleteText(const fbapi::Statement& t) {
        return "DELETE FROM " + quotedTarget_ + kCrlf + WhereText(t, false) + kCrlf;
    }

    std::string HeadText() const {
        const ScriptDatabase& target = *c_.TargetDB;
        std::string head;
        // Dialect, character set and client library have to be settled before the connection is
        // opened, hence ahead of CONNECT.
        if (target.ConnectionDialect() == 3) head += std::string("SET SQL DIALECT 3;") + kCrlf + kCrlf;
        // The script's texts are in the target connection's character set.
        const std::string names = ParamOf(target, "lc_ctype");
        if (!names.empty()) head += "SET NAMES " + names + ";" + kCrlf + kCrlf;
        if (!IsDefaultClientLibrary(target.ClientLibName))
            head += "SET CLIENTLIB " + SqlStringLiteral(target.ClientLibName, false, false) + ";" + kCrlf + kCrlf;
        // CONNECT stays open while the optional clauses are added; the semicolon comes only at the
        // return, giving for example "CONNECT 'db' USER 'u' ROLE 'r';".
        head += std::string(kCrlf) + "CONNECT " + SqlStringLiteral(target.DatabaseName, false, false);
        const std::string user = ParamOf(target, "user_name");
        if (!user.empty()) head += " USER " + SqlStringLiteral(user, false, false);
        const std::string password = ParamOf(target, "password");
        if (c_.IncludePassword && !password.empty()) head += " PASSWORD " + SqlStringLiteral(password, false, false);
        const std::string role = Trim(ParamOf(target, "sql_role_name"));
        if (!role.empty()) head += " ROLE " + SqlStringLiteral(role, false, false);
        return head + ";" + kCrlf + kCrlf;
    }

    // The head always goes to the script, which comes first however the parts are assembled.
    void Emit(const std::string& statement, bool toTemp) {
        // Written with the first statement, and once per run: in append mode each further run adds
        // its own head unless OmitScriptHead is set.
        if (!headWritten_ && !c_.OmitScriptHead) {
            script_.Write(HeadText());
            headWritten_ = true;
        }
        // The caller built the statement before this call, so any SET BLOBFILE text gathered while
        // doing so is ready and goes out ahead of it.
        if (!pendingScript_.empty()) {
            script_.Write(pendingScript_);
            pendingScript_.clear();
        }
        OutFile* out = &script_;
        if (toTemp) {
            // Opened at the first DELETE and always started afresh; AppendMode applies to the
            // script and blob file only.
            if (!temp_.IsOpen()) temp_.Open(c_.TempFileName, false);
            out = &temp_;
        }
        out->Write(statement);
        // The count runs over both files, and the COMMIT goes to the file that took the current
        // statement. With 500 per batch it follows the 500th, 1000th and so on.
        if (c_.DiffCount() % kStatementsPerCommit == 0) out->Write(kCommit);
    }

    TUVATableComparer& c_;
    int keyCount_ = 0;
    bool dummy_ = false;
    std::vector<std::string> names_;        // select list: keys, then the other columns
    std::vector<std::string> quotedNames_;  // as the target's statements name them
    std::vector<int> targetFieldTypes_;
    std::vector<fbapi::Column> masterColumns_;
    std::vector<fbapi::Column> targetColumns_;
    std::vector<int> changed_;
    std::vector<TextRecoder> recoders_;     // by select position: master texts into the target's set
    std::string quotedTarget_;
    std::string insertHead_;
    std::string pendingScript_;
    bool headWritten_ = false;
    OutFile script_;
    OutFile temp_;
    std::unique_ptr<BlobSideFile> blobs_;
};

TUVATableComparer::TUVATableComparer() = default;
TUVATableComparer::~TUVATableComparer() = default;

void TUVATableComparer::SetFileName(const std::string& name) {
    fileName_ = name;
    blobFileName_ = BlobFileNameOf(name);
}

void TUVATableComparer::Compare() {
    // Counters start at zero for each table pair, and a new CompareRun carries nothing over. After
    // an exception they keep the values reached so far.
    ComparedRecords = 0;
    inserts_ = updates_ = deletes_ = 0;
    CompareRun(*this).Run();
}

}  // namespace tarnwick::extract
