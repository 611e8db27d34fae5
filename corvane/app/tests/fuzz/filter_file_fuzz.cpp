// Reads any bytes as a filter file against the catalogue's fields; what it
// accepts must write back to the same WHERE body and read again the same.
#include "corvane/app/core/filter_condition.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane;
    static const FilterFields fields = {
        {"SUPPLIERS.NAME", "Поставщик", true}, {"ITEMS.TITLE", "Название", true}, {"ITEMS.PRICE", "Цена", false}};
    const std::string content(reinterpret_cast<const char*>(data), size);
    try {
        const Filter f = parseFilterFile(content, fields);
        const std::string text = filterText(f, fields);
        const Filter again = parseFilterText(text, fields);
        if (filterText(again, fields) != text) std::abort();
    } catch (const FilterError&) {
    }
    try {
        (void)checkedOrderString(content, {"ITEMS.TITLE", "ITEMS.PRICE"});
    } catch (const FilterError&) {
    }
    return 0;
}
