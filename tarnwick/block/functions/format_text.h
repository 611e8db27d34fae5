#pragma once
// The formatting of uvac_Format and uvac_FormatFloat, independent of the process locale.
#include "tarnwick/block/runtime/call.h"
#include "tarnwick/engine/number_format.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::block {

struct FormatArg {
    enum class Kind { Integer, Real, Text } kind;
    std::int64_t i = 0;
    bool is32 = true;  // an integer of the 32-bit range prints negative hex as 8 digits
    double d = 0;
    std::string s;

    static FormatArg integer(std::int64_t v, bool is32) { return {Kind::Integer, v, is32, 0, {}}; }
    static FormatArg real(double v) { return {Kind::Real, 0, true, v, {}}; }
    static FormatArg text(std::string v) { return {Kind::Text, 0, true, 0, std::move(v)}; }
};

// Specifiers: % [index :] [-] [width] [. precision] type, with type one of d u e f g n m p s x
// (either case), "*" taking a width or precision from the arguments, "%%" one percent sign.
// A specifier that does not fit its argument or lacks one raises BlockError(Format).
std::string formatText(std::string_view format, std::span<const FormatArg> args);


void uvac_FormatFloat(CallContext& c);

}  // namespace tarnwick::block
