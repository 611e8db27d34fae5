#pragma once
// A row source whose texts come from a connection (lc_ctype WIN1251, DOS866 ..., or none, where
// each column's own set decides), handed on as UTF-8, which every writer expects: field names,
// labels, strings and text blobs.
#include "tarnwick/export/row_source.h"
#include "tarnwick/engine/connection_charset.h"

#include <string>

namespace tarnwick::exporting {

class RecodedRows final : public RowSource {
public:
    // Raises ExportError when the character set is unknown.
    RecodedRows(RowSource& inner, const std::string& firebirdCharset);

    // Whether texts of a connection with this lc_ctype and these fields need recoding.
    static bool Needed(const std::string& firebirdCharset, const std::vector<ExportField>& fields);

    const std::vector<ExportField>& fields() const override { return fields_; }
    bool next(std::vector<ExportValue>& row) override;
    std::int64_t recNo() const override { return inner_.recNo(); }

private:
    std::string toUtf8(const std::string& text, const ExportField& field, int charset) const;

    RowSource& inner_;
    ConnectionCharset connection_;
    std::vector<ExportField> fields_;
};

}  // namespace tarnwick::exporting
