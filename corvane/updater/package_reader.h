#pragma once
// Reading an update package: an XML document whose root "p" holds blocks
// ("s" suppliers, "i" insert, "d" delete, "u" update catalogue rows), whose
// "r" children are rows, whose fields are the row's attributes and child
// elements in document order. Texts come out as UTF-8: a document declared in
// an 8-bit encoding (windows-1251, koi8-r ...) is converted with iconv first.
#include "corvane/updater/code_page.h"

#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
}

namespace corvane::updater {

struct PackageField {
    std::string name;
    std::string text;
};

struct PackageRow {
    std::vector<PackageField> fields;
    const PackageField* find(std::string_view name) const;  // name compared without case
};

struct PackageBlock {
    std::string name;
    std::vector<PackageRow> rows;
};

struct Package {
    std::string rootName;  // the caller rejects any root but "p"
    std::vector<PackageBlock> blocks;
};

// Raises updater::Error for malformed XML or an encoding iconv does not know.
Package readPackage(std::string_view bytes);
Package readPackageFile(const std::string& path);
// The bytes of a file; raises updater::Error when it cannot be opened.
std::string fileBytes(const std::string& path);

// True when the package's root "p" holds an update ("u") or delete ("d") block with
// a row; reads only the element names, so an 8-bit text needs no conversion. A
// document that does not parse answers false (its load refuses it).
bool packageChangesRows(std::string_view bytes);
bool packageFileChangesRows(const std::string& path);

// Parses an XML text of the service into doc, its texts as UTF-8 (an 8-bit
// declared encoding converted with iconv; a text that declares none, by a
// byte-order mark or its declaration, is read as UTF-8 when it is valid UTF-8,
// else in the service's code page). False for malformed XML, with the reason
// in error; raises updater::Error for an encoding iconv does not know.
bool parseServiceXml(pugi::xml_document& doc, std::string_view bytes, std::string* error = nullptr);

// The encoding named by the XML declaration at the start of bytes ("" when none).
std::string declaredEncoding(std::string_view bytes);

}  // namespace corvane::updater
