// Pseudo-random values and new GUIDs.
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/random_source.h"
#include "tarnwick/block/functions/text_helpers.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/operators.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace tarnwick::block {

namespace {

// A draw from min to max (both included); max below min is an error, not a draw from nowhere.
std::int64_t drawBetween(std::int64_t min, std::int64_t max, const char* function) {
    // Has to come before the draw: a maximum one below the minimum would make the count 0 in the
    // next statement, and randomBelow needs a bound above 0.
    if (max < min)
        throw BlockError(BlockError::Kind::Argument, std::string(function) + ": the maximum " + std::to_string(max) +
                                                         " is below the minimum " + std::to_string(min));
    // From 5 to 8 the count is 8 - 5 + 1 = 4, so the draw gives 0 to 3 and the result is 5 to 8.
    return min + static_cast<std::int64_t>(randomBelow(static_cast<std::uint64_t>(max - min) + 1));
}

void uvac_Random(CallContext& c) {
    // An argument of 0 asks for a fraction; 6 gives a whole number from 0 to 5, and a negative one
    // fails in drawBetween, since its maximum falls below 0.
    if (equals(c.arg(0), Value::int32(0))) {
        c.result = Value::real(randomUnit());
        return;
    }
    const std::int64_t range = toInt64(c.arg(0));
    c.result = Value::integer(drawBetween(0, range - 1, "uvac_Random"));
}

void uvac_Random2(CallContext& c) {
    c.result = Value::integer(drawBetween(toInt64(c.arg(0)), toInt64(c.arg(1)), "uvac_Random2"));
}

void uvac_RandomChar(CallContext& c) {
    c.result = Value::text(characterOf(drawBetween(toInt64(c.arg(0)), toInt64(c.arg(1)), "uvac_RandomChar")));
}

void uvac_RandomString(CallContext& c) {
    const std::int64_t minLength = toInt64(c.arg(0)), maxLength = toInt64(c.arg(1));
    const std::int64_t minOrd = toInt64(c.arg(2)), maxOrd = toInt64(c.arg(3));
    std::string out;
    // The length counts characters, not bytes. A length of 0 or below leaves the text empty
    // without drawing an ordinal, so the ordinal range is then not checked.
    const std::int64_t length = drawBetween(minLength, maxLength, "uvac_RandomString");
    for (std::int64_t i = 0; i < length; ++i) out += characterOf(drawBetween(minOrd, maxOrd, "uvac_RandomString"));
    c.result = Value::text(std::move(out));
}

void uvac_RandomVal(CallContext& c) {
    c.result = c.arg(static_cast<std::size_t>(randomBelow(c.count())));
}

void uvac_GUID(CallContext& c) {
    std::random_device device;
    std::uint8_t b[16];
    for (auto& byte : b) byte = static_cast<std::uint8_t>(device());
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4: random
    // Sets the two top bits to 10, the standard GUID variant, so this byte's first digit is 8, 9,
    // A or B: 0xFF becomes 0xBF.
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    // The text takes 38 characters (two braces, 32 digits, four hyphens), 39 bytes with the
    // closing null.
    char text[40];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    c.result = Value::text(text);
}

const BodyEntry kBodies[] = {
    {"uvac_Random", uvac_Random},
    {"uvac_Random2", uvac_Random2},
    {"uvac_RandomChar", uvac_RandomChar},
    {"uvac_RandomString", uvac_RandomString},
    {"uvac_RandomVal", uvac_RandomVal},
    {"uvac_GUID", uvac_GUID},
};

}  // namespace

std::span<const BodyEntry> randomBodies() { return kBodies; }

}  // namespace tarnwick::block
