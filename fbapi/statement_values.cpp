// Column getters: straight out of the client's buffers; blobs and arrays
// are read whole through the transaction of the last execute.
#include "fbapi/error.h"
#include "fbapi/isc_convert.h"
#include "fbapi/statement_impl.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace fbapi {

namespace {

// Copies the bytes out instead of casting the pointer, so the buffer needs neither alignment nor
// an object of type T. Nothing checks the size: the caller must pick the T that matches the slot's
// type.
template <typename T>
T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Widens to 64 bits without applying the scale. The default branch reads eight bytes, so callers
// first make sure the type is SQL_SHORT, SQL_LONG or SQL_INT64.
std::int64_t loadInteger(const Slot& s) {
    switch (s.type) {
        case SQL_SHORT: return load<short>(s.data);
        case SQL_LONG: return load<ISC_LONG>(s.data);
        default: return load<ISC_INT64>(s.data);
    }
}

// CHAR columns come padded to their byte size; a multi-byte character set
// pads beyond the declared length, so keep only that many characters.
std::string_view charText(const Slot& s) {
    std::string_view t(s.data, static_cast<std::size_t>(s.length));
    // The low byte of the subtype is the character set id; the collation above it is masked off.
    const int bpc = detail::bytesPerChar(s.subType & 0xFF);
    if (bpc <= 1) return t;
    // For a CHAR(3) at four bytes a character, length is 12 and chars is 3. Holding "éa", the
    // buffer has 3 bytes of text and 9 blanks; the loop steps over é (2 bytes), a and one blank,
    // and returns 4 bytes. Continuation bytes are told by UTF-8's 10xxxxxx pattern.
    std::size_t chars = static_cast<std::size_t>(s.length) / bpc, i = 0;
    for (std::size_t n = 0; i < t.size() && n < chars; ++n) {
        ++i;
        while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    }
    return t.substr(0, i);
}

std::string_view rawText(const Slot& s) {
    // A VARCHAR buffer starts with a two-byte length, and the characters follow it. The view
    // points into the slot and copies nothing.
    if (s.type == SQL_VARYING) return {s.data + 2, load<unsigned short>(s.data)};
    return charText(s);
}

Error notConvertible(const char* what) { return Error(std::string("The column cannot be read as ") + what); }

}  // namespace

// The public getters all pass through here, so a bad index or a missing row throws before a buffer
// is touched. The index is checked first, which makes its error win when both are wrong.
const Slot& Statement::Impl::outSlot(int c) const {
    if (c < 0 || c >= static_cast<int>(outSlots.size()))
        throw Error("Column index " + std::to_string(c) + " out of range (" + std::to_string(outSlots.size()) +
                    " columns)");
    if (!hasRow) throw Error("No current row");
    return outSlots[c];
}

bool Statement::isNull(int c) const { return d_->outSlot(c).nullFlag != 0; }

// NULL reads as false, so a caller who must tell the two apart asks isNull() first. The other
// getters likewise return zero or an empty value for NULL.
bool Statement::getBool(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return false;
    if (s.type == SQL_BOOLEAN) return load<FB_BOOLEAN>(s.data) != 0;
    return value(c).asBool();
}

std::int64_t Statement::getInt64(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return 0;
    if (s.type == SQL_SHORT || s.type == SQL_LONG || s.type == SQL_INT64) {
        const std::int64_t v = loadInteger(s);
        // A NUMERIC(9,2) holding 1.50 arrives as 150 with scale -2, so it has to be brought to
        // scale 0 before it is a whole number.
        return s.scale == 0 ? v : Decimal{v, s.scale}.rescaled(0).value;
    }
    return value(c).asInt64();
}

Decimal Statement::getDecimal(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return {};
    // Raw integer and scale are passed on as they are, so 1.50 stays exactly 150 with scale -2 and
    // no rounding takes place.
    if (s.type == SQL_SHORT || s.type == SQL_LONG || s.type == SQL_INT64) return {loadInteger(s), s.scale};
    return value(c).asDecimal();
}

double Statement::getDouble(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return 0;
    if (s.type == SQL_DOUBLE || s.type == SQL_D_FLOAT) return load<double>(s.data);
    if (s.type == SQL_FLOAT) return load<float>(s.data);
    return value(c).asDouble();
}

// The view refers to the row buffer itself, so it must not be used once that buffer is refilled or
// freed; getText() returns a copy. The type is checked before the null flag, so a column of
// another type throws even when it is NULL.
std::string_view Statement::getTextView(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.type != SQL_TEXT && s.type != SQL_VARYING) throw notConvertible("a text view");
    if (s.nullFlag) return {};
    return rawText(s);
}

std::string Statement::getText(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return {};
    if (s.type == SQL_TEXT || s.type == SQL_VARYING) return std::string(rawText(s));
    return value(c).toString();
}

