/*
 * Feeds an export with rows from a DataSet, pulling more from its cursor when the fetched rows run
 * out. Columns are looked up once by field name, and next() then walks forward from row 0. It
 * holds a reference to the dataset and pointers to the field definitions, so both must outlive it.
 */
#include "corvane/app/export/data_set_source.h"

#include "corvane/app/views/table_model.h"

namespace corvane {

namespace {

// Check box fields give their raw value as text, or nothing for null. Text is passed on as its
// stored bytes; other kinds use the grid's formatting.
std::string cellText(const fbapi::Value& v, const FieldDef& f) {
    if (f.checkBox) return v.isNull() ? std::string() : v.asText();
    if (v.kind() == fbapi::Value::Kind::Text) return v.bytesRef();
    return TableModel::displayText(v).toStdString();
}

}  // namespace

DataSetSource::DataSetSource(DataSet& ds, std::vector<const FieldDef*> fields) : ds_(ds), fields_(std::move(fields)) {
    for (const FieldDef* f : fields_) columns_.push_back(ds.fieldIndex(f->name));
}

std::vector<std::string> DataSetSource::titles() {
    std::vector<std::string> out;
    for (const FieldDef* f : fields_) out.push_back(f->label.empty() ? f->name : f->label);
    return out;
}

bool DataSetSource::next(std::vector<ExportCell>& cells) {
    // Fetches 2048 more rows only when row_ has caught up with the fetched ones; the end is
    // reached when none are left to fetch or the fetch brings none.
    if (row_ >= ds_.fetchedCount() && (ds_.allFetched() || ds_.fetchMore(2048) == 0)) return false;
    cells.resize(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        ExportCell& c = cells[i];
        // A field the dataset lacks still gets an empty cell, so the row stays aligned with
        // titles(). Clearing matters because the caller's vector may hold the previous row.
        if (columns_[i] < 0) {
            c = {};
            continue;
        }
        const fbapi::Value& v = ds_.value(row_, columns_[i]);
        const auto k = v.kind();
        // A check box value stays text even when it is stored as a number.
        c.number = !fields_[i]->checkBox && (k == fbapi::Value::Kind::Int || k == fbapi::Value::Kind::Double);
        c.value = c.number ? v.asDouble() : 0;
        c.text = cellText(v, *fields_[i]);
    }
    ++row_;
    return true;
}

}  // namespace corvane
