/*
 * Turns the bytes of an XML document into a Package of plain strings. A file goes through
 * fileBytes, then parseServiceXml settles the encoding and parses, and readPackage copies blocks,
 * rows and fields out of the tree, so nothing in the result points into the document.
 * packageChangesRows takes a shorter way and looks at element names only.
 */
#include "corvane/updater/package_reader.h"

#include "corvane/updater/code_page.h"
#include "corvane/updater/updater_error.h"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>

namespace corvane::updater {

namespace {

bool hasBom(std::string_view b) {
    return (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") ||
           (b.size() >= 2 && (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF"));
}

}  // namespace

// Gives the first match, so in a row from readPackage an attribute wins over a child element of
// the same name. The pointer is good while the row's fields are unchanged.
const PackageField* PackageRow::find(std::string_view name) const {
    for (const auto& f : fields)
        if (lowerAscii(f.name) == lowerAscii(name)) return &f;
    return nullptr;
}

std::string declaredEncoding(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") return {};
    const auto end = bytes.find("?>");
    const std::string_view decl = bytes.substr(0, end);
    const auto pos = decl.find("encoding");
    if (pos == std::string_view::npos) return {};
    // Starting at the word encoding skips the quotes of the version; the value ends at the same
    // kind of quote that opened it.
    auto i = decl.find_first_of("\"'", pos);
    if (i == std::string_view::npos) return {};
    const auto close = decl.find(decl[i], i + 1);
    if (close == std::string_view::npos) return {};
    return std::string(decl.substr(i + 1, close - i - 1));
}

// A byte-order mark outranks the declaration: with one, pugixml detects the encoding.
bool parseServiceXml(pugi::xml_document& doc, std::string_view bytes, std::string* error) {
    std::string converted;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (!hasBom(bytes)) {
        std::string declared = declaredEncoding(bytes);
        if (declared.empty()) declared = undeclaredEncoding(bytes);
        if (!isUnicodeEncodingName(declared)) {
            converted = convertToUtf8(bytes, declared);
            bytes = converted;
            // The converted text still carries its old declaration, so pugixml is told UTF-8
            // outright.
            encoding = pugi::encoding_utf8;
        } else if (lowerAscii(declared).rfind("utf-16", 0) != 0 && lowerAscii(declared).rfind("utf-32", 0) != 0) {
            // UTF-16 and UTF-32 names keep encoding_auto, which lets pugixml find the byte order.
            encoding = pugi::encoding_utf8;
        }
    }
    const auto parsed = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, encoding);
    if (!parsed && error) *error = std::string(parsed.description()) + " (" + std::to_string(parsed.offset) + ")";
    return static_cast<bool>(parsed);
}

Package readPackage(std::string_view bytes) {
    pugi::xml_document doc;
    std::string error;
    if (!parseServiceXml(doc, bytes, &error)) throw Error("Ошибка разбора пакета: " + error);
    Package package;
    const pugi::xml_node root = doc.document_element();
    package.rootName = root.name();
    // Another root gives a package without blocks; loadPackage rejects it by its rootName.
    if (package.rootName != "p") return package;
    for (const pugi::xml_node blockNode : root.children()) {
        if (blockNode.type() != pugi::node_element) continue;
        PackageBlock block;
        block.name = blockNode.name();
        for (const pugi::xml_node rowNode : blockNode.children("r")) {
            PackageRow row;
            for (const pugi::xml_attribute a : rowNode.attributes()) row.fields.push_back({a.name(), a.value()});
            // text().get() gives an empty string for an element without text, so the field is
            // still listed.
            for (const pugi::xml_node f : rowNode.children())
                if (f.type() == pugi::node_element) row.fields.push_back({f.name(), f.text().get()});
            block.rows.push_back(std::move(row));
        }
        package.blocks.push_back(std::move(block));
    }
    return package;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("Не найден файл " + path);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

Package readPackageFile(const std::string& path) { return readPackage(fileBytes(path)); }

bool packageChangesRows(std::string_view bytes) {
    pugi::xml_encoding encoding = pugi::encoding_auto;
    // The names are ASCII: an 8-bit text is read byte for byte.
    if (!hasBom(bytes) && !isUnicodeEncodingName(declaredEncoding(bytes))) encoding = pugi::encoding_latin1;
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_minimal, encoding)) return false;
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "p") return false;
    for (const pugi::xml_node block : root.children()) {
        const std::string_view name = block.name();
        // A block of the right name without an r child does not count.
        if ((name == "u" || name == "d") && block.child("r")) return true;
    }
    return false;
}

bool packageFileChangesRows(const std::string& path) {
    try {
        return packageChangesRows(fileBytes(path));
    } catch (const Error&) {
        // A file that cannot be opened answers false as well.
        return false;
    }
}

}  // namespace corvane::updater
