#pragma once
// The in-memory table that holds a block's dataset: typed fields, rows, a current record with the
// navigation flags of a dataset (bof/eof), an edit buffer (append, insert, edit, post, cancel,
// delete), a stable sort on several fields and a locate. Values are block values, converted to
// the field's kind when they are stored, so exact numbers stay exact.
#include "tarnwick/block/runtime/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::block::data {

// The platform's field type numbers, as uvac_ds_FieldType gives them.
enum class FieldKind : int {
    Unknown = 0,
    String = 1,
    Integer = 3,
    Boolean = 5,
    Float = 6,
    Bcd = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    Blob = 15,
    Memo = 16,
    LargeInt = 25,
};

// The dataset states, as the editing functions give them.
enum class TableState : int { Inactive = 0, Browse = 1, Edit = 2, Insert = 3 };

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::String;
    int size = 0;              // characters of a string field
    std::string displayLabel;  // empty: the name is shown
};

struct SortKey {
    int field = 0;
    bool descending = false;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // a text key matches a value that begins with it
};

class MemTable {
public:
    // Replaces the structure; the table is closed and empty afterwards.
    void defineFields(std::vector<FieldDef> fields);
    const std::vector<FieldDef>& fields() const noexcept { return fields_; }
    int fieldCount() const noexcept { return static_cast<int>(fields_.size()); }
    // Without regard to case; -1 when none.
    int fieldIndex(std::string_view name) const;
    // The field at a 0-based index; an index outside the fields raises "List index out of bounds".
    const FieldDef& field(int index) const;

    void open();
    void close();
    bool active() const noexcept { return state_ != TableState::Inactive; }
    TableState state() const noexcept { return state_; }

    // Cancels changes, removes every row and stands on the (missing) first row.
    void emptyTable();

    int recordCount() const noexcept { return static_cast<int>(rows_.size()); }
    // 1-based number of the current record; -1 when there is none.
    int recNo() const;
    bool bof() const noexcept { return bof_; }
    bool eof() const noexcept { return eof_; }
    // Moves post pending changes first, as a dataset does.
    void first();
    void last();
    void next();
    void prior();

    // The current record's field (the edit buffer's while editing); NULL without a record.
    Value value(int field) const;
    // Only in the edit and insert states; the value is converted to the field's kind.
    void setValue(int field, const Value& v);

    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // Adds a whole row in browse state, for filling; values are stored converted.
    void appendRow(std::vector<Value> row);

    // Stable, by the keys in order. Texts compare by character code unless caseInsensitive.
    void sort(const std::vector<SortKey>& keys, bool caseInsensitive);
    // The first record whose fields equal the keys becomes current; false (and no move) when none.
    bool locate(const std::vector<int>& fields, const std::vector<Value>& keys, LocateOptions options);

    // The value a field of this kind stores for v.
    static Value convertTo(FieldKind kind, const Value& v);

private:
    void requireActive() const;
    void checkBrowse();
    void checkField(int field) const;

    std::vector<FieldDef> fields_;
    std::vector<std::vector<Value>> rows_;
    TableState state_ = TableState::Inactive;
    std::int64_t cur_ = -1;  // index into rows_, -1 when empty
    bool bof_ = true;
    bool eof_ = true;
    std::vector<Value> buffer_;   // the record being edited or inserted
    std::size_t insertAt_ = 0;    // where an inserted record goes
    std::int64_t beforeInsert_ = -1;
};

// -1, 0 or 1; NULL sorts first, numbers by value, texts by bytes (or upper-cased).
int compareValues(const Value& a, const Value& b, bool caseInsensitive);

}  // namespace tarnwick::block::data
