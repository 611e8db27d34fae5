#pragma once
// A row source whose texts come in a connection's character set (lc_ctype WIN1251, DOS866 ...),
// handed on as UTF-8, which every writer expects: field names, labels, strings and text blobs.
#include "tarnwick/export/row_source.h"

#include <memory>
#include <string>

namespace tarnwick::exporting {

class RecodedRows final : public RowSource {
public:
    // Raises ExportError when iconv does not know the character set.
    RecodedRows(RowSource& inner, const std::string& firebirdCharset);
    ~RecodedRows() override;

    // Whether texts of a connection with this lc_ctype need recoding (not UTF-8, NONE, OCTETS, ASCII).
    static bool Needed(const std::string& firebirdCharset);

    const std::vector<ExportField>& fields() const override { return fields_; }
    bool next(std::vector<ExportValue>& row) override;
    std::int64_t recNo() const override { return inner_.recNo(); }

private:
    std::string toUtf8(const std::string& text, const std::string& field);

    RowSource& inner_;
    std::string charset_;
    void* cd_ = nullptr;  // iconv_t
    std::vector<ExportField> fields_;
    std::string buffer_;
};

}  // namespace tarnwick::exporting
