/*
 * Converts between the Firebird client's values and those of the block language, both ways:
 * FromFirebird for columns read, ToFirebird for parameters bound. Dates and times are the part
 * that needs computing, as the block keeps them as one number of days while the client keeps
 * calendar fields and ten-thousandths of a second. The other kinds map nearly one to one.
 */
#include "tarnwick/block/runtime/value_firebird.h"

#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/datetime.h"

#include <cmath>

namespace tarnwick::block {

namespace {

constexpr double kTicksPerDay = 86400.0 * 10000.0;  // the server's 1/10000 s

// encodeDate gives no result for a date it can't represent. throwConversion must not return, as
// nothing is returned after it.
double dayOf(const fbapi::Date& d) {
    if (auto days = datetime::encodeDate(d.year, d.month, d.day)) return *days;
    throwConversion(Value::text(fbapi::formatDate(d)), "date");
}

// The fraction field counts 1/10000 s: 12:30:00.5 is 45000 * 10000 + 5000 ticks, divided by the
// ticks in a day.
double timeOf(const fbapi::Time& t) {
    return ((t.hour * 3600.0 + t.minute * 60.0 + t.second) * 10000.0 + t.fraction) / kTicksPerDay;
}

// The whole part picks the day and the size of the fraction, without its sign, the time of day:
// -1.25 is day -1 at 0.25 * 864000000 = 216000000 ticks, or 06:00.
fbapi::Timestamp timestampOf(double dateTime) {
    long long days = static_cast<long long>(std::trunc(dateTime));
    long long ticks = std::llround(std::fabs(dateTime - static_cast<double>(days)) * kTicksPerDay);
    if (ticks >= 864000000LL) {  // a time that rounds up to midnight belongs to the next day
        ticks -= 864000000LL;
        days += dateTime < 0 ? -1 : 1;
    }
    const datetime::Date d = datetime::decodeDate(static_cast<double>(days));
    fbapi::Timestamp ts;
    ts.date = fbapi::Date{d.year, d.month, d.day};
    // Peels the fields off from the smallest up; each division leaves the count in the next larger
    // unit.
    ts.time.fraction = static_cast<int>(ticks % 10000);
    ticks /= 10000;
    ts.time.second = static_cast<int>(ticks % 60);
    ticks /= 60;
    ts.time.minute = static_cast<int>(ticks % 60);
    ts.time.hour = static_cast<int>(ticks / 60);
    return ts;
}

}  // namespace

double DateTimeOf(const fbapi::Time& t) { return timeOf(t); }

double DateTimeOf(const fbapi::Timestamp& ts) { return datetime::combine(dayOf(ts.date), timeOf(ts.time)); }

Value FromFirebird(const fbapi::Value& v) {
    using K = fbapi::Value::Kind;
    switch (v.kind()) {
    case K::Null: return Value();
    case K::Bool: return Value::boolean(v.asBool());
    case K::Int: {
        const fbapi::Decimal d = v.asDecimal();
        // Goes by size, so a BIGINT column holding 5 gives an Int32.
        if (d.scale == 0) return Value::integer(d.value);
        // The client's scale is a power of ten, negative for decimal places, while the block
        // counts the places: -123456 with -4 becomes scale 4, or -12.3456.
        return Value::decimal(Decimal{d.value, -d.scale});
    }
    case K::Double: return Value::real(v.asDouble());
    case K::Text:
    // Binary data becomes a text too, byte for byte.
    case K::Bytes: return Value::text(v.bytesRef());
    case K::Date: return Value::dateTime(dayOf(v.asDate()));
    // A TIME has no date, so its day part is 0.
    case K::Time: return Value::dateTime(DateTimeOf(v.asTime()));
    case K::Timestamp: return Value::dateTime(DateTimeOf(v.asTimestamp()));
    case K::Array: {
        // Elements are converted one by one and get no names.
        ArrayValue a;
        for (const fbapi::Value& e : v.asArray().elements) a.items.push_back(FromFirebird(e));
        return Value::array(std::move(a));
    }
    }
    return Value();
}

fbapi::Value ToFirebird(const Value& v) {
    switch (v.type()) {
    case ValueType::Null: return fbapi::Value::null();
    case ValueType::Boolean: return fbapi::Value::boolean(v.asBoolean());
    case ValueType::Int32: return fbapi::Value::integer(v.asInt32());
    case ValueType::Int64: return fbapi::Value::integer(v.asInt64());
    case ValueType::Decimal: return fbapi::Value::decimal(fbapi::Decimal{v.asDecimal().units, -v.asDecimal().scale});
    case ValueType::Double: return fbapi::Value::floating(v.asDouble());
    case ValueType::Text: return fbapi::Value::text(v.asText());
    // Sent as a TIMESTAMP even if it came from a DATE or TIME column, as the block's value doesn't
    // keep that difference.
    case ValueType::DateTime: return fbapi::Value::timestamp(timestampOf(v.asDateTime()));
    // Leaves the switch for the throw below: an array can't be bound as a parameter.
    case ValueType::Array: break;
    }
    throwConversion(v, "parameter");
}

}  // namespace tarnwick::block
