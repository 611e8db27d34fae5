#pragma once
// One value of any Firebird 3 type, in or out of a statement, without loss:
// integers with a scale are exact decimals, times keep 1/10000 s.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fbapi {

struct Date {
    int year = 1858;
    int month = 11;
    int day = 17;
    bool operator==(const Date&) const = default;
};

struct Time {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int fraction = 0;  // 1/10000 of a second, 0..9999
    bool operator==(const Time&) const = default;
};

struct Timestamp {
    Date date;
    Time time;
    bool operator==(const Timestamp&) const = default;
};

// An exact decimal as Firebird keeps it: value * 10^scale, scale <= 0.
struct Decimal {
    std::int64_t value = 0;
    int scale = 0;
    bool operator==(const Decimal&) const = default;  // same digits and scale
    std::string toString() const;                      // "-12.3400"; no exponent, "." always
    // Parses "-12.34", "12", "1e3" is refused; nullopt when not a number or out of range.
    static std::optional<Decimal> parse(std::string_view text);
    Decimal rescaled(int newScale) const;  // rounds half away from zero when digits are dropped
};

class Value;

// A read-only array column: bounds per dimension and the elements in row-major order.
struct ArrayData {
    std::vector<std::pair<int, int>> bounds;  // (lower, upper) per dimension
    std::vector<Value> elements;
};

class Value {
public:
    enum class Kind { Null, Bool, Int, Double, Text, Bytes, Date, Time, Timestamp, Array };

    Value() = default;  // NULL
    static Value null() { return {}; }
    static Value boolean(bool v);
    static Value integer(std::int64_t v, int scale = 0);
    static Value decimal(Decimal d);
    static Value floating(double v);
    static Value text(std::string v);
    static Value bytes(std::string v);
    static Value date(Date v);
    static Value time(Time v);
    static Value timestamp(Timestamp v);
    static Value array(std::shared_ptr<const ArrayData> v);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }

    // Typed reads; a read of another kind converts where it is exact or
    // textual, and raises fbapi::Error where it cannot (e.g. "abc" as int).
    bool asBool() const;
    std::int64_t asInt64() const;  // decimals rounded half away from zero
    Decimal asDecimal() const;
    double asDouble() const;
    std::string asText() const;    // what toString gives; NULL gives ""
    const std::string& bytesRef() const;  // Text or Bytes only
    Date asDate() const;
    Time asTime() const;
    Timestamp asTimestamp() const;
    const ArrayData& asArray() const;

    // Text form: decimals exact with "." ("12.50"), dates "YYYY-MM-DD",
    // times "HH:MM:SS.ffff", timestamps "YYYY-MM-DD HH:MM:SS.ffff",
    // booleans "TRUE"/"FALSE", NULL "".
    std::string toString() const;

    bool operator==(const Value& other) const;

private:
    using Storage = std::variant<std::monostate, bool, Decimal, double, std::string, std::string, Date, Time,
                                 Timestamp, std::shared_ptr<const ArrayData>>;
    Storage v_;
};

// Text forms used by Value::toString and by parameters given as text.
std::string formatDate(const Date& d);
std::string formatTime(const Time& t);
std::string formatTimestamp(const Timestamp& ts);
std::optional<Date> parseDate(std::string_view text);            // "YYYY-MM-DD"
std::optional<Time> parseTime(std::string_view text);            // "HH:MM[:SS[.ffff]]"
std::optional<Timestamp> parseTimestamp(std::string_view text);  // date, then " " or "T" and a time

}  // namespace fbapi
