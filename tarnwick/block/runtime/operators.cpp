/*
 * Implements the operators of expression code on Values of mixed types. Add, subtract and multiply
 * turn both operands into numbers, pick the wider of their kinds (Int32, Int64, Decimal, Double)
 * and compute in it; division works in double. NULL passes through arithmetic and concat, is a
 * third state in the logical operators and ranks lowest in comparisons. Arrays raise an error in
 * arithmetic between two values and in comparisons, unless the other side is NULL. Integer and
 * decimal overflow and division by zero raise a BlockError.
 */
#include "tarnwick/block/runtime/operators.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

#include <cmath>
#include <limits>

namespace tarnwick::block {

namespace {

enum class Op { Add, Subtract, Multiply };

[[noreturn]] void invalidOperation(const Value& a, const Value& b) {
    throw BlockError(BlockError::Kind::Operation, std::string("Invalid variant operation on (") +
                                                      typeName(a.type()) + ") and (" + typeName(b.type()) + ")");
}

[[noreturn]] void integerOverflow() {
    throw BlockError(BlockError::Kind::Overflow, "Integer overflow");
}

// The number an operand stands for in arithmetic.
Value numeric(const Value& v) {
    switch (v.type()) {
    case ValueType::Boolean: return Value::int32(v.asBoolean() ? 1 : 0);
    case ValueType::Text: return numberFromText(v.asText());
    case ValueType::DateTime: return Value::real(v.asDateTime());
    // NULL and arrays would come back unchanged, so callers deal with both before.
    default: return v;
    }
}

// The higher rank of two operands decides the arithmetic, so Int64 with Decimal (1 and 2) is
// computed as Decimal. Types not listed count as Double.
int rank(ValueType t) {
    switch (t) {
    case ValueType::Int32: return 0;
    case ValueType::Int64: return 1;
    case ValueType::Decimal: return 2;
    default: return 3;
    }
}

Value integerArithmetic(Op op, const Value& a, const Value& b) {
    const std::int64_t x = toInt64(a), y = toInt64(b);
    std::int64_t r = 0;
    bool overflow = false;
    switch (op) {
    case Op::Add: overflow = __builtin_add_overflow(x, y, &r); break;
    case Op::Subtract: overflow = __builtin_sub_overflow(x, y, &r); break;
    case Op::Multiply: overflow = __builtin_mul_overflow(x, y, &r); break;
    }
    if (overflow) integerOverflow();
    // An Int64 operand keeps the result Int64, even for 2 * 3; two Int32 leave the choice of type
    // to Value::integer.
    if (a.type() == ValueType::Int32 && b.type() == ValueType::Int32) return Value::integer(r);
    return Value::int64(r);
}

Value decimalArithmetic(Op op, const Value& a, const Value& b) {
    const Decimal x = toDecimal(a), y = toDecimal(b);
    std::optional<Decimal> r;
    switch (op) {
    case Op::Add: r = add(x, y); break;
    case Op::Subtract: r = subtract(x, y); break;
    case Op::Multiply: r = multiply(x, y); break;
    }
    if (!r) integerOverflow();
    return Value::decimal(*r);
}

double doubleArithmetic(Op op, double x, double y) {
    switch (op) {
    case Op::Add: return x + y;
    case Op::Subtract: return x - y;
    case Op::Multiply: return x * y;
    }
    return 0;
}

Value arithmetic(Op op, const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return Value();
    if (a.type() == ValueType::Array || b.type() == ValueType::Array) invalidOperation(a, b);
    // Noted now, as numeric turns dates into plain doubles.
    const bool aDate = a.type() == ValueType::DateTime, bDate = b.type() == ValueType::DateTime;
    const Value x = numeric(a), y = numeric(b);
    const int r = std::max(rank(x.type()), rank(y.type()));
    Value result;
    if (r <= 1) result = integerArithmetic(op, x, y);
    else if (r == 2) result = decimalArithmetic(op, x, y);
    else result = Value::real(doubleArithmetic(op, toDouble(x), toDouble(y)));
    // A date moved by a number of days stays a date; the distance of two dates is a number.
    if ((aDate != bDate) && op != Op::Multiply) return Value::dateTime(toDouble(result));
    // Date 100.5 + 1 is the date 101.5 and 101.5 - 100.5 is the number 1, but the sum of two dates
    // is kept a date.
    if (aDate && bDate && op == Op::Add) return Value::dateTime(toDouble(result));
    return result;
}

}  // namespace

Value add(const Value& a, const Value& b) {
    // Two texts are joined, not added: "1" + "2" is "12", while "1" + 2 goes through numeric and
    // is 3.
    if (a.type() == ValueType::Text && b.type() == ValueType::Text) return Value::text(a.asText() + b.asText());
    if (a.type() == ValueType::Int32 && b.type() == ValueType::Int32) {
        // Widened first, so 2147483647 + 1 is 2147483648 and cannot overflow.
        return Value::integer(static_cast<std::int64_t>(a.asInt32()) + b.asInt32());
    }
    return arithmetic(Op::Add, a, b);
}

Value subtract(const Value& a, const Value& b) {
    if (a.type() == ValueType::Int32 && b.type() == ValueType::Int32) {
        return Value::integer(static_cast<std::int64_t>(a.asInt32()) - b.asInt32());
    }
    return arithmetic(Op::Subtract, a, b);
}

Value multiply(const Value& a, const Value& b) { return arithmetic(Op::Multiply, a, b); }

Value divide(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return Value();
    if (a.type() == ValueType::Array || b.type() == ValueType::Array) invalidOperation(a, b);
    // Tested for zero after conversion, so False counts as zero too. The quotient is a double even
    // for whole operands: 7 / 2 is 3.5.
    const double y = toDouble(numeric(b));
    if (y == 0) throw BlockError(BlockError::Kind::DivisionByZero, "Division by zero");
    return Value::real(toDouble(numeric(a)) / y);
}

Value negate(const Value& b) {
    switch (b.type()) {
    case ValueType::Null: return b;
    // Widened because the lowest Int32 has no positive counterpart in 32 bits.
    case ValueType::Int32: return Value::integer(-static_cast<std::int64_t>(b.asInt32()));
    case ValueType::Int64:
        if (b.asInt64() == std::numeric_limits<std::int64_t>::min()) integerOverflow();
        return Value::int64(-b.asInt64());
    case ValueType::Decimal: {
        if (b.asDecimal().units == std::numeric_limits<std::int64_t>::min()) integerOverflow();
        return Value::decimal(Decimal{-b.asDecimal().units, b.asDecimal().scale});
    }
    case ValueType::Double: return Value::real(-b.asDouble());
    case ValueType::DateTime: return Value::dateTime(-b.asDateTime());
    case ValueType::Array: invalidOperation(b, b);
    // Booleans and texts become numbers first, so the negative of True is -1.
    default: return negate(numeric(b));
    }
}

Value concat(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return Value();
    return Value::text(toText(a) + toText(b));
}

Value concat(Value&& a, const Value& b) {
    if (a.isNull() || b.isNull()) return Value();
    // Takes over the buffer of a text a, which saves a copy at each step of a chain; the caller
    // must not rely on a's text afterwards.
    std::string text = a.type() == ValueType::Text ? std::move(a).releaseText() : toText(a);
    if (b.type() == ValueType::Text) text += b.asText();
    else text += toText(b);
    return Value::text(std::move(text));
}

namespace {

template <typename T>
int order(const T& x, const T& y) {
    return x < y ? -1 : (y < x ? 1 : 0);
}

int compareNumbers(const Value& x, const Value& y) {
    // Integers are compared as integers: 9007199254740993 and 9007199254740992 would be the same
    // number as doubles.
    const int r = std::max(rank(x.type()), rank(y.type()));
    if (r <= 1) return order(toInt64(x), toInt64(y));
    if (r == 2) return compare(toDecimal(x), toDecimal(y));
    // long double holds every 64-bit integer exactly, so big integers compare right with doubles.
    const auto wide = [](const Value& v) -> long double {
        if (v.type() == ValueType::Int64) return static_cast<long double>(v.asInt64());
        if (v.type() == ValueType::Decimal)
            return static_cast<long double>(v.asDecimal().units) / std::pow(10.0L, v.asDecimal().scale);
        return toDouble(v);
    };
    return order(wide(x), wide(y));
}

}  // namespace

int compare(const Value& a, const Value& b) {
    // Two NULLs are equal and a NULL is less than anything else, an array included, as this comes
    // before the type check.
    if (a.isNull() || b.isNull()) return a.isNull() ? (b.isNull() ? 0 : -1) : 1;
    if (a.type() == ValueType::Array || b.type() == ValueType::Array) invalidOperation(a, b);
    const ValueType ta = a.type(), tb = b.type();
    if (ta == ValueType::Text && tb == ValueType::Text) {
        const int c = a.asText().compare(b.asText());  // UTF-8 byte order is code point order
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // One side's type decides how the other is read: a date makes both dates, a Boolean makes a
    // text Boolean. A Boolean beside a number counts as 0 or 1 instead, so True against 2 gives
    // -1.
    if (ta == ValueType::DateTime || tb == ValueType::DateTime) return order(toDateTime(a), toDateTime(b));
    if (ta == ValueType::Boolean || tb == ValueType::Boolean) {
        if (ta == tb) return order(a.asBoolean(), b.asBoolean());
        if (ta == ValueType::Text || tb == ValueType::Text) return order(toBoolean(a), toBoolean(b));
    }
    return compareNumbers(numeric(a), numeric(b));
}

bool equals(const Value& a, const Value& b) {
    // These shortcuts must agree with compare, which decides the other pairs, two NULLs (equal)
    // among them.
    if (a.type() == ValueType::Int32 && b.type() == ValueType::Int32) return a.asInt32() == b.asInt32();
    if (a.type() == ValueType::Text && b.type() == ValueType::Text) return a.asText() == b.asText();
    return compare(a, b) == 0;
}

Value logicalAnd(const Value& a, const Value& b) {
    const bool an = a.isNull(), bn = b.isNull();
    // One False settles the result even beside NULL; NULL with True stays NULL. b is converted
    // only when a has not settled it, so an error in converting b may not arise.
    if ((!an && !toBoolean(a)) || (!bn && !toBoolean(b))) return Value::boolean(false);
    if (an || bn) return Value();
    return Value::boolean(true);
}

Value logicalOr(const Value& a, const Value& b) {
    const bool an = a.isNull(), bn = b.isNull();
    // Mirrors logicalAnd: NULL or True is True, NULL or False is NULL.
    if ((!an && toBoolean(a)) || (!bn && toBoolean(b))) return Value::boolean(true);
    if (an || bn) return Value();
    return Value::boolean(false);
}

Value logicalNot(const Value& b) {
    if (b.isNull()) return b;
    return Value::boolean(!toBoolean(b));
}

}  // namespace tarnwick::block
