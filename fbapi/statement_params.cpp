// Parameter setters: straight into the client's buffers where the types
// match; otherwise the value goes as text and the server converts it.
#include "fbapi/error.h"
#include "fbapi/isc_convert.h"
#include "fbapi/statement_impl.h"
#include "fbapi/text_util.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace fbapi {

// Entry point of the typed setters. A slot left over from an earlier value as coerced text or
// queued blob content is first put back to its described form, so a setter can rely on s.data, the
// type and the scale. The null flag is left alone; the setter must set it itself.
Slot& Statement::Impl::inSlot(int i) {
    if (!prepared) throw Error("The statement is not prepared");
    if (i < 0 || i >= static_cast<int>(inSlots.size()))
        throw Error("Parameter index " + std::to_string(i) + " out of range (" + std::to_string(inSlots.size()) +
                    " parameters)");
    Slot& s = inSlots[i];
    if (s.coerced || s.pendingBlob) restore(s);
    return s;
}

// Undoes sendAsText and setBlobContent. The XSQLVAR has to be reset along with the flags, because
// coercion points sqldata into pending and changes type, length, scale and sub type.
void Statement::Impl::restore(Slot& s) {
    s.coerced = false;
    s.pendingBlob = false;
    s.pendingArray = false;
    s.pending.clear();
    // The low bit of sqltype tells the client that the variable has a null indicator; without it
    // nullFlag would be ignored.
    s.var->sqltype = static_cast<ISC_SHORT>(s.type | 1);
    s.var->sqllen = s.length;
    s.var->sqlscale = s.scale;
    s.var->sqlsubtype = s.subType;
    s.var->sqldata = s.data;
}

namespace {

// Sends text for the server to convert to the parameter's type.
void sendAsText(Slot& s, std::string_view text) {
    // The length must fit the signed 16-bit sqllen, and 32765 bytes plus the two-byte length word
    // make 32767.
    if (text.size() > 32765) throw Error("Text parameter too long for a non-text parameter");
    // Layout of SQL_VARYING: a two-byte length, then the bytes. "abc" gives 5 bytes here, while
    // sqllen is 3 because it leaves out the length word.
    s.pending.resize(2 + text.size());
    const auto len = static_cast<unsigned short>(text.size());
    std::memcpy(s.pending.data(), &len, 2);
    std::memcpy(s.pending.data() + 2, text.data(), text.size());
    s.var->sqltype = SQL_VARYING | 1;
    s.var->sqllen = static_cast<ISC_SHORT>(text.size());
    s.var->sqlscale = 0;
    // Keep the character set of a text parameter so the server checks its length in characters.
    s.var->sqlsubtype = (s.type == SQL_TEXT || s.type == SQL_VARYING) ? s.subType : 0;
    // The client reads straight from pending, so the string must stay unchanged and in place until
    // the statement has run.
    s.var->sqldata = s.pending.data();
    s.coerced = true;
    s.nullFlag = 0;
}

// Only keeps a copy of the content: creating a blob needs a transaction, which a setter doesn't
// have. writeBlobs later turns the copy into a blob id. Empty bytes give an empty blob, not NULL.
void setBlobContent(Slot& s, std::string_view bytes, bool& anyPending) {
    s.pending.assign(bytes);
    s.pendingBlob = true;
    anyPending = true;
    s.nullFlag = 0;
}

// Copies sizeof v bytes, so callers must cast to the exact type of the described buffer first.
// memcpy makes the alignment of the buffer irrelevant.
template <typename T>
void store(Slot& s, T v) {
    std::memcpy(s.data, &v, sizeof v);
    s.nullFlag = 0;
}

void storeScaled(Slot& s, Decimal v) {
    // The range is tested on the rescaled value, not on the one given: 400 for a SMALLINT of scale
    // -2 becomes 40000, above 32767, and raises.
    const Decimal r = v.rescaled(s.scale);
    auto outOfRange = [&] {
        return Error("Numeric value " + v.toString() + " out of range for the parameter", -413, isc_arith_except);
    };
    switch (s.type) {
        case SQL_SHORT:
            if (r.value < std::numeric_limits<short>::min() || r.value > std::numeric_limits<short>::max()) throw outOfRange();
            store(s, static_cast<short>(r.value));
            break;
        case SQL_LONG:
            if (r.value < std::numeric_limits<ISC_LONG>::min() || r.value > std::numeric_limits<ISC_LONG>::max())
                throw outOfRange();
            store(s, static_cast<ISC_LONG>(r.value));
            break;
        // Callers test isInteger first, so this is SQL_INT64, whose range needs no check.
        default: store(s, static_cast<ISC_INT64>(r.value)); break;
    }
}

// True for NUMERIC and DECIMAL parameters held in these types too, which is why the callers go on
// to storeScaled.
bool isInteger(short t) { return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64; }

}  // namespace

void Statement::setNull(int i) {
    Slot& s = d_->inSlot(i);
    s.nullFlag = -1;
}

