#include "corvane/updater/package_reader.h"

#include "corvane/updater/updater_error.h"

#include <iconv.h>
#include <pugixml.hpp>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace corvane::updater {

namespace {

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isUnicodeName(const std::string& enc) {
    const std::string e = lowerAscii(enc);
    return e.empty() || e == "utf-8" || e == "utf8" || e.rfind("utf-16", 0) == 0 || e.rfind("utf-32", 0) == 0 ||
           e == "ucs-2" || e == "ucs-4";
}

bool hasBom(std::string_view b) {
    return (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") ||
           (b.size() >= 2 && (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF"));
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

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
    auto i = decl.find_first_of("\"'", pos);
    if (i == std::string_view::npos) return {};
    const auto close = decl.find(decl[i], i + 1);
    if (close == std::string_view::npos) return {};
    return std::string(decl.substr(i + 1, close - i - 1));
}

std::string convertToUtf8(std::string_view bytes, const std::string& encoding) {
    Iconv cd("UTF-8", encoding.c_str());
    if (!cd.valid()) throw Error("Неизвестная кодировка пакета: " + encoding);
    std::string out;
    out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd.get(), &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                const auto used = static_cast<size_t>(dst - out.data());
                out.resize(out.size() * 2);
                dst = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            throw Error("Текст пакета не в кодировке " + encoding);
        }
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

bool parseServiceXml(pugi::xml_document& doc, std::string_view bytes, std::string* error) {
    std::string converted;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (!hasBom(bytes)) {
        const std::string declared = declaredEncoding(bytes);
        if (!isUnicodeName(declared)) {
            converted = convertToUtf8(bytes, declared);
            bytes = converted;
            encoding = pugi::encoding_utf8;
        } else if (lowerAscii(declared).rfind("utf-16", 0) != 0 && lowerAscii(declared).rfind("utf-32", 0) != 0) {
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
    if (package.rootName != "p") return package;
    for (const pugi::xml_node blockNode : root.children()) {
        if (blockNode.type() != pugi::node_element) continue;
        PackageBlock block;
        block.name = blockNode.name();
        for (const pugi::xml_node rowNode : blockNode.children("r")) {
            PackageRow row;
            for (const pugi::xml_attribute a : rowNode.attributes()) row.fields.push_back({a.name(), a.value()});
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
    if (!hasBom(bytes) && !isUnicodeName(declaredEncoding(bytes))) encoding = pugi::encoding_latin1;
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_minimal, encoding)) return false;
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "p") return false;
    for (const pugi::xml_node block : root.children()) {
        const std::string_view name = block.name();
        if ((name == "u" || name == "d") && block.child("r")) return true;
    }
    return false;
}

bool packageFileChangesRows(const std::string& path) {
    try {
        return packageChangesRows(fileBytes(path));
    } catch (const Error&) {
        return false;
    }
}

}  // namespace corvane::updater
