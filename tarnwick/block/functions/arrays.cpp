// Array values and the elements of block variables.
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/text_helpers.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/operators.h"
#include "tarnwick/block/utf8.h"

#include <algorithm>
#include <vector>

namespace tarnwick::block {

namespace {

// Without arguments the result is an empty array, not null.
void uvac_Array(CallContext& c) {
    ArrayValue a;
    a.items.reserve(c.count());
    for (const ArgItem& item : c.args) a.items.push_back(item.value);
    c.result = Value::array(std::move(a));
}

// Pieces between separators keep their empty neighbours: "a,,b" split at "," gives "a", "" and
// "b". An empty separator skips the search, so the whole text becomes the only element.
void uvac_Explode(CallContext& c) {
    const std::string separator = toText(c.arg(0));
    const std::string s = toText(c.arg(1));
    ArrayValue a;
    std::size_t from = 0;
    if (!separator.empty()) {
        for (std::size_t at; (at = s.find(separator, from)) != std::string::npos; from = at + separator.size())
            a.items.push_back(Value::text(s.substr(from, at - from)));
    }
    // The rest after the last separator is added even when it is empty, so the result has at least
    // one element: "a," gives "a" and "".
    a.items.push_back(Value::text(s.substr(from)));
    c.result = Value::array(std::move(a));
}

// Gives the highest index, one less than the slot count: 3 slots give 2. A variable without slots
// gives 0, the same as one with a single slot.
void uvac_High(CallContext& c) {
    const std::size_t count = c.requireVar(0, "uvac_High").slotCount();
    c.result = Value::integer(count > 0 ? static_cast<std::int64_t>(count) - 1 : 0);
}

void uvac_SetLength(CallContext& c) {
    VarValue& v = c.requireVar(0, "uvac_SetLength");
    c.result = Value::integer(static_cast<std::int64_t>(v.setElementCount(c.arg(1))));
}

// Returns the shift count as it was passed, or 0 when the first argument is no variable; that case
// is not an error here.
void uvac_ShiftRecord(CallContext& c) {
    c.result = Value::int32(0);
    VarValue* v = c.var(0);
    if (!v) return;
    const std::int64_t k = toInt64(c.arg(1));
    c.result = Value::integer(k);
    v->rotateElements(k);
}

// Compares two variables element by element: the first index that differs with how it differs, or
// nothing when the variables cannot be compared (no variable, other element counts).
struct RecordDifference {
    bool comparable = false;
    bool failed = false;   // a comparison raised an error
    // Stays -1 when no element differs.
    std::int64_t index = -1;
    // The result of compare in an ordered run; an unordered run knows only 0 and 1.
    int order = 0;
};

// Stops at the first difference or failing comparison. A failure sets index but leaves order at 0,
// so a caller that reads order must look at failed first, or it would take the records for equal.
RecordDifference compareRecords(CallContext& c, bool ordered) {
    RecordDifference d;
    VarValue* a = c.var(0);
    VarValue* b = c.var(1);
    if (!a || !b || a->slotCount() != b->slotCount()) return d;
    d.comparable = true;
    // The slot counts were found equal above, so one index serves both variables.
    for (std::size_t i = 0; i < a->slotCount(); ++i) {
        const Value x = a->getElementAt(static_cast<std::int64_t>(i));
        const Value y = b->getElementAt(static_cast<std::int64_t>(i));
        int order;
        try {
            order = ordered ? compare(x, y) : (equals(x, y) ? 0 : 1);
        } catch (const BlockError&) {
            d.failed = true;
            d.index = static_cast<std::int64_t>(i);
            return d;
        }
        if (order != 0) {
            d.index = static_cast<std::int64_t>(i);
            d.order = order;
            return d;
        }
    }
    return d;
}

// Gives -1 for equal records and null for ones that cannot be compared. An element whose
// comparison raises an error counts as the difference: if that happens at element 2, the result is
// 2.
void uvac_CmpRecords(CallContext& c) {
    const RecordDifference d = compareRecords(c, false);
    c.result = d.comparable ? Value::integer(d.index) : Value();
}

// Unlike uvac_CmpRecords, a failing comparison gives null here, since there is no order to report.
void uvac_CmpRecords2(CallContext& c) {
    const RecordDifference d = compareRecords(c, true);
    c.result = d.comparable && !d.failed ? Value::int32(d.order) : Value();
}

// Returns the lowest matching index, or null when nothing matches. A BlockError from a comparison
// is not caught here and ends the search.
void uvac_IndexOfValue(CallContext& c) {
    const VarValue& v = c.requireVar(0, "uvac_IndexOfValue");
    c.result = Value();
    for (std::size_t i = 0; i < v.elementLength(); ++i) {
        if (equals(v.getElementAt(static_cast<std::int64_t>(i)), c.arg(1))) {
            c.result = Value::integer(static_cast<std::int64_t>(i));
            return;
        }
    }
}

// Splits the line in one pass over its code points. With quote " and delimiter , the line a,"b,c"
// stores two elements: the comma between b and c is met while quoted is true and stays in the
// field.
void uvac_ParseCSVLine(CallContext& c) {
    VarValue& dest = c.requireVar(0, "uvac_ParseCSVLine");
    const std::string line = toText(c.arg(1));
    const std::string quoteText = toText(c.arg(2));
    const std::string delimiterText = toText(c.arg(3));
    const std::int64_t options = toInt64(c.arg(4));
    const bool emptyAsNull = (options & 1) != 0;
    // The other arguments are already copied into locals, so clearing the variable cannot disturb
    // them.
    dest.clearElements();

    std::vector<char32_t> delimiters;
    // Each code point is a delimiter of its own, so ";," splits at either character, not at the
    // pair. The loop has no step because decode moves pos forward.
    for (std::size_t pos = 0; pos < delimiterText.size();) delimiters.push_back(utf8::decode(delimiterText, pos));
    if (delimiters.empty()) delimiters.push_back(',');
    std::string quote;
    if (!quoteText.empty()) {
        std::size_t pos = 0;
        // Only the first code point of the quote text is used; an empty text leaves quote empty
        // and turns quoting off.
        quote = utf8::fromCodePoint(utf8::decode(quoteText, pos));
    }
    const auto startsWithQuote = [&](std::string_view t) { return !quote.empty() && t.substr(0, quote.size()) == quote; };

    // Serves both as the next index to write and as the count returned.
    std::int64_t stored = 0;
    std::string field;
    bool quoted = false;
    const auto store = [&](Value v) { dest.setElementAt(stored++, std::move(v)); };
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t start = pos;
        const char32_t ch = utf8::decode(line, pos);
        const std::string_view raw(line.data() + start, pos - start);
        const bool isDelimiter = std::find(delimiters.begin(), delimiters.end(), ch) != delimiters.end();
        if (!isDelimiter || quoted) {
            // The quote characters are kept in the field, since the check at its end looks for a
            // leading quote. A doubled quote toggles twice and leaves the state as it was.
            if (!quote.empty() && raw == quote) quoted = !quoted;
            field += raw;
            continue;
        }
        // Trimming decides only how the field is treated; an unquoted field is stored untrimmed.
        const std::string_view t = trimControls(field);
        if (startsWithQuote(t)) store(Value::text(dequote(t, quote)));
        else if (t.empty() && emptyAsNull) store(Value());
        else store(Value::text(field));
        // The view t points into field, so the field may be cleared only after t has been used.
        field.clear();
    }
    // No delimiter follows the last field, so it is stored here, and only if something is left
    // after trimming.
    const std::string_view t = trimControls(field);
    if (!t.empty()) store(Value::text(startsWithQuote(t) ? dequote(t, quote) : field));
    c.result = Value::integer(stored);
}

const BodyEntry kBodies[] = {
    {"uvac_Array", uvac_Array},
    {"uvac_Explode", uvac_Explode},
    {"uvac_High", uvac_High},
    {"uvac_SetLength", uvac_SetLength},
    {"uvac_ShiftRecord", uvac_ShiftRecord},
    {"uvac_CmpRecords", uvac_CmpRecords},
    {"uvac_CmpRecords2", uvac_CmpRecords2},
    {"uvac_IndexOfValue", uvac_IndexOfValue},
    {"uvac_ParseCSVLine", uvac_ParseCSVLine},
};

}  // namespace

std::span<const BodyEntry> arrayBodies() { return kBodies; }

}  // namespace tarnwick::block
