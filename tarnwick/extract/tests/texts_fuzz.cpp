// The extractor's and the table comparer's readers of texts a database holds: package header
// sources scanned for TYPE OF COLUMN, column values recoded between WIN1251 and UTF8, and WHERE
// clauses whose 8-bit literals become parameters.
#include "tarnwick/extract/clause_literals.h"
#include "tarnwick/extract/compare_error.h"
#include "tarnwick/extract/text_recoder.h"
#include "tarnwick/extract/type_of_column.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace tarnwick::extract;
    static const ColumnTypes types = {{{"V", "NAME"}, "VARCHAR(20)"}, {{"a\"b", "C D"}, "INTEGER"}};
    const std::string replaced = ReplaceTypeOfColumn(text, types);
    if (!replaced.empty() && replaced == text) __builtin_trap();
    for (const auto& [from, to] : {std::pair{52, 4}, std::pair{4, 52}, std::pair{4, 21}}) {
        try {
            const std::string out = TextRecoder(from, to).Recode(text);
            // What came across goes back unchanged.
            if (TextRecoder(to, from).Recode(out) != text) __builtin_trap();
        } catch (const CompareError&) {
        }
    }
    // A clause keeps every byte but the literals it lifts out.
    const ClauseLiterals split = SplitClauseLiterals(text);
    if (split.text.size() > text.size()) __builtin_trap();
    return 0;
}
