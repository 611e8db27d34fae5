/*
 * Converts text from one character set to another: the constructor decides once whether conversion
 * is needed, and Recode then copies the bytes or converts them.
 */
#include "tarnwick/extract/text_recoder.h"

#include "tarnwick/engine/charset_names.h"
#include "tarnwick/engine/connection_charset.h"
#include "tarnwick/extract/compare_error.h"

#include "fbapi/statement.h"

namespace tarnwick::extract {

// Two sets that share one iconv name also count as equal.
TextRecoder::TextRecoder(int fromCharset, int toCharset)
    : from_(fromCharset),
      to_(toCharset),
      active_(fromCharset != toCharset && fromCharset != kCharsetNone && toCharset != kCharsetNone &&
              fromCharset != kCharsetOctets && toCharset != kCharsetOctets &&
              IconvCharsetName(fbapi::charsetName(fromCharset)) != IconvCharsetName(fbapi::charsetName(toCharset))) {}

std::string TextRecoder::Recode(std::string_view text) const {
    if (!active_) return std::string(text);
    try {
        return RecodeCharset(text, from_, to_);
    } catch (const CharsetError& e) {
        // Callers need to handle only CompareError, with the original message kept.
        throw CompareError(e.what());
    }
}

}  // namespace tarnwick::extract