std::string Statement::getBytes(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return {};
    if (s.type == SQL_BLOB) return d_->readBlob(load<ISC_QUAD>(s.data));
    // Bytes keep the full padded buffer, where getText() would cut it to the declared characters:
    // a CHAR(3) at four bytes a character gives 12 bytes here.
    if (s.type == SQL_TEXT) return std::string(s.data, static_cast<std::size_t>(s.length));
    return getText(c);
}

Date Statement::getDate(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return {};
    if (s.type == SQL_TYPE_DATE) return detail::fromIscDate(load<ISC_DATE>(s.data));
    // Only the date half of a timestamp is used; getTime() takes the other half.
    if (s.type == SQL_TIMESTAMP) return detail::fromIscDate(load<ISC_TIMESTAMP>(s.data).timestamp_date);
    return value(c).asDate();
}

Time Statement::getTime(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return {};
    if (s.type == SQL_TYPE_TIME) return detail::fromIscTime(load<ISC_TIME>(s.data));
    if (s.type == SQL_TIMESTAMP) return detail::fromIscTime(load<ISC_TIMESTAMP>(s.data).timestamp_time);
    return value(c).asTime();
}

Timestamp Statement::getTimestamp(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return {};
    if (s.type == SQL_TIMESTAMP) {
        const auto ts = load<ISC_TIMESTAMP>(s.data);
        return {detail::fromIscDate(ts.timestamp_date), detail::fromIscTime(ts.timestamp_time)};
    }
    // A plain DATE carries no time, so the time half is a default-constructed Time.
    if (s.type == SQL_TYPE_DATE) return {detail::fromIscDate(load<ISC_DATE>(s.data)), {}};
    return value(c).asTimestamp();
}

