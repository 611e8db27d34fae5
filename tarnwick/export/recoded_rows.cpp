#include "tarnwick/export/recoded_rows.h"
#include "tarnwick/export/export_error.h"
#include "tarnwick/engine/charset_names.h"

#include "tarnwick/engine/text_routines.h"

#include <iconv.h>

namespace tarnwick::exporting {

bool RecodedRows::Needed(const std::string& firebirdCharset) {
    const std::string n = UpperCase(Trim(firebirdCharset));
    return !(n.empty() || n == "NONE" || n == "OCTETS" || n == "ASCII" || n == "UTF8" || n == "UNICODE_FSS" ||
             n == "UTF-8");
}

RecodedRows::RecodedRows(RowSource& inner, const std::string& firebirdCharset)
    : inner_(inner), charset_(UpperCase(Trim(firebirdCharset))) {
    iconv_t cd = ::iconv_open("UTF-8", IconvCharsetName(charset_).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) throw ExportError("Unknown encoding: " + charset_);
    cd_ = cd;
    fields_ = inner.fields();
    for (ExportField& f : fields_) {
        f.name = toUtf8(f.name, f.name);
        f.displayLabel = toUtf8(f.displayLabel, f.name);
    }
}

RecodedRows::~RecodedRows() { ::iconv_close(static_cast<iconv_t>(cd_)); }

std::string RecodedRows::toUtf8(const std::string& text, const std::string& field) {
    bool ascii = true;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) return text;
    auto cd = static_cast<iconv_t>(cd_);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    char* op = out.data();
    std::size_t inLeft = text.size(), outLeft = out.size();
    if (::iconv(cd, &in, &inLeft, &op, &outLeft) == static_cast<std::size_t>(-1) ||
        ::iconv(cd, nullptr, nullptr, &op, &outLeft) == static_cast<std::size_t>(-1))
        throw ExportError("Field " + field + ", row " + std::to_string(inner_.recNo()) + ": the text is no " + charset_ +
                          " text");
    out.resize(out.size() - outLeft);
    return out;
}

bool RecodedRows::next(std::vector<ExportValue>& row) {
    if (!inner_.next(row)) return false;
    for (std::size_t i = 0; i < row.size() && i < fields_.size(); ++i) {
        const FieldKind k = fields_[i].kind;
        if (row[i].kind == ExportValue::Kind::Text && (k == FieldKind::String || k == FieldKind::Memo))
            row[i].text = toUtf8(row[i].text, fields_[i].name);
    }
    return true;
}

}  // namespace tarnwick::exporting
