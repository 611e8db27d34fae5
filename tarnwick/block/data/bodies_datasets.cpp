// uvac_ds_: navigation, fields, editing, sort and locate of a block's datasets. The first argument
// is the variable that refers to the dataset by handle.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/bodies_data.h"
#include "tarnwick/block/data/dataset_export.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/number_text.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/export/export_file.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::block::data {

namespace {

// Gives nullptr when the first argument is not a variable or its value leads to no dataset.
// Navigation, field and editing bodies then answer with -1 or NULL or do nothing, whereas Sort,
// Locate and Export go through requireDataset and raise.
BlockDataset* datasetOf(CallContext& c) {
    if (!c.var(0)) return nullptr;
    return DataOf(c.block).Handles().find<BlockDataset>(c.arg(0));
}

BlockDataset& requireDataset(CallContext& c, const char* function) {
    if (BlockDataset* d = datasetOf(c)) return *d;
    throw BlockError(BlockError::Kind::Argument, std::string(function) + ": the first argument is no dataset");
}

// The field a key names: a text by name (nothing when none has it), anything else by index.
std::optional<int> fieldOf(const MemTable& table, const Value& key) {
    // A text is a name even when it consists of digits: '2' looks for a field called 2, not for
    // the field at index 2.
    if (key.type() == ValueType::Text) {
        const int i = table.fieldIndex(key.asText());
        if (i < 0) return std::nullopt;
        return i;
    }
    const int i = toInt32(key);
    // The result is dropped: the call gives the table the chance to reject the index before the
    // caller uses it.
    table.field(i);
    return i;
}

// Shared by the four navigation functions, which pass the table's step as a member pointer.
// Without a dataset Prior and Next give -1, First and Last give NULL; otherwise the result is the
// record number after the step.
void move(CallContext& c, void (MemTable::*step)(), bool nullWhenNone) {
    BlockDataset* d = datasetOf(c);
    if (!d) {
        c.result = nullWhenNone ? Value() : Value::int32(-1);
        return;
    }
    (d->Table.*step)();
    c.result = Value::int32(d->Table.recNo());
}

void uvac_ds_Prior(CallContext& c) { move(c, &MemTable::prior, false); }
void uvac_ds_Next(CallContext& c) { move(c, &MemTable::next, false); }
void uvac_ds_First(CallContext& c) { move(c, &MemTable::first, true); }
void uvac_ds_Last(CallContext& c) { move(c, &MemTable::last, true); }

void uvac_ds_Bof(CallContext& c) {
    BlockDataset* d = datasetOf(c);
    // Without a dataset the answer is the integer -1 instead of a boolean, so a script can tell
    // the two cases apart.
    c.result = d ? Value::boolean(d->Table.bof()) : Value::int32(-1);
}

void uvac_ds_Eof(CallContext& c) {
    BlockDataset* d = datasetOf(c);
    c.result = d ? Value::boolean(d->Table.eof()) : Value::int32(-1);
}

void uvac_ds_GetField(CallContext& c) {
    BlockDataset* d = datasetOf(c);
    if (!d) {
        c.result = Value();
        return;
    }
    // A name that no field has raises nothing; c.result is simply not assigned here.
    if (auto f = fieldOf(d->Table, c.arg(1))) c.result = d->Table.value(*f);
}

void uvac_ds_SetField(CallContext& c) {
    BlockDataset* d = datasetOf(c);
    if (!d) {
        c.result = Value();
        return;
    }
    if (auto f = fieldOf(d->Table, c.arg(1))) {
        d->Table.setValue(*f, c.arg(2));
        // Read back from the table, so the script gets the value as the table now holds it, not
        // the argument it passed.
        c.result = d->Table.value(*f);
    }
}

void uvac_ds_FieldName(CallContext& c) {
    BlockDataset* d = datasetOf(c);
    if (!d) {
        c.result = Value();
        return;
    }
    if (auto f = fieldOf(d->Table, c.arg(1))) {
        const FieldDef& def = d->Table.field(*f);
        // The display label goes before the field name, so the text returned need not be one that
        // finds the field again by name.
        c.result = Value::text(def.displayLabel.empty() ? def.name : def.displayLabel);
    }
}

void uvac_ds_FieldCount(CallContext& c) {
    BlockDataset* d = datasetOf(c);
    c.result = d ? Value::int32(d->Table.fieldCount()) : Value();
}

void uvac_ds_FieldType(CallContext& c) {
    BlockDataset* d = datasetOf(c);
    if (!d) {
        c.result = Value();
        return;
    }
    // Scripts see the numeric value of the kind, so renumbering that enumeration would change what
    // they get.
    if (auto f = fieldOf(d->Table, c.arg(1))) c.result = Value::int32(static_cast<int>(d->Table.field(*f).kind));
}

void uvac_ds_FieldTypeN(CallContext& c) {
    BlockDataset* d = datasetOf(c);
    if (!d) {
        c.result = Value();
        return;
    }
    if (auto f = fieldOf(d->Table, c.arg(1))) {
        // fieldOf looks only at the table. ColumnTypes is a separate list, so its length is tested
        // before it is indexed.
        if (*f >= static_cast<int>(d->ColumnTypes.size()))
            throw BlockError(BlockError::Kind::Operation, "List index out of bounds (" + std::to_string(*f) + ")");
        c.result = Value::text(d->ColumnTypes[*f]);
    }
}

// Runs one editing step of the table and returns the state the table is in afterwards, as a
// number.
void edit(CallContext& c, void (MemTable::*op)()) {
    BlockDataset* d = datasetOf(c);
    if (!d) {
        c.result = Value();
        return;
    }
    (d->Table.*op)();
    c.result = Value::int32(static_cast<int>(d->Table.state()));
}

void uvac_ds_Insert(CallContext& c) { edit(c, &MemTable::insert); }
void uvac_ds_Append(CallContext& c) { edit(c, &MemTable::append); }
void uvac_ds_Edit(CallContext& c) { edit(c, &MemTable::edit); }
void uvac_ds_Post(CallContext& c) { edit(c, &MemTable::post); }
void uvac_ds_Cancel(CallContext& c) { edit(c, &MemTable::cancel); }
void uvac_ds_Delete(CallContext& c) { edit(c, &MemTable::deleteRecord); }

void uvac_ds_Close(CallContext& c) {
    BlockDataset* d = datasetOf(c);
    if (!d) return;
    DataOf(c.block).RemoveDataset(d->Name);
    // var(0) needs no test, since datasetOf finds a dataset only through a variable. Clearing it
    // keeps the script from holding the handle of a freed dataset.
    c.var(0)->setValue(Value());
}

// Words separated by blanks or commas; a double-quoted word keeps its blanks.
std::vector<std::string> commaWords(std::string_view item) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < item.size()) {
        while (i < item.size() && (item[i] == ' ' || item[i] == ',' || item[i] == '\t')) ++i;
        if (i >= item.size()) break;
        std::string w;
        if (item[i] == '"') {
            ++i;
            while (i < item.size()) {
                if (item[i] == '"') {
                    // A doubled quote inside quotes stands for one quote character: "Order ""A"""
                    // desc gives the words Order "A" and desc. A missing closing quote lets the
                    // word run to the end of the item.
                    if (i + 1 < item.size() && item[i + 1] == '"') {
                        w += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                w += item[i++];
            }
        } else {
            while (i < item.size() && item[i] != ' ' && item[i] != ',' && item[i] != '\t') w += item[i++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

std::vector<std::string> splitItems(const std::string& text, std::string_view separators) {
    std::vector<std::string> items;
    std::size_t from = 0;
    // The test is <= so that the piece after the last separator counts too: "a,,b" gives a, an
    // empty item and b, and an empty text gives one empty item. At the end, at equals the size, so
    // from passes it and the loop stops.
    while (from <= text.size()) {
        const std::size_t at = std::min(text.find_first_of(separators, from), text.size());
        items.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return items;
}

int requireField(const MemTable& table, const std::string& name) {
    const int i = table.fieldIndex(name);
    if (i < 0) throw BlockError(BlockError::Kind::Argument, "Field '" + name + "' not found");
    return i;
}

void uvac_ds_Sort(CallContext& c) {
    BlockDataset& d = requireDataset(c, "uvac_ds_Sort");
    c.result = Value();
    if (c.arg(1).isNull()) return;
    std::vector<SortKey> keys;
    for (const std::string& item : splitItems(toText(c.arg(1)), ",;")) {
        // The first word is the field, the second the direction, and further words are ignored.
        // "NAME DESC; 2" sorts by NAME descending, then by the field at index 2 ascending.
        const std::vector<std::string> words = commaWords(numtext::trimmed(item));
        if (words.empty()) continue;
        const std::string name(numtext::trimmed(words[0]));
        SortKey key;
        const auto index = numtext::parseInteger(name);
        // Only plain digits count as an index; "+2" or "-1" is looked up as a name. The comma
        // expression calls field() first, so the table can reject a bad index, and then yields the
        // index itself.
        key.field = index && *index >= 0 && name.find_first_not_of("0123456789") == std::string::npos
                        ? (d.Table.field(static_cast<int>(*index)), static_cast<int>(*index))
                        : requireField(d.Table, name);
        const std::string order = words.size() > 1 ? utf8::toUpper(words[1]) : std::string();
        if (order == "DESC" || order == "DESCENDING")
            key.descending = true;
        else if (!order.empty() && order != "ASC" && order != "ASCENDING")
            throw BlockError(BlockError::Kind::Argument, "Unknown sort order: " + order + ".");
        keys.push_back(key);
    }
    // Sorting starts only after the whole list has been read, so an unknown field or order raises
    // with the rows still in their old order. A list without any key changes nothing.
    if (!keys.empty()) d.Table.sort(keys, false);
}

void uvac_ds_Locate(CallContext& c) {
    BlockDataset& d = requireDataset(c, "uvac_ds_Locate");
    c.result = Value::boolean(false);
    if (c.arg(1).isNull()) return;
    LocateOptions options;
    if (!c.arg(3).isNull()) {
        const std::int64_t bits = toInt64(c.arg(3));
        if (bits & 1)
            options.caseInsensitive = true;
        else if (bits & 2)
            options.partialKey = true;
    }
    std::vector<int> fields;
    for (const std::string& item : splitItems(toText(c.arg(1)), ";,")) {
        // The item is trimmed but not split into words as in Sort, so a field name containing
        // blanks needs no quotes. Empty items are skipped.
        const std::string name(numtext::trimmed(item));
        if (!name.empty()) fields.push_back(requireField(d.Table, name));
    }
    std::vector<Value> keys;
    if (const VarValue* v = c.var(2)) {
        // Elements beyond the number of fields are ignored.
        const std::size_t n = std::min(fields.size(), v->elementLength());
        for (std::size_t i = 0; i < n; ++i) keys.push_back(v->getElementAt(static_cast<std::int64_t>(i)));
    } else if (c.arg(2).type() == ValueType::Array) {
        const auto& items = c.arg(2).asArray().items;
        // The min keeps the end iterator inside the array when it holds fewer items than there are
        // fields.
        keys.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(fields.size(), items.size())));
    } else {
        keys.push_back(c.arg(2));
    }
    // Fields and keys are paired by position, so both lists must be equally long: three fields
    // with two keys search by the first two fields only.
    fields.resize(std::min(fields.size(), keys.size()));
    c.result = Value::boolean(d.Table.locate(fields, keys, options));
}

// Any number but 0 to 7 names the spreadsheet format; the result is 0.
void uvac_ds_Export(CallContext& c) {
    BlockDataset& d = requireDataset(c, "uvac_ds_Export");
    const std::string type = tarnwick::exporting::ExportTypeName(c.arg(1).isNull() ? 0 : toInt64(c.arg(1)));
    // NULL arguments are passed on as type 0 and empty texts. The result is set only after the
    // export has returned, so a 0 means that it raised no error.
    ExportDatasetToFile(d, c.arg(2).isNull() ? std::string() : toText(c.arg(2)), type,
                        c.arg(3).isNull() ? std::string() : toText(c.arg(3)));
    c.result = Value::int32(0);
}

constexpr BodyEntry kBodies[] = {
    {"uvac_ds_Append", uvac_ds_Append},       {"uvac_ds_Bof", uvac_ds_Bof},
    {"uvac_ds_Cancel", uvac_ds_Cancel},       {"uvac_ds_Close", uvac_ds_Close},
    {"uvac_ds_Delete", uvac_ds_Delete},       {"uvac_ds_Edit", uvac_ds_Edit},
    {"uvac_ds_Eof", uvac_ds_Eof},             {"uvac_ds_Export", uvac_ds_Export},
    {"uvac_ds_FieldCount", uvac_ds_FieldCount},
    {"uvac_ds_FieldName", uvac_ds_FieldName}, {"uvac_ds_FieldType", uvac_ds_FieldType},
    {"uvac_ds_FieldTypeN", uvac_ds_FieldTypeN}, {"uvac_ds_First", uvac_ds_First},
    {"uvac_ds_GetField", uvac_ds_GetField},   {"uvac_ds_Insert", uvac_ds_Insert},
    {"uvac_ds_Last", uvac_ds_Last},           {"uvac_ds_Locate", uvac_ds_Locate},
    {"uvac_ds_Next", uvac_ds_Next},           {"uvac_ds_Post", uvac_ds_Post},
    {"uvac_ds_Prior", uvac_ds_Prior},         {"uvac_ds_SetField", uvac_ds_SetField},
    {"uvac_ds_Sort", uvac_ds_Sort},
};

}  // namespace

// A view of the static table above, valid for as long as the library is loaded.
std::span<const BodyEntry> datasetBodies() { return kBodies; }

}  // namespace tarnwick::block::data
