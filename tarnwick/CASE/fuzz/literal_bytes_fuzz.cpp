// The literals of a compiled form (BLR) and a stored source over arbitrary bytes (a catalog holds
// what any client wrote): the first line is the BLR, the rest the source. Each literal found lies
// inside the BLR, and a source without a literal beyond ASCII comes back as it was (in an
// expression of a NONE database, ASCII still).
#include "tarnwick/CASE/tools/literal_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tarnwick::model;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t line = bytes.find('\n');
    const std::string blr = line == std::string::npos ? bytes : bytes.substr(0, line);
    const std::string source = line == std::string::npos ? std::string() : bytes.substr(line + 1);
    const auto stored = BlrTextLiterals(blr);
    for (const StoredLiteral& s : stored)
        if (s.bytes.size() > blr.size() || blr.find(s.bytes) == std::string::npos) std::abort();
    const auto ascii = [](const std::string& text) {
        for (const char c : text)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    };
    for (const int set : {0, 4, 52}) {
        // A default comes back as it was; an expression in a NONE database may gain introducers
        // (`_WIN1251 x'..'`), ASCII all the same.
        const KeptLiterals plain = KeepLiteralBytes(source, stored, set, set == 52, false);
        const KeptLiterals expression = KeepLiteralBytes(source, stored, set, set == 52, true);
        if (ascii(source) && (plain.text != source || !ascii(expression.text))) std::abort();
        if (ascii(source) && set != 0 && expression.text != source) std::abort();
    }
    return 0;
}
