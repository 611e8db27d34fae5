// Fuzzes block patterns: the text before the first NUL is the pattern (compiled with the block
// options, Cyrillic ranges rewritten), the rest the subject searched, split into groups and replaced.
#include "tarnwick/engine/reg_expr.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view pattern = input.substr(0, nul);
    const std::string_view subject = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    try {
        tarnwick::RegExpr re(pattern, tarnwick::RegExprOptions::Block());
        (void)re.ReplaceAll(subject, "-");
        for (std::size_t from = 0, n = 0; from <= subject.size() && n < 1000; ++n) {
            const auto groups = re.FindGroups(subject, from);
            if (groups.empty()) break;
            for (const auto& g : groups)
                if (g.found && g.start + g.length > subject.size()) __builtin_trap();
            from = re.NextStart(subject, groups[0]);
        }
    } catch (const tarnwick::RegExprError&) {
    }
    return 0;
}