void Statement::clearParams() {
    for (std::size_t i = 0; i < d_->inSlots.size(); ++i) setNull(static_cast<int>(i));
    // Correct only after the loop: setNull goes through inSlot, which has dropped the queued
    // content of each slot.
    d_->anyPendingBlob = false;
}

void Statement::setBool(int i, bool v) {
    Slot& s = d_->inSlot(i);
    // An integer parameter gets 1 or 0 at scale 0, then rescaled: true is stored as 100 at scale
    // -2.
    if (s.type == SQL_BOOLEAN) store(s, static_cast<FB_BOOLEAN>(v ? FB_TRUE : FB_FALSE));
    else if (isInteger(s.type)) storeScaled(s, {v ? 1 : 0, 0});
    else sendAsText(s, v ? "TRUE" : "FALSE");
}

void Statement::setInt64(int i, std::int64_t v, int scale) {
    Slot& s = d_->inSlot(i);
    if (isInteger(s.type)) storeScaled(s, {v, scale});
    else if (s.type == SQL_DOUBLE || s.type == SQL_FLOAT) {
        const double dv = Value::integer(v, scale).asDouble();
        if (s.type == SQL_DOUBLE) store(s, dv);
        else store(s, static_cast<float>(dv));
    } else if (s.type == SQL_BLOB) setBlobContent(s, Decimal{v, scale}.toString(), d_->anyPendingBlob);
    else sendAsText(s, Decimal{v, scale}.toString());
}

void Statement::setDouble(int i, double v) {
    Slot& s = d_->inSlot(i);
    if (s.type == SQL_DOUBLE) store(s, v);
    else if (s.type == SQL_FLOAT) store(s, static_cast<float>(v));
    else if (isInteger(s.type)) {
        // NaN and infinity have no decimal form, so they are refused before the conversion.
        if (!std::isfinite(v)) throw Error("Floating value out of numeric range", -413, isc_arith_except);
        storeScaled(s, Value::floating(v).asDecimal());
    } else if (s.type == SQL_BLOB) setBlobContent(s, Value::floating(v).toString(), d_->anyPendingBlob);
    else sendAsText(s, Value::floating(v).toString());
}

void Statement::setText(int i, std::string_view v) {
    Slot& s = d_->inSlot(i);
    // Text longer than the buffer fails this test and the next, and ends in sendAsText: it is
    // never cut here, the server decides.
    if (s.type == SQL_VARYING && v.size() <= static_cast<std::size_t>(s.length)) {
        const auto len = static_cast<unsigned short>(v.size());
        std::memcpy(s.data, &len, 2);
        std::memcpy(s.data + 2, v.data(), v.size());
        s.nullFlag = 0;
    } else if (s.type == SQL_TEXT && v.size() <= static_cast<std::size_t>(s.length)) {
        // CHAR has a fixed length, so the rest of the buffer must be overwritten too, or the tail
        // of an earlier, longer value would be sent.
        std::memcpy(s.data, v.data(), v.size());
        // CHAR pads with blanks, binary CHAR (OCTETS) with zero bytes, as the server does.
        std::memset(s.data + v.size(), (s.subType & 0xFF) == 1 ? 0 : ' ', s.length - v.size());
        s.nullFlag = 0;
    } else if (s.type == SQL_BLOB) {
        setBlobContent(s, v, d_->anyPendingBlob);
    } else if (s.type == SQL_BOOLEAN) {
        store(s, static_cast<FB_BOOLEAN>(Value::text(std::string(v)).asBool() ? FB_TRUE : FB_FALSE));
    } else if (isInteger(s.type)) {
        // Exact: numbers never pass through a double.
        if (auto d = Decimal::parse(v)) storeScaled(s, *d);
        else sendAsText(s, v);
    } else {
        sendAsText(s, v);
    }
}

void Statement::setBytes(int i, std::string_view v) {
    Slot& s = d_->inSlot(i);
    if (s.type == SQL_BLOB) setBlobContent(s, v, d_->anyPendingBlob);
    else if (s.type == SQL_ARRAY) {
        setBlobContent(s, v, d_->anyPendingBlob);
        // Must follow setBlobContent: the array shares its queue, and this flag makes writeBlobs
        // hand the slot to writeArray.
        s.pendingArray = true;
    } else setText(i, v);
}

void Statement::setDate(int i, const Date& v) {
    Slot& s = d_->inSlot(i);
    // A date in a TIMESTAMP parameter means midnight, time 0.
    if (s.type == SQL_TYPE_DATE) store(s, detail::toIscDate(v));
    else if (s.type == SQL_TIMESTAMP) store(s, ISC_TIMESTAMP{detail::toIscDate(v), 0});
    else sendAsText(s, formatDate(v));
}

void Statement::setTime(int i, const Time& v) {
    Slot& s = d_->inSlot(i);
    if (s.type == SQL_TYPE_TIME) store(s, detail::toIscTime(v));
    else sendAsText(s, formatTime(v));
}

