// The clock, the current date and time, weekdays, and dates to and from year, month and day.
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/datetime.h"

#include <cstdint>
#include <ctime>

namespace tarnwick::block {

namespace {

// Milliseconds since the system started, as a 32-bit counter read as signed (it wraps after ~24.8 days).
void uvac_GetTickCount(CallContext& c) {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    c.result = Value::int32(static_cast<std::int32_t>(static_cast<std::uint32_t>(ms)));
}

void uvac_Date(CallContext& c) { c.result = Value::dateTime(datetime::today()); }
void uvac_Now(CallContext& c) { c.result = Value::dateTime(datetime::now()); }
void uvac_Time(CallContext& c) { c.result = Value::dateTime(datetime::timeOfDay()); }

void uvac_DayOfWeek(CallContext& c) { c.result = Value::int32(datetime::dayOfWeek(toDateTime(c.arg(0)))); }

void uvac_DecodeDate(CallContext& c) {
    VarValue& year = c.requireVar(1, "uvac_DecodeDate");
    VarValue& month = c.requireVar(2, "uvac_DecodeDate");
    VarValue& day = c.requireVar(3, "uvac_DecodeDate");
    const datetime::Date d = datetime::decodeDate(toDateTime(c.arg(0)));
    c.result = Value();
    year.assign(Value::int32(d.year));
    month.assign(Value::int32(d.month));
    day.assign(Value::int32(d.day));
}

void uvac_EncodeDate(CallContext& c) {
    c.result = Value();
    std::int64_t year, month, day;
    try {
        year = toInt64(c.arg(0));
        month = toInt64(c.arg(1));
        day = toInt64(c.arg(2));
    } catch (const BlockError&) {
        return;  // a part that is no number gives no date
    }
    if (year < 50) year += 2000;  // two-digit years: 0 to 49 are 2000 to 2049, -1 is 1999
    else if (year < 100) year += 1900;
    const auto date = (year > 0 && year < 10000 && month > 0 && month < 13 && day > 0 && day < 32)
                          ? datetime::encodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day))
                          : std::nullopt;
    if (!date) throw BlockError(BlockError::Kind::DateEncoding, "Invalid argument to date encode");
    c.result = Value::dateTime(*date);
}

const BodyEntry kBodies[] = {
    {"uvac_GetTickCount", uvac_GetTickCount},
    {"uvac_Date", uvac_Date},
    {"uvac_Now", uvac_Now},
    {"uvac_Time", uvac_Time},
    {"uvac_DayOfWeek", uvac_DayOfWeek},
    {"uvac_DecodeDate", uvac_DecodeDate},
    {"uvac_EncodeDate", uvac_EncodeDate},
};

}  // namespace

std::span<const BodyEntry> dateBodies() { return kBodies; }

}  // namespace tarnwick::block