// The typed getters fall back to this conversion for column types they don't load themselves. In
// turn it calls getDate(), getTime() and getTimestamp(), but just for types these load directly.
// Keep it so: a type that both sides hand over would recurse without end.
Value Statement::value(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return {};
    switch (s.type) {
        case SQL_TEXT:
        case SQL_VARYING:
            // Both branches copy the text, so the Value does not depend on the row buffer.
            if ((s.subType & 0xFF) == 1) return Value::bytes(std::string(rawText(s)));
            return Value::text(std::string(rawText(s)));
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: return Value::integer(loadInteger(s), s.scale);
        case SQL_FLOAT: {
            // The nearest double to the float's shortest text, so 0.1f reads as 0.1.
            char text[32];
            auto [end, ec] = std::to_chars(text, text + sizeof text, load<float>(s.data));
            // The widened float is the fallback if to_chars fails. The text has no terminating
            // zero, which is why from_chars gets its end explicitly.
            double d = load<float>(s.data);
            if (ec == std::errc()) std::from_chars(text, end, d);
            return Value::floating(d);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return Value::floating(load<double>(s.data));
        case SQL_TYPE_DATE: return Value::date(getDate(c));
        case SQL_TYPE_TIME: return Value::time(getTime(c));
        case SQL_TIMESTAMP: return Value::timestamp(getTimestamp(c));
        case SQL_BOOLEAN: return Value::boolean(load<FB_BOOLEAN>(s.data) != 0);
        case SQL_BLOB: {
            std::string content = d_->readBlob(load<ISC_QUAD>(s.data));
            if (s.subType == 1) return Value::text(std::move(content));
            return Value::bytes(std::move(content));
        }
        case SQL_ARRAY: return d_->readArray(c);
        default: return {};
    }
}

// Opens the blob, appends segments until the end marker and closes it. The attachment's mutex is
// held throughout, and the lock guard frees it on a throw too.
std::string Statement::Impl::readBlob(const ISC_QUAD& id) const {
    const ClientApi& a = api();
    std::lock_guard lock(att->mutex);
    // The API wants pointers to handles it may change; a local copy leaves the member alone in
    // this const method.
    isc_tr_handle trHandle = tr;
    isc_blob_handle blob = 0;
    ISC_STATUS_ARRAY status;
    a.isc_open_blob2(status, &att->handle, &trHandle, &blob, const_cast<ISC_QUAD*>(&id), 0, nullptr);
    check(a, status);
    std::string content;
    char buffer[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = a.isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
        if (rc == isc_segstr_eof) break;
        // isc_segment is no failure: it says the segment was longer than the buffer and the next
        // call goes on with the rest. A segment of 40000 bytes comes as 32768 and then 7232.
        if (rc && rc != isc_segment) {
            // Closing writes to a status vector of its own, so that check() still sees why reading
            // failed.
            ISC_STATUS_ARRAY ignored;
            a.isc_close_blob(ignored, &blob);
            check(a, status);
        }
        content.append(buffer, got);
    }
    a.isc_close_blob(status, &blob);
    check(a, status);
    return content;
}

// Bounds are inclusive, and a varying element has two length bytes on top of its declared length.
// So numeric(9,2)[2:4] takes 3 * 4 = 12 bytes, and varchar(3)[2] takes 2 * (3 + 2) = 10.
std::size_t arraySliceSize(const ISC_ARRAY_DESC& desc) {
    std::size_t count = 1;
    for (int d = 0; d < desc.array_desc_dimensions; ++d) {
        const auto& b = desc.array_desc_bounds[d];
        count *= static_cast<std::size_t>(b.array_bound_upper - b.array_bound_lower + 1);
    }
    std::size_t elementSize = desc.array_desc_length;
    if (desc.array_desc_dtype == blr_varying) elementSize += 2;
    return count * elementSize;
}

// Indexes columns and slots without a check, so callers must already have gone through outSlot()
// and ruled out NULL. The descriptor is filled in for the caller, who needs it to take the bytes
// apart.
std::string Statement::Impl::readArraySlice(int c, ISC_ARRAY_DESC& desc) const {
    const Column& col = columns[c];
    const Slot& s = outSlots[c];
    const ClientApi& a = api();
    std::lock_guard lock(att->mutex);
    isc_tr_handle trHandle = tr;
    ISC_STATUS_ARRAY status;
    // Must come first: the bounds it looks up by table and column name determine the buffer size
    // below.
    a.isc_array_lookup_bounds(status, &att->handle, &trHandle, col.relation.c_str(), col.name.c_str(), &desc);
    check(a, status);
    std::string buffer(arraySliceSize(desc), '\0');
    ISC_LONG length = static_cast<ISC_LONG>(buffer.size());
    ISC_QUAD id = load<ISC_QUAD>(s.data);
    a.isc_array_get_slice(status, &att->handle, &trHandle, &id, &desc, buffer.data(), &length);
    check(a, status);
    return buffer;
}

// Returns the elements undecoded, in the layout that setBytes() takes for an array parameter.
std::string Statement::getArraySlice(int c) const {
    const Slot& s = d_->outSlot(c);
    if (s.nullFlag) return {};
    if (s.type != SQL_ARRAY) throw Error("Column " + std::to_string(c) + " is no array");
    ISC_ARRAY_DESC desc{};
    return d_->readArraySlice(c, desc);
}

Value Statement::Impl::readArray(int c) const {
    ISC_ARRAY_DESC desc{};
    const std::string buffer = readArraySlice(c, desc);
    auto data = std::make_shared<ArrayData>();
    std::size_t count = 1;
    for (int d = 0; d < desc.array_desc_dimensions; ++d) {
        const auto& b = desc.array_desc_bounds[d];
        data->bounds.emplace_back(b.array_bound_lower, b.array_bound_upper);
        count *= static_cast<std::size_t>(b.array_bound_upper - b.array_bound_lower + 1);
    }
    // The same element size as in arraySliceSize(); if the two differed, the loop would read wrong
    // offsets or run past the buffer.
    std::size_t elementSize = desc.array_desc_length;
    if (desc.array_desc_dtype == blr_varying) elementSize += 2;
    const int scale = desc.array_desc_scale;
    for (std::size_t i = 0; i < count; ++i) {
        // Elements lie one after another in a flat list, whatever the number of dimensions. With
        // varchar(3) the second one starts at byte 5.
        const char* p = buffer.data() + i * elementSize;
        switch (desc.array_desc_dtype) {
            case blr_short: data->elements.push_back(Value::integer(load<short>(p), scale)); break;
            case blr_long: data->elements.push_back(Value::integer(load<ISC_LONG>(p), scale)); break;
            case blr_int64: data->elements.push_back(Value::integer(load<ISC_INT64>(p), scale)); break;
            case blr_float: data->elements.push_back(Value::floating(load<float>(p))); break;
            case blr_double: data->elements.push_back(Value::floating(load<double>(p))); break;
            case blr_sql_date: data->elements.push_back(Value::date(detail::fromIscDate(load<ISC_DATE>(p)))); break;
            case blr_sql_time: data->elements.push_back(Value::time(detail::fromIscTime(load<ISC_TIME>(p)))); break;
            case blr_timestamp: {
                const auto ts = load<ISC_TIMESTAMP>(p);
                data->elements.push_back(
                    Value::timestamp({detail::fromIscDate(ts.timestamp_date), detail::fromIscTime(ts.timestamp_time)}));
                break;
            }
            case blr_bool: data->elements.push_back(Value::boolean(*p != 0)); break;
            case blr_varying: {
                // Capping the stored length at the declared one keeps the read inside this
                // element.
                const auto len = std::min<std::size_t>(load<unsigned short>(p), desc.array_desc_length);
                data->elements.push_back(Value::text(std::string(p + 2, len)));
                break;
            }
            default: {  // text: fixed length, blank or zero padded
                std::string t(p, desc.array_desc_length);
                while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
                data->elements.push_back(Value::text(std::move(t)));
                break;
            }
        }
    }
    return Value::array(std::move(data));
}

}  // namespace fbapi
