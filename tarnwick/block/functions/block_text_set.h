#pragma once
// The set a block's texts are in, for the functions that read them as characters (case, length,
// cutting, searching, codes). Over a connection with an 8-bit set (a CP1251 script over WIN1251)
// a block's literals and the values it fetches are bytes of that set; elsewhere UTF-8.
#include <functional>
#include <string>
#include <string_view>

namespace tarnwick::block {

class TUVABlock;

// How the run time learns the Firebird set of a block's texts: the block data registers it when it
// registers itself (without it, and for a block without data, texts are UTF-8).
using BlockTextSetResolver = int (*)(TUVABlock* block);
void RegisterBlockTextSetResolver(BlockTextSetResolver resolver);

class BlockTextSet {
public:
    explicit BlockTextSet(TUVABlock* block);

    bool IsUtf8() const noexcept { return utf8_; }
    // A text of the block in UTF-8; one that is no text of the set passes as it stands.
    std::string ToUtf8(std::string_view text) const;
    // A UTF-8 text in the block's set; false when the set lacks one of its characters.
    bool FromUtf8(std::string_view utf8, std::string& out) const;
    // The block's text changed as f changes its UTF-8 form character by character (f keeps the
    // number of characters): a character the set lacks after the change stays as it was.
    std::string Mapped(std::string_view text, const std::function<std::string(std::string_view)>& f) const;

private:
    int set_;
    bool utf8_;
};

}  // namespace tarnwick::block
