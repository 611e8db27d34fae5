// Writes values into any SQL text as literals. The input is the text, a NUL, then the values:
// each a kind byte followed by eight bytes of payload (texts take the payload's bytes as UTF-8
// or not, decimals its units with a scale from the kind byte).
#include "tarnwick/block/sql/literal_sql.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnwick::block;

namespace {

constexpr int kTypes[] = {dt::None,   dt::SmallInt, dt::Integer, dt::BigInt,  dt::Double,
                          dt::Date,   dt::Time,     dt::Timestamp, dt::VarChar, dt::Char,
                          dt::Boolean, dt::Blob,    dt::Float};

Value Decode(std::uint8_t kind, const std::uint8_t* payload) {
    std::int64_t bits = 0;
    std::memcpy(&bits, payload, sizeof bits);
    double real = 0;
    std::memcpy(&real, payload, sizeof real);
    switch (kind % 9) {
    case 0: return Value();
    case 1: return Value::boolean(bits & 1);
    case 2: return Value::int32(static_cast<std::int32_t>(bits));
    case 3: return Value::int64(bits);
    case 4: return Value::decimal(Decimal{bits, (kind / 9) % (Decimal::kMaxScale + 1)});
    case 5: return Value::real(real);
    case 6: return Value::text(std::string(reinterpret_cast<const char*>(payload), 8));
    case 7: return Value::dateTime(real);
    default: return Value::dateTime(static_cast<double>(bits % 4000000) / 97.0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* begin = reinterpret_cast<const char*>(data);
    const auto* nul = static_cast<const char*>(std::memchr(begin, 0, size));
    const std::size_t sqlSize = nul ? static_cast<std::size_t>(nul - begin) : size;
    const std::string_view sql(begin, sqlSize);

    std::vector<Value> values;
    std::vector<TVar> vars;
    for (std::size_t at = sqlSize + 1; at + 9 <= size; at += 9) {
        values.push_back(Decode(data[at], data + at + 1));
        TVar var;
        var.DeclaredType = kTypes[data[at] % std::size(kTypes)];
        var.Scale = -static_cast<int>(data[at + 1] % 19);
        var.DeclaredLength = data[at + 2];
        vars.push_back(std::move(var));
    }
    std::vector<const TVar*> varPointers;
    for (std::size_t i = 0; i < vars.size(); i += 2) varPointers.push_back(&vars[i]);
    try {
        (void)LiteralSql(sql, values, varPointers);
    } catch (const std::exception&) {
        // a value that has no literal (an out-of-range date-time) is an error of its statement
    }
    return 0;
}