void Statement::setTimestamp(int i, const Timestamp& v) {
    Slot& s = d_->inSlot(i);
    if (s.type == SQL_TIMESTAMP) store(s, ISC_TIMESTAMP{detail::toIscDate(v.date), detail::toIscTime(v.time)});
    else if (s.type == SQL_TYPE_DATE) store(s, detail::toIscDate(v.date));
    else if (s.type == SQL_TYPE_TIME) store(s, detail::toIscTime(v.time));
    else sendAsText(s, formatTimestamp(v));
}

void Statement::set(int i, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: setNull(i); break;
        case Value::Kind::Bool: setBool(i, v.asBool()); break;
        case Value::Kind::Int: setDecimal(i, v.asDecimal()); break;
        case Value::Kind::Double: setDouble(i, v.asDouble()); break;
        case Value::Kind::Text: setText(i, v.bytesRef()); break;
        case Value::Kind::Bytes: setBytes(i, v.bytesRef()); break;
        case Value::Kind::Date: setDate(i, v.asDate()); break;
        case Value::Kind::Time: setTime(i, v.asTime()); break;
        case Value::Kind::Timestamp: setTimestamp(i, v.asTimestamp()); break;
        // The raw slice of an array can still be sent as Bytes, which leads to setBytes.
        case Value::Kind::Array: throw Error("Array parameters are not supported: arrays are read-only");
    }
}

void Statement::set(std::string_view name, const Value& v) {
    bool found = false;
    for (std::size_t i = 0; i < d_->names.size(); ++i) {
        // No break after a match, since one name may stand at several positions. If a setter
        // raises, the positions before it keep the new value.
        if (equalsNoCase(d_->names[i], name)) {
            set(static_cast<int>(i), v);
            found = true;
        }
    }
    if (!found) throw Error("Unknown parameter \"" + std::string(name) + "\"");
}

// Turns queued content into blobs or arrays in the given transaction and puts their ids into the
// parameter buffers, so it must run before the statement is sent. The queued content stays in the
// slot.
void Statement::Impl::writeBlobs(isc_tr_handle* trHandle) {
    const ClientApi& a = api();
    for (Slot& s : inSlots) {
        if (!s.pendingBlob || s.nullFlag) continue;
        if (s.pendingArray) {
            writeArray(s, trHandle);
            continue;
        }
        isc_blob_handle blob = 0;
        ISC_QUAD id{};
        ISC_STATUS_ARRAY status;
        a.isc_create_blob2(status, &att->handle, trHandle, &blob, &id, 0, nullptr);
        check(a, status);
        std::size_t pos = 0;
        const std::size_t segment = 32768;
        // isc_put_segment takes a 16-bit length, so content goes in pieces: 70000 bytes as 32768,
        // 32768 and 4464.
        while (pos < s.pending.size()) {
            const std::size_t n = std::min(segment, s.pending.size() - pos);
            if (a.isc_put_segment(status, &blob, static_cast<unsigned short>(n), s.pending.data() + pos)) {
                // A separate status vector keeps the error of the failed write for check;
                // cancelling into status would overwrite it.
                ISC_STATUS_ARRAY ignored;
                a.isc_cancel_blob(ignored, &blob);
                check(a, status);
            }
            pos += n;
        }
        a.isc_close_blob(status, &blob);
        check(a, status);
        // The id is stored only once the blob is closed without error.
        std::memcpy(s.data, &id, sizeof id);
    }
}

void Statement::Impl::writeArray(Slot& s, isc_tr_handle* trHandle) {
    const ClientApi& a = api();
    // s must be an element of inSlots itself, not a copy: its position finds the matching entry in
    // params.
    const auto index = static_cast<std::size_t>(&s - inSlots.data());
    const Column& col = params[index];
    // The array bounds are looked up by table and column name, which an expression lacks.
    if (col.relation.empty() || col.name.empty())
        throw Error("An array parameter must stand for a table column (INSERT or UPDATE of the column)");
    ISC_ARRAY_DESC desc{};
    ISC_STATUS_ARRAY status;
    a.isc_array_lookup_bounds(status, &att->handle, trHandle, col.relation.c_str(), col.name.c_str(), &desc);
    check(a, status);
    ISC_QUAD id{};
    ISC_LONG length = static_cast<ISC_LONG>(s.pending.size());
    // The client reads as many bytes as the descriptor implies, so a shorter string would be read
    // past its end. Four INTEGER elements, for instance, need exactly 16 bytes.
    if (static_cast<std::size_t>(length) != arraySliceSize(desc))
        throw Error("The array slice of " + col.relation + "." + col.name + " has " + std::to_string(length) +
                    " bytes; its descriptor needs " + std::to_string(arraySliceSize(desc)));
    a.isc_array_put_slice(status, &att->handle, trHandle, &id, &desc, s.pending.data(), &length);
    check(a, status);
    std::memcpy(s.data, &id, sizeof id);
}

}  // namespace fbapi
