/*
 * Holds typed rows in memory with one cursor and a one-row edit buffer. After defineFields and
 * open, rows arrive in bulk through appendRow, or singly through append, insert or edit, then
 * setValue into the buffer, then post, which moves the buffer into the rows, or cancel, which
 * drops it. Moving, sorting and locating go through checkBrowse first, which posts a pending
 * change. cur_ is a zero-based row index, -1 when there is no row.
 */
#include "tarnwick/block/data/mem_table.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/operators.h"
#include "tarnwick/block/utf8.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarnwick::block::data {

namespace {

[[noreturn]] void datasetError(const std::string& message) {
    throw BlockError(BlockError::Kind::Operation, message);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// The case flag matters only when both values are texts; other pairs go to the general compare.
int compareValues(const Value& a, const Value& b, bool caseInsensitive) {
    if (a.type() == ValueType::Text && b.type() == ValueType::Text) {
        if (!caseInsensitive) {
            const int c = a.asText().compare(b.asText());
            // The text comparison may return any int; this reduces it to -1, 0 or 1, so sort can
            // negate it without overflow.
            return (c > 0) - (c < 0);
        }
        const int c = utf8::toUpper(a.asText()).compare(utf8::toUpper(b.asText()));
        return (c > 0) - (c < 0);
    }
    return compare(a, b);
}

// Old rows are laid out by the old fields, so they are dropped first. The table is left closed and
// needs open() before use.
void MemTable::defineFields(std::vector<FieldDef> fields) {
    close();
    fields_ = std::move(fields);
}

// With duplicate names the first field wins; -1 means there is none.
int MemTable::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (utf8::equalNoCase(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

void MemTable::checkField(int field) const {
    if (field < 0 || field >= fieldCount()) datasetError("List index out of bounds (" + std::to_string(field) + ")");
}

const FieldDef& MemTable::field(int index) const {
    checkField(index);
    return fields_[index];
}

void MemTable::open() {
    // Opening an open table changes nothing, so the cursor and a pending edit survive.
    if (active()) return;
    state_ = TableState::Browse;
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
}

// Rows and an unposted buffer are lost, but the field definitions stay, so open() can follow
// directly.
void MemTable::close() {
    state_ = TableState::Inactive;
    rows_.clear();
    buffer_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
}

void MemTable::requireActive() const {
    if (!active()) datasetError("Cannot perform this operation on a closed dataset");
}

void MemTable::emptyTable() {
    // The pending change must go first: an edit posted later would write to rows_[-1].
    if (state_ == TableState::Edit || state_ == TableState::Insert) cancel();
    rows_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
}

// Counts from 1; -1 stands for a closed table, an empty one, or a new record not yet posted.
int MemTable::recNo() const {
    if (!active()) return -1;
    if (state_ == TableState::Insert) return -1;
    return cur_ < 0 ? -1 : static_cast<int>(cur_ + 1);
}

// Leaving a record keeps its changes: a pending edit or insert is posted, not dropped.
void MemTable::checkBrowse() {
    requireActive();
    if (state_ == TableState::Edit || state_ == TableState::Insert) post();
}

void MemTable::first() {
    checkBrowse();
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
}

void MemTable::last() {
    checkBrowse();
    // An empty table gives 0 - 1 = -1, the no-row value.
    cur_ = static_cast<std::int64_t>(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.empty();
}

void MemTable::next() {
    checkBrowse();
    // On the last row the cursor stays and only eof_ is set. With three rows, two calls after
    // first() reach the third with eof_ false, and the next call sets it.
    if (rows_.empty() || cur_ + 1 >= static_cast<std::int64_t>(rows_.size())) {
        eof_ = true;
        return;
    }
    ++cur_;
    bof_ = eof_ = false;
}

void MemTable::prior() {
    checkBrowse();
    // Covers both the first row (0) and no row (-1); the cursor does not move.
    if (cur_ <= 0) {
        bof_ = true;
        return;
    }
    --cur_;
    bof_ = eof_ = false;
}

Value MemTable::value(int field) const {
    checkField(field);
    // While a change is pending, readers see the buffer, not the stored row.
    if (state_ == TableState::Edit || state_ == TableState::Insert) return buffer_[field];
    if (!active() || cur_ < 0) return Value();
    return rows_[cur_][field];
}

void MemTable::setValue(int field, const Value& v) {
    checkField(field);
    if (state_ != TableState::Edit && state_ != TableState::Insert)
        datasetError("Dataset not in edit or insert mode");
    // Converting here keeps the buffer in the fields' kinds, so post can store it as it is. When
    // the conversion raises, the old value stays.
    buffer_[field] = convertTo(fields_[field].kind, v);
}

void MemTable::append() {
    checkBrowse();
    buffer_.assign(fields_.size(), Value());
    // Taken after checkBrowse, so a row it has just posted is counted. The new row enters rows_
    // only at post; beforeInsert_ lets cancel put the cursor back.
    insertAt_ = rows_.size();
    beforeInsert_ = cur_;
    state_ = TableState::Insert;
    bof_ = false;
    eof_ = true;
}

void MemTable::insert() {
    checkBrowse();
    buffer_.assign(fields_.size(), Value());
    // The new row goes before the current one: with cur_ 2 it takes index 2, and the old row moves
    // to 3.
    insertAt_ = cur_ < 0 ? 0 : static_cast<std::size_t>(cur_);
    beforeInsert_ = cur_;
    state_ = TableState::Insert;
    bof_ = eof_ = false;
}

void MemTable::edit() {
    requireActive();
    if (state_ == TableState::Edit || state_ == TableState::Insert) return;
    if (cur_ < 0) {
        append();  // a dataset edits an empty table by appending
        return;
    }
    // Editing works on a copy, so cancel need only drop the buffer.
    buffer_ = rows_[cur_];
    state_ = TableState::Edit;
}

void MemTable::post() {
    requireActive();
    if (state_ == TableState::Edit) {
        rows_[cur_] = std::move(buffer_);
    } else if (state_ == TableState::Insert) {
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(insertAt_), std::move(buffer_));
        // The posted row becomes the current one.
        cur_ = static_cast<std::int64_t>(insertAt_);
    } else {
        return;
    }
    buffer_.clear();
    state_ = TableState::Browse;
    bof_ = eof_ = false;
}

void MemTable::cancel() {
    if (state_ == TableState::Insert) {
        cur_ = beforeInsert_;
        bof_ = cur_ <= 0;
        eof_ = rows_.empty();
    }
    if (state_ == TableState::Edit || state_ == TableState::Insert) state_ = TableState::Browse;
    buffer_.clear();
}

// On an unposted insert this only drops the new record. On an edit, the changes are dropped and
// the stored row is deleted.
void MemTable::deleteRecord() {
    requireActive();
    if (state_ == TableState::Insert) {
        cancel();
        return;
    }
    state_ = TableState::Browse;
    buffer_.clear();
    if (cur_ < 0) datasetError("Cannot perform this operation on an empty dataset");
    rows_.erase(rows_.begin() + cur_);
    // The following row takes the deleted one's index. Deleting the last of five moves the cursor
    // from 4 to 3; deleting the only row gives -1.
    if (cur_ >= static_cast<std::int64_t>(rows_.size())) cur_ = static_cast<std::int64_t>(rows_.size()) - 1;
    bof_ = cur_ <= 0;
    eof_ = rows_.empty();
}

// Bypasses the edit buffer and moves the cursor only when there was no row. A short row is padded
// with NULLs and a long one is cut. Conversion comes before push_back, so a value that fails to
// convert adds no row.
void MemTable::appendRow(std::vector<Value> row) {
    requireActive();
    row.resize(fields_.size());
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = convertTo(fields_[i].kind, row[i]);
    rows_.push_back(std::move(row));
    if (cur_ < 0) cur_ = 0;
    eof_ = false;
}

void MemTable::sort(const std::vector<SortKey>& keys, bool caseInsensitive) {
    checkBrowse();
    for (const SortKey& k : keys) checkField(k.field);
    // Keep the current record current after the sort.
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Row numbers are sorted, not the rows: keys 30, 10, 20 give the order 1, 2, 0. Stability
    // keeps rows with equal keys in their former order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        for (const SortKey& k : keys) {
            int c = compareValues(rows_[x][k.field], rows_[y][k.field], caseInsensitive);
            if (k.descending) c = -c;
            if (c != 0) return c < 0;
        }
        return false;
    });
    std::vector<std::vector<Value>> sorted;
    sorted.reserve(rows_.size());
    // Rows may be moved out only now, as the comparisons above read them; each index occurs once.
    for (std::size_t i : order) sorted.push_back(std::move(rows_[i]));
    rows_ = std::move(sorted);
    first();
}

bool MemTable::locate(const std::vector<int>& fieldList, const std::vector<Value>& keys, LocateOptions options) {
    checkBrowse();
    for (int f : fieldList) checkField(f);
    // The shorter list decides how many fields are compared. With none, the first row matches.
    const std::size_t n = std::min(fieldList.size(), keys.size());
    std::vector<Value> converted(n);
    for (std::size_t i = 0; i < n; ++i) {
        const FieldKind kind = fields_[fieldList[i]].kind;
        // Text kinds compare as text, so a number given as key is turned into its text instead of
        // the field's type.
        if (keys[i].isNull() || kind == FieldKind::String || kind == FieldKind::Memo || kind == FieldKind::Blob) {
            converted[i] = keys[i].isNull() ? Value() : Value::text(toText(keys[i]));
        } else {
            try {
                converted[i] = convertTo(kind, keys[i]);
            } catch (const BlockError&) {
                return false;  // a key of no form the field holds matches no record
            }
        }
    }
    auto matches = [&](const std::vector<Value>& row) {
        for (std::size_t i = 0; i < n; ++i) {
            const Value& have = row[fieldList[i]];
            const Value& want = converted[i];
            // NULL matches only NULL.
            if (have.isNull() || want.isNull()) {
                if (have.isNull() != want.isNull()) return false;
                continue;
            }
            if (want.type() == ValueType::Text) {
                std::string a = toText(have), b = want.asText();
                if (options.caseInsensitive) {
                    a = utf8::toUpper(a);
                    b = utf8::toUpper(b);
                }
                if (options.partialKey && !options.caseInsensitive ? !startsWith(a, b) : a != b) return false;
                continue;
            }
            if (compareValues(have, want, false) != 0) return false;
        }
        return true;
    };
    // The search starts at the first row wherever the cursor stands, and moves the cursor only on
    // a match.
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (matches(rows_[r])) {
            cur_ = static_cast<std::int64_t>(r);
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

Value MemTable::convertTo(FieldKind kind, const Value& v) {
    // NULL is kept for every kind, so the conversions below never see it.
    if (v.isNull()) return v;
    switch (kind) {
    case FieldKind::String:
    case FieldKind::Memo:
    case FieldKind::Blob:
        return v.type() == ValueType::Text ? v : Value::text(toText(v));
    case FieldKind::Integer:
        return Value::int32(toInt32(v));
    case FieldKind::LargeInt:
        return Value::int64(toInt64(v));
    case FieldKind::Boolean:
        return Value::boolean(toBoolean(v));
    case FieldKind::Float:
        return Value::real(toDouble(v));
    case FieldKind::Bcd:
        return Value::decimal(toDecimal(v));
    case FieldKind::Date:
        // Date-times are days with the time as fraction: 45000.75 keeps 45000 here, while the Time
        // case keeps 0.75, which is 18:00.
        return Value::dateTime(std::floor(toDateTime(v)));
    case FieldKind::Time: {
        const double d = toDateTime(v);
        return Value::dateTime(d - std::floor(d));
    }
    case FieldKind::DateTime:
        return Value::dateTime(toDateTime(v));
    case FieldKind::Unknown:
        break;
    }
    return v;
}

}  // namespace tarnwick::block::data
