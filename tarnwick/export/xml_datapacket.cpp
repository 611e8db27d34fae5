/*
 * Streams a row source into an XML datapacket. Rows are rendered one by one into a scratch body
 * while being counted; only then is the header, which carries that count, written to the real
 * output, followed by the body and the closing tags. A value becomes either an escaped attribute
 * or Base64 lines inside CDATA, depending on its kind, the options and its bytes. With an encoding
 * set, names and all values but blobs, numbers and booleans pass through one converter. The commit
 * comes last, after every other write.
 */
#include "tarnwick/export/xml_datapacket.h"
#include "tarnwick/export/code_page.h"
#include "tarnwick/export/export_base.h"
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/output_file.h"

#include <openssl/evp.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <memory>

namespace tarnwick::exporting {

using namespace std::string_view_literals;

namespace {

const char* DataTypeName(FieldKind k) {
    switch (k) {
        case FieldKind::String: return "string";
        case FieldKind::SmallInt: return "smallint";
        case FieldKind::Integer: return "integer";
        case FieldKind::LargeInt: return "largeint";
        case FieldKind::Float: return "float";
        case FieldKind::Bcd: return "bcd";
        case FieldKind::Date: return "date";
        case FieldKind::Time: return "time";
        case FieldKind::DateTime: return "datetime";
        case FieldKind::Boolean: return "boolean";
        case FieldKind::Memo: return "memo";
        case FieldKind::Blob: return "blob";
    }
    return "unknown";
}

std::string Attr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + XmlDatapacket::escape(value) + "\"";
}

// XML 1.0 forbids control characters below 32 other than tab, line feed and carriage return, even
// as references, so escaping cannot rescue them. A value that fails this test goes out as Base64
// instead. Bytes from 128 up pass, since the cast keeps them from looking negative.
bool PlainControlFree(std::string_view s) {
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

}  // namespace

std::string XmlDatapacket::escape(std::string_view s) { return EscapeMarkup(s, true); }

std::string XmlDatapacket::base64Lines(std::string_view bytes) {
    std::string out;
    appendBase64Lines(out, bytes);
    return out;
}

void XmlDatapacket::appendBase64Lines(std::string& out, std::string_view bytes) {
    // 57 input bytes give 76 Base64 characters, and EVP_EncodeBlock adds a terminating zero, so 77
    // of the 80 bytes are used at most. A longer input step would need a larger buffer.
    unsigned char line[80];
    for (std::size_t i = 0; i < bytes.size(); i += 57) {
        const std::size_t n = std::min<std::size_t>(57, bytes.size() - i);
        const int len = EVP_EncodeBlock(line, reinterpret_cast<const unsigned char*>(bytes.data() + i), static_cast<int>(n));
        // The break goes before each line but the first, so the result has no trailing one. 58
        // bytes give 76 characters, CR LF and a last line of 4; an empty input appends nothing.
        // Because 57 is a multiple of 3, padding can occur only on the last line.
        if (i) out += "\r\n"sv;
        out.append(reinterpret_cast<const char*>(line), static_cast<std::size_t>(len));
    }
}

void XmlDatapacket::saveToFile(RowSource* source, const std::string& fileName) {
    // Both checks and the creation of the converter come before the output is opened, so a bad
    // argument fails without touching a file.
    if (!source) throw ExportError("Dataset not assigned");
    if (fileName.empty()) throw ExportError("Invalid file name!");
    std::unique_ptr<CodePage> cp;
    if (!encoding.empty()) cp = std::make_unique<CodePage>(encoding);
    // Field and row are passed along for the converter's use; names and labels belong to no record
    // and pass row 0.
    const auto enc = [&](const std::string& utf8, const std::string& field, std::int64_t row) {
        return cp ? cp->convertValue(utf8, field, row) : utf8;
    };
    const auto& fields = source->fields();
    OutputFile out(fileName);
    // The record count stands in front of the rows but is known only after the last one, so the
    // rows wait here.
    ScratchFile body(fileName);
    // Reset for each save. After a failure it holds the rows completed before it, not zero.
    recordsSaved_ = 0;
    std::vector<ExportValue> row;
    std::vector<std::string> names;
    for (const ExportField& f : fields) names.push_back(escape(enc(f.name, f.name, 0)));
    // Names are converted and escaped once instead of per row. The tag is left open because each
    // branch below adds its own attributes and ending.
    std::vector<std::string> heads;  // "<field name=\"N\""
    for (const std::string& n : names) heads.push_back("<field name=\"" + n + "\"");
    std::string plain, converted;
    while (source->next(row)) {
        const std::int64_t recNo = source->recNo();
        // Written in place at the end of the body's buffer.
        std::string& t = body.pending();
        t += "<row>\r\n"sv;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const ExportField& f = fields[i];
            const ExportValue& v = row[i];
            t += heads[i];
            // Null is told apart from empty by size -1; an empty value that is not written as an
            // attribute gets size 0 and no CDATA section.
            if (v.isNull()) {
                t += " size=\"-1\"/>\r\n"sv;
            } else if (f.isNumber() || f.kind == FieldKind::Boolean) {
                t += " value=\""sv;
                // A number's or a boolean's text holds nothing to escape; a text in such a field may.
                if (v.kind == ExportValue::Kind::Text) AppendEscapedMarkup(t, v.text, true);
                else AppendPlainText(t, f, v);
                t += "\"/>\r\n"sv;
            } else {
                // The value's bytes: a blob's or a text's own, else its plain text; converted with an encoding.
                std::string_view text;
                // Blob bytes are never converted. The view points into the row, `plain` or
                // `converted`, which stay unchanged until this field has been written; reusing
                // either buffer earlier would corrupt it.
                if (f.kind == FieldKind::Blob || (v.kind == ExportValue::Kind::Text && !cp)) text = v.text;
                else {
                    if (v.kind != ExportValue::Kind::Text) {
                        plain.clear();
                        AppendPlainText(plain, f, v);
                    }
                    const std::string& utf8 = v.kind == ExportValue::Kind::Text ? v.text : plain;
                    if (cp) {
                        cp->convertValue(utf8, f.name, recNo, converted);
                        text = converted;
                    } else {
                        text = utf8;
                    }
                }
                // Without an encoding the options have no effect and these fields are all written
                // as Base64. Blobs stay Base64 in either case.
                const bool asText = !cp ? false
                                    : f.kind == FieldKind::String ? (options & xmloStringFieldsAsText) != 0
                                    : f.kind == FieldKind::Memo   ? (options & xmloMemoFieldsAsText) != 0
                                    : f.isDateTime()              ? (options & xmloDateTimeFieldsAsText) != 0
                                                                  : false;
                if (asText && PlainControlFree(text)) {
                    t += " value=\"";
                    AppendEscapedMarkup(t, text, true);
                    t += "\"/>\r\n"sv;
                } else {
                    t += " size=\""sv;
                    char digits[24];
                    // The size counts the bytes after conversion and before Base64: 58 bytes are
                    // announced as 58, not as the 80 characters they encode to. A 64-bit size has
                    // at most 20 digits, so the buffer suffices.
                    t.append(digits, std::to_chars(digits, digits + sizeof digits, text.size()).ptr);
                    t += "\">\r\n"sv;
                    if (!text.empty()) {
                        t += "<![CDATA[\r\n"sv;
                        appendBase64Lines(t, text);
                        t += "\r\n]]>\r\n"sv;
                    }
                    t += "</field>\r\n"sv;
                }
            }
        }
        t += "</row>\r\n"sv;
        body.written();
        ++recordsSaved_;
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t tt = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    ::localtime_r(&tt, &tm);
    // Taken from the same instant as the calendar fields, so that seconds and milliseconds agree.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::string t = "<?xml version=\"1.0\"\r\n";
    if (!encoding.empty()) t += " encoding=\"" + escape(encoding) + "\"\r\n";
    t += " standalone=\"yes\"?>\r\n";
    t += "<datapacket version=\"2.000\"" + Attr("destination", {}) + Attr("day", std::to_string(tm.tm_mday)) +
         Attr("month", std::to_string(tm.tm_mon + 1)) + Attr("year", std::to_string(tm.tm_year + 1900)) +
         Attr("hour", std::to_string(tm.tm_hour)) + Attr("min", std::to_string(tm.tm_min)) +
         Attr("sec", std::to_string(tm.tm_sec)) + Attr("msec", std::to_string(ms)) + ">\r\n";
    t += "<metadata fielddefs=\"yes\" indexdefs=\"no\" recorddata=\"yes\" changes=\"yes\">\r\n";
    t += "<fielddefs count=\"" + std::to_string(fields.size()) + "\">\r\n";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ExportField& f = fields[i];
        // The field size means the length for a string and the scale for a BCD field; other kinds
        // write 0.
        const int size = f.kind == FieldKind::String ? f.size : f.kind == FieldKind::Bcd ? f.scale : 0;
        t += "<fielddef name=\"" + names[i] + "\" fieldkind=\"data\"" + Attr("datatype", DataTypeName(f.kind)) +
             Attr("fieldsize", std::to_string(size)) + " displaylabel=\"" + escape(enc(f.displayName(), f.name, 0)) +
             "\" editmask=\"\"" + Attr("displaywidth", std::to_string(f.kind == FieldKind::String ? f.size : 10)) +
             Attr("fieldindex", std::to_string(i)) + Attr("required", f.required ? "true" : "false") +
             " readonly=\"false\"/>\r\n";
    }
    t += "</fielddefs>\r\n<indexdefs count=\"0\">\r\n</indexdefs>\r\n</metadata>\r\n";
    t += "<recorddata count=\"" + std::to_string(recordsSaved_) + "\">\r\n";
    out.write(t);
    out.append(body);
    out.write("</recorddata>\r\n</datapacket>\r\n");
    // An exception from any step above skips this call.
    out.commit();
}

}  // namespace tarnwick::exporting
