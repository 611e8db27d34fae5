#pragma once
// A whole dataset (every field, every row) as an XML datapacket: the declaration, a datapacket
// element stamped with the time of writing, the field definitions, and one row element per
// record with each field as a value attribute or as Base64 in a CDATA section (lines of 76
// characters). Every attribute value is escaped. UTF-8, or with `encoding` converted by iconv.
#include "tarnwick/export/row_source.h"

#include <cstdint>
#include <string>

namespace tarnwick::exporting {

enum XmlOptions : unsigned { xmloStringFieldsAsText = 1, xmloMemoFieldsAsText = 2, xmloDateTimeFieldsAsText = 4 };

class XmlDatapacket {
public:
    std::string encoding;
    unsigned options = 0;
    std::int64_t recordsSaved() const noexcept { return recordsSaved_; }

    // Raises "Dataset not assigned" without a source; errors while writing reach the caller and
    // leave no file.
    void saveToFile(RowSource* source, const std::string& fileName);

    // "&", "<", ">", the double quote, tab, line feed and carriage return as references.
    static std::string escape(std::string_view s);
    // MIME Base64 in lines of 76 characters separated by CR LF.
    static std::string base64Lines(std::string_view bytes);
    static void appendBase64Lines(std::string& out, std::string_view bytes);

private:
    std::int64_t recordsSaved_ = 0;
};

}  // namespace tarnwick::exporting
