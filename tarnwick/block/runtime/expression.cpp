/*
 * Runs postfix code bytes against a stack: operands are pushed, those read from a variable
 * together with it, and operators and calls replace their operands by a result. evaluate and
 * evaluateAll note the stack height first, let run work above it, then take the values and cut
 * back to that height, also when an error passes through. Nested expressions, as in an index or an
 * IN list, run on the same stack through subExpression. They share one position by reference, so
 * each reader must leave it behind what it consumed.
 */
#include "tarnwick/block/runtime/expression.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/operators.h"

namespace tarnwick::block {

namespace {

// The hot operand reader, inline: the code stream's own readers live in another unit.
inline std::int32_t readInt32(const std::vector<std::uint8_t>& b, std::size_t& pos) {
    // With fewer than four bytes left the shared reader takes over, so the fast path below does
    // not index past the end.
    if (pos + 4 > b.size()) return ReadInt32(b, pos);
    const std::uint32_t u = std::uint32_t(b[pos]) | std::uint32_t(b[pos + 1]) << 8 | std::uint32_t(b[pos + 2]) << 16 |
                            std::uint32_t(b[pos + 3]) << 24;
    pos += 4;
    return static_cast<std::int32_t>(u);
}

}  // namespace

Value Evaluator::evaluate(const TCodeStream& code) {
    std::size_t pos = 0;
    return evaluate(code.Bytes(), pos);
}

Value Evaluator::evaluate(const std::vector<std::uint8_t>& code, std::size_t& pos) {
    // Cleared once per expression, not between the calls within it.
    result_ = Value();
    const std::size_t base = stack_.size();
    try {
        run(code, pos);
    } catch (...) {
        stack_.resize(base);
        throw;
    }
    Value v = stack_.size() > base ? std::move(stack_.back().value) : Value();
    stack_.resize(base);
    return v;
}

std::vector<ArgItem> Evaluator::evaluateAll(const TCodeStream& code) {
    result_ = Value();
    const std::size_t base = stack_.size();
    std::size_t pos = 0;
    try {
        run(code.Bytes(), pos);
    } catch (...) {
        stack_.resize(base);
        throw;
    }
    std::vector<ArgItem> all(std::make_move_iterator(stack_.begin() + static_cast<std::ptrdiff_t>(base)),
                             std::make_move_iterator(stack_.end()));
    stack_.resize(base);
    return all;
}

Value Evaluator::pop() {
    // An operator that lacks an operand works on NULL instead of failing.
    if (stack_.empty()) return Value();
    Value v = std::move(stack_.back().value);
    stack_.pop_back();
    return v;
}

// Gives nullptr for an index outside the context; run then pushes NULL without a source.
VarValue* Evaluator::variable(std::uint32_t index) {
    if (index == kNoVariable || index >= ctx_.vars.size()) return nullptr;
    return &ctx_.vars[index];
}

// No cleanup on an error here: the evaluate or evaluateAll that started the run cuts the stack
// back.
Value Evaluator::subExpression(const std::vector<std::uint8_t>& code, std::size_t& pos) {
    const std::size_t base = stack_.size();
    run(code, pos);
    Value v = stack_.size() > base ? std::move(stack_.back().value) : Value();
    stack_.resize(base);
    return v;
}

void Evaluator::run(const std::vector<std::uint8_t>& code, std::size_t& pos) {
    while (pos < code.size()) {
        const std::uint8_t c = code[pos++];
        switch (c) {
        case op::End:
            return;
        case op::Var: {
            VarValue* v = variable(static_cast<std::uint32_t>(readInt32(code, pos)));
            stack_.push_back(ArgItem{v ? v->value() : Value(), v});
            break;
        }
        case op::Float:
            stack_.push_back(ArgItem{Value::real(ReadFloat(code, pos)), nullptr});
            break;
        case op::Text: {
            const auto length = static_cast<std::uint32_t>(readInt32(code, pos));
            // A length beyond the end of the code is cut to the bytes that are left.
            const std::size_t n = std::min<std::size_t>(length, code.size() - pos);
            stack_.push_back(ArgItem{Value::text(std::string(code.begin() + static_cast<std::ptrdiff_t>(pos),
                                                             code.begin() + static_cast<std::ptrdiff_t>(pos + n))),
                                     nullptr});
            pos += n;
            break;
        }
        case op::Null:
            stack_.push_back(ArgItem{});
            break;
        case op::Element: {
            VarValue* v = variable(static_cast<std::uint32_t>(readInt32(code, pos)));
            // Several indexes leave several values; the last one counts.
            const Value index = subExpression(code, pos);
            stack_.push_back(ArgItem{v ? v->getElement(index) : Value(), v});
            break;
        }
        case op::RowCount:
            stack_.push_back(ArgItem{Value::integer(ctx_.rowsAffected), nullptr});
            break;
        case op::False:
        case op::True:
            stack_.push_back(ArgItem{Value::boolean(c == op::True), nullptr});
            break;
        case op::Int32:
            stack_.push_back(ArgItem{Value::int32(readInt32(code, pos)), nullptr});
            break;
        case op::Int64:
            stack_.push_back(ArgItem{Value::int64(ReadInt64(code, pos)), nullptr});
            break;
        case op::Operator:
            if (pos >= code.size()) return;
            applyOperator(code[pos++], code, pos);
            break;
        case op::Call:
            call(code, pos);
            break;
        default:
            break;  // unknown codes carry no operands
        }
    }
}

void Evaluator::applyOperator(std::uint8_t o, const std::vector<std::uint8_t>& code, std::size_t& pos) {
    // Unary operators take only B.
    switch (o) {
    case op::Neg: {
        Value b = pop();
        stack_.push_back(ArgItem{negate(b), nullptr});
        return;
    }
    case op::Plus:
        // The value stays, but without its source it is a mere expression, so a function can no
        // longer write to the variable through it.
        if (!stack_.empty()) stack_.back().source = nullptr;
        return;
    case op::Not: {
        Value b = pop();
        stack_.push_back(ArgItem{logicalNot(b), nullptr});
        return;
    }
    case op::IsNull:
    case op::IsNotNull: {
        const bool isNull = pop().isNull();
        stack_.push_back(ArgItem{Value::boolean(o == op::IsNull ? isNull : !isNull), nullptr});
        return;
    }
    case op::In: {
        const Value b = pop();
        // The tested value was pushed before the operator; behind it come the position where the
        // list ends and the candidates, each a sub-expression. The search stops at the first
        // match, and pos then jumps over the candidates that were not evaluated.
        const auto end = static_cast<std::size_t>(static_cast<std::uint32_t>(readInt32(code, pos)));
        bool found = false;
        while (!found && pos + 1 < end && pos < code.size()) found = equals(subExpression(code, pos), b);
        pos = std::max(pos, end);
        stack_.push_back(ArgItem{Value::boolean(found), nullptr});
        return;
    }
    default:
        break;
    }
    // The right operand lies on top: 7 - 2 pushes 7, then 2, so the first pop gives b = 2 and the
    // second a = 7.
    const Value b = pop();
    Value a = pop();
    Value r;
    switch (o) {
    case op::Add: r = add(a, b); break;
    case op::Sub: r = subtract(a, b); break;
    case op::Div: r = divide(a, b); break;
    case op::Mul: r = multiply(a, b); break;
    // a is given away so that its text buffer can be reused while a chain of concatenations grows.
    case op::Concat: r = concat(std::move(a), b); break;
    // Comparisons give a Boolean even for NULL operands, since compare ranks NULL below other
    // values; arithmetic and concat give NULL there.
    case op::Lt: r = Value::boolean(compare(a, b) < 0); break;
    case op::Le:
    case op::NotGt: r = Value::boolean(compare(a, b) <= 0); break;
    case op::Gt: r = Value::boolean(compare(a, b) > 0); break;
    case op::Ge:
    case op::NotLt: r = Value::boolean(compare(a, b) >= 0); break;
    case op::Ne: r = Value::boolean(!equals(a, b)); break;
    case op::Eq: r = Value::boolean(equals(a, b)); break;
    case op::And: r = logicalAnd(a, b); break;
    case op::Or: r = logicalOr(a, b); break;
    default:
        stack_.push_back(ArgItem{a, nullptr});  // an unknown operator takes B only
        return;
    }
    stack_.push_back(ArgItem{std::move(r), nullptr});
}

void Evaluator::call(const std::vector<std::uint8_t>& code, std::size_t& pos) {
    // Read as unsigned, so a negative row fails the range check too.
    const auto row = static_cast<std::uint32_t>(readInt32(code, pos));
    if (row >= ctx_.functions.size())
        throw BlockError(BlockError::Kind::Operation, "Unknown function.");
    const BoundFunction& f = ctx_.functions[row];
    // Rows with a variable number of arguments carry the count in the code; the others take
    // their fixed count (surplus arguments of a row of no arguments are left below the value).
    const std::size_t count = f.paramCount < 0 ? static_cast<std::size_t>(std::max(0, readInt32(code, pos)))
                                                : static_cast<std::size_t>(f.paramCount);
    // Bodies rely on their argument count; code that promises fewer values than it pushed is broken.
    if (count > stack_.size() || (f.paramCount < 0 && count < static_cast<std::size_t>(-f.paramCount)))
        throw BlockError(BlockError::Kind::Argument, std::string(f.name) + ": Not enough actual parameters");
    // Noted before the body is looked at or run, so the name is there when the call fails in
    // either step.
    if (ctx_.calledFunction) *ctx_.calledFunction = std::string(f.name);
    if (!f.body)
        throw BlockError(BlockError::Kind::Operation, std::string(f.name) + " is not available in this build");
    const std::size_t first = stack_.size() - count;
    // The arguments are the top count values in place: with 5 values and count = 2, first is 3.
    // The span points into the stack, so nothing may be pushed on it before the body returns.
    CallContext call{std::span<ArgItem>(stack_.data() + first, count), result_, ctx_.block};
    f.body(call);
    stack_.resize(first);
    // Copied and kept: result_ is not reset here, so a body that sets nothing leaves an earlier
    // call's value as its own.
    stack_.push_back(ArgItem{result_, nullptr});
}

}  // namespace tarnwick::block
