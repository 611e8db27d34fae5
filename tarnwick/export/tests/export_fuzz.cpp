// Exports rows whose texts and options come from the fuzzer: any bytes (invalid UTF-8 too), any
// option text, each of the eight formats. An ExportError is a fine outcome; a crash is not.
#include "tarnwick/export/export_error.h"
#include "tarnwick/export/export_file.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace ex = tarnwick::exporting;

namespace {

// Each input is split at its NUL bytes after the first byte has picked the format: the first piece
// becomes the option text and the later ones are taken in pairs, one row to a pair. A row's two
// texts come straight from its pair, while its number, real and date come from a hash of both, so
// equal pairs give equal values within a run. The folder is made once per process, on the first
// input that reaches the export, and later inputs reuse it and the same output name.
std::string Folder() {
    static const std::string folder = [] {
        std::string t = (std::filesystem::temp_directory_path() / "tw_export_fuzz_XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return t;
    }();
    return folder;
}

ex::ExportField Field(const char* name, ex::FieldKind kind, int size = 0, int scale = 0) {
    ex::ExportField f;
    f.name = name;
    f.kind = kind;
    f.size = size;
    f.scale = scale;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One byte chooses the format and at least one more must be left for the option text.
    if (size < 2) return 0;
    const std::string type = ex::ExportTypeName(data[0] % 8);
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto end = rest.find('\0', start);
        parts.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::vector<ex::ExportField> fields{Field("S", ex::FieldKind::String, 20), Field("M", ex::FieldKind::Memo),
                                        Field("N", ex::FieldKind::Bcd, 0, 2), Field("D", ex::FieldKind::Float),
                                        Field("T", ex::FieldKind::DateTime)};
    std::vector<std::vector<ex::ExportValue>> rows;
    // Pieces 1 and 2 make the first row, 3 and 4 the second, up to 40 rows. A last piece without a
    // partner gets an empty one, which becomes a null memo.
    for (std::size_t i = 1; i < parts.size() && rows.size() < 40; i += 2) {
        const std::string& a = parts[i];
        const std::string b = i + 1 < parts.size() ? parts[i + 1] : std::string();
        const std::int64_t n = static_cast<std::int64_t>(std::hash<std::string>{}(a + b));
        rows.push_back({ex::ExportValue::ofText(a), b.empty() ? ex::ExportValue::null() : ex::ExportValue::ofText(b),
                        ex::ExportValue::ofExact(n, 2), ex::ExportValue::ofReal(static_cast<double>(n) / 3),
                        ex::ExportValue::ofDateTime({1900 + static_cast<int>(n & 1023), 1 + static_cast<int>((n >> 10) % 12),
                                                     1 + static_cast<int>((n >> 14) % 28)},
                                                    {static_cast<int>((n >> 20) % 24), 0, 0, 0})});
    }
    ex::VectorRowSource source(fields, rows);
    try {
        ex::ExportDatasetToFile(source, Folder() + "/out", type, parts[0]);
    } catch (const ex::ExportError&) {
    }
    return 0;
}
