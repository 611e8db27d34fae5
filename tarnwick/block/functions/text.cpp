// Text functions: cutting, case, quoting, joining, searching and replacing. Positions and lengths
// count characters (code points).
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/constants.h"
#include "tarnwick/block/functions/text_helpers.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/utf8.h"

#include <algorithm>
#include <cstdint>

namespace tarnwick::block {

namespace {

// NULL handling is left to the converters here, unlike in uvac_Trim or uvac_Pos, which test for it
// first.
void uvac_Copy(CallContext& c) {
    const std::string s = toText(c.arg(0));
    std::int64_t index = toInt64(c.arg(1));
    const std::int64_t count = toInt64(c.arg(2));
    // A start below 1 is raised to 1 while the count stays as given, so index -3 with count 2
    // still asks for the first two characters.
    if (index < 1) index = 1;
    // This must come before the casts to size_t below, where a negative count would turn into a
    // huge length.
    if (count <= 0) {
        c.result = Value::text("");
        return;
    }
    const auto cut = [&](std::string_view t) {
        return std::string(CodePointSlice(t, static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
    };
    c.result = Value::text(cut(s));
}

// NULL stays NULL instead of becoming a text.
void uvac_Trim(CallContext& c) {
    if (c.arg(0).isNull()) {
        c.result = Value();
        return;
    }
    c.result = Value::text(std::string(trimControls(toText(c.arg(0)))));
}

void uvac_Chr(CallContext& c) { c.result = Value::text(characterOf(toInt64(c.arg(0)))); }

// NULL gives 0, the same answer codeOfFirstCharacter has for the empty text.
void uvac_Ord(CallContext& c) {
    if (c.arg(0).isNull()) {
        c.result = Value::int32(0);
        return;
    }
    c.result = Value::int32(codeOfFirstCharacter(toText(c.arg(0))));
}

void uvac_Length(CallContext& c) {
    c.result = Value::integer(static_cast<std::int64_t>(CodePointCount(toText(c.arg(0)))));
}

void uvac_AnsiUpperCase(CallContext& c) { c.result = Value::text(utf8::toUpper(toText(c.arg(0)))); }
void uvac_AnsiLowerCase(CallContext& c) { c.result = Value::text(utf8::toLower(toText(c.arg(0)))); }

void uvac_IntToHex(CallContext& c) {
    const std::int64_t v = toInt64(c.arg(0));
    // The clamp bounds the padding and turns a negative width into 0, which keeps the cast in the
    // padding step valid.
    const std::int64_t digits = std::clamp<std::int64_t>(toInt64(c.arg(1)), 0, 64);
    // A value of the 32-bit range is written as its 32-bit pattern, as integers always were.
    const std::uint64_t bits = (v >= INT32_MIN && v <= INT32_MAX) ? static_cast<std::uint32_t>(v) : static_cast<std::uint64_t>(v);
    std::string out = hexDigits(bits);
    // The width only pads and never cuts: 255 with 4 digits gives "00FF", while -1 with 4 digits
    // stays "FFFFFFFF".
    if (static_cast<std::int64_t>(out.size()) < digits) out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
    c.result = Value::text(out);
}

void uvac_QuotedStr(CallContext& c) {
    const std::string quote = toText(c.arg(1));
    // Without a quote character the argument is passed on as the value it is, not converted to
    // text. The return also keeps an empty quote away from quoteWith, which needs a non-empty one.
    if (quote.empty()) {
        c.result = c.arg(0);
        return;
    }
    std::size_t pos = 0;
    // Only the first character of the quote argument counts. Decoding and encoding it again takes
    // all its bytes, so a quote outside ASCII stays whole.
    const std::string q = utf8::fromCodePoint(utf8::decode(quote, pos));
    c.result = Value::text(quoteWith(toText(c.arg(0)), q));
}

void uvac_CRLF(CallContext& c) { c.result = Value::text("\r\n"); }

// Joins as many arguments as the call passes, in their order; a call without arguments gives the
// empty text.
void uvac_Concat(CallContext& c) {
    std::string out;
    for (const ArgItem& a : c.args) out += toText(a.value);
    c.result = Value::text(std::move(out));
}

void uvac_Pos(CallContext& c) {
    if (c.arg(0).isNull() || c.arg(1).isNull()) {
        c.result = Value::int32(0);
        return;
    }
    c.result = Value::integer(static_cast<std::int64_t>(utf8::find(toText(c.arg(0)), toText(c.arg(1)))));
}

void uvac_StringReplace(CallContext& c) {
    const std::string s = toText(c.arg(0));
    const std::string oldPattern = toText(c.arg(1));
    const std::string newPattern = toText(c.arg(2));
    const std::int64_t flags = toInt64(c.arg(3));
    // Bit 1 of the flags replaces every occurrence and bit 2 ignores case; 3 does both, and 0
    // replaces only the first exact match.
    c.result = Value::text(replaceText(s, oldPattern, newPattern, (flags & 1) != 0, (flags & 2) != 0));
}

void uvac_FormatIdent(CallContext& c) {
    std::string t = quoteBlockIdentifier(toText(c.arg(0)));
    // A name that came back unquoted may still be a reserved word and then needs quotes. Plain
    // concatenation is enough, because a name holding a quote has already been quoted by
    // quoteBlockIdentifier.
    if (!t.empty() && t[0] != '"' && IsBlockReservedWord(t)) t = "\"" + t + "\"";
    c.result = Value::text(std::move(t));
}

// The bodies are local to this file, so a function is reached from outside only through its entry
// here.
const BodyEntry kBodies[] = {
    {"uvac_Copy", uvac_Copy},
    {"uvac_Trim", uvac_Trim},
    {"uvac_Chr", uvac_Chr},
    {"uvac_Ord", uvac_Ord},
    {"uvac_Length", uvac_Length},
    {"uvac_AnsiUpperCase", uvac_AnsiUpperCase},
    {"uvac_AnsiLowerCase", uvac_AnsiLowerCase},
    {"uvac_IntToHex", uvac_IntToHex},
    {"uvac_QuotedStr", uvac_QuotedStr},
    {"uvac_CRLF", uvac_CRLF},
    {"uvac_Concat", uvac_Concat},
    {"uvac_Pos", uvac_Pos},
    {"uvac_StringReplace", uvac_StringReplace},
    {"uvac_FormatIdent", uvac_FormatIdent},
};

}  // namespace

std::span<const BodyEntry> textBodies() { return kBodies; }

}  // namespace tarnwick::block
