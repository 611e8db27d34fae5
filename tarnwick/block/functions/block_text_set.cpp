/*
 * Converts texts between a block's character set and UTF-8, so that functions can work on whole
 * characters. The set is looked up once, when the object is constructed, through a resolver held
 * in a shared atomic; one registered later affects only objects made after it. For UTF-8 and
 * UNICODE_FSS nothing is recoded.
 */
#include "tarnwick/block/functions/block_text_set.h"

#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/connection_charset.h"

#include <atomic>

namespace tarnwick::block {

namespace {
std::atomic<BlockTextSetResolver> resolver{nullptr};

int SetOf(TUVABlock* block) {
    const BlockTextSetResolver r = resolver.load();
    return r && block ? r(block) : kCharsetUtf8;
}
}  // namespace

void RegisterBlockTextSetResolver(BlockTextSetResolver r) { resolver.store(r); }

// set_ is declared before utf8_ and so is initialized first; utf8_ reads it.
BlockTextSet::BlockTextSet(TUVABlock* block)
    : set_(SetOf(block)), utf8_(set_ == kCharsetUtf8 || set_ == kCharsetUnicodeFss) {}

std::string BlockTextSet::ToUtf8(std::string_view text) const {
    if (utf8_) return std::string(text);
    try {
        return RecodeCharset(text, set_, kCharsetUtf8);
    } catch (const CharsetError&) {
        return std::string(text);
    }
}

bool BlockTextSet::FromUtf8(std::string_view utf8, std::string& out) const {
    if (utf8_) {
        out = std::string(utf8);
        return true;
    }
    try {
        out = RecodeCharset(utf8, kCharsetUtf8, set_);
        return true;
    } catch (const CharsetError&) {
        return false;
    }
}

std::string BlockTextSet::Mapped(std::string_view text, const std::function<std::string(std::string_view)>& f) const {
    if (utf8_) return f(text);
    const std::string before = ToUtf8(text);
    std::string out;
    if (FromUtf8(f(before), out)) return out;
    out.clear();
    // The changed text did not fit the set as a whole, so each character is changed and converted
    // alone, and one that fails falls back to its unchanged form.
    for (std::size_t pos = 0; pos < before.size();) {
        const std::size_t start = pos;
        utf8::decode(before, pos);
        const std::string_view c = std::string_view(before).substr(start, pos - start);
        std::string piece;
        if (FromUtf8(f(c), piece) || FromUtf8(c, piece)) {
            out += piece;
        } else {
            out.append(c);  // no text of the set to begin with
        }
    }
    return out;
}

}  // namespace tarnwick::block
