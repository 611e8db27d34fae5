#pragma once
// Texts as a connection sends and takes them (its lc_ctype): their length in characters and the cut
// to a number of characters. Single-byte character sets and NONE count bytes, UTF8 and UNICODE_FSS
// code points, the other multi-byte sets (SJIS_0208, GBK ...) their characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace fbapi {
class Transaction;
}

namespace tarnwick {

class ConnectionText {
public:
    ConnectionText() = default;   // UTF-8
    ConnectionText(const std::string& firebirdCharset, int bytesPerChar);
    // The character set of the transaction's connection, as the server has it.
    static ConnectionText Of(fbapi::Transaction& tr);

    std::size_t Length(std::string_view text) const;
    // The first count characters.
    std::string Cut(std::string_view text, std::size_t count) const;

private:
    enum class Kind { Bytes, Utf8, Other };
    // Length, and the bytes of the first count characters; false when iconv cannot read the text.
    bool Measure(std::string_view text, std::size_t count, std::size_t& length, std::size_t& cut) const;
    Kind kind_ = Kind::Utf8;
    std::string iconvName_;
};

}  // namespace tarnwick
