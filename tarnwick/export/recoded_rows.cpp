/*
 * Wraps a row source and converts its texts to UTF-8, names and labels once at construction and
 * values as each row passes through next(). Character set failures become ExportError, so callers
 * handle one kind of error.
 */
#include "tarnwick/export/recoded_rows.h"
#include "tarnwick/export/export_error.h"

namespace tarnwick::exporting {

namespace {

ConnectionCharset ConnectionOf(const std::string& firebirdCharset) {
    try {
        return ConnectionCharset(firebirdCharset);
    } catch (const CharsetError& e) {
        throw ExportError(e.what());
    }
}

}  // namespace

bool RecodedRows::Needed(const std::string& firebirdCharset, const std::vector<ExportField>& fields) {
    const ConnectionCharset c = ConnectionOf(firebirdCharset);
    // A connection set decides alone. Without one, a single column in a set other than UTF-8,
    // UNICODE_FSS, NONE or OCTETS is enough.
    if (c.HasSet()) return !c.IsUtf8();
    for (const ExportField& f : fields)
        if (c.SetOf(f.charset) != kCharsetUtf8 && c.SetOf(f.charset) != kCharsetUnicodeFss &&
            c.SetOf(f.charset) != kCharsetNone && c.SetOf(f.charset) != kCharsetOctets)
            return true;
    return false;
}

RecodedRows::RecodedRows(RowSource& inner, const std::string& firebirdCharset)
    : inner_(inner), connection_(ConnectionOf(firebirdCharset)) {
    fields_ = inner.fields();
    // Names and labels are the connection's own texts (system tables over one without a set).
    for (ExportField& f : fields_) {
        // The name is converted before the label, so an error about the label shows the name in
        // UTF-8.
        f.name = toUtf8(f.name, f, -1);
        f.displayLabel = toUtf8(f.displayLabel, f, -1);
    }
}

std::string RecodedRows::toUtf8(const std::string& text, const ExportField& field, int charset) const {
    try {
        return connection_.ToUtf8(text, charset);
    } catch (const CharsetError& e) {
        throw ExportError("Field " + field.name + ", row " + std::to_string(inner_.recNo()) + ": " + e.what());
    }
}

bool RecodedRows::next(std::vector<ExportValue>& row) {
    if (!inner_.next(row)) return false;
    for (std::size_t i = 0; i < row.size() && i < fields_.size(); ++i) {
        const FieldKind k = fields_[i].kind;
        // Nulls, numbers and the bytes of binary blobs pass unchanged; only text in String and
        // Memo fields is converted, using the column's own set.
        if (row[i].kind == ExportValue::Kind::Text && (k == FieldKind::String || k == FieldKind::Memo))
            row[i].text = toUtf8(row[i].text, fields_[i], fields_[i].charset);
    }
    return true;
}

}  // namespace tarnwick::exporting
