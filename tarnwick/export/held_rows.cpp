/*
 * Packs rows into blocks of bytes and gives them back in the order they came, so that many rows
 * can be held in little memory. A row is its count of values, then for each value a tag byte with
 * kind and flags, followed by its numbers or raw bytes. append writes this layout, while take,
 * forEachText and Skip read it, so a change to one must be made in all. A row never runs from one
 * block into the next, which lets take free a block once its rows are out.
 */
#include "tarnwick/export/held_rows.h"

#include <cstring>

namespace tarnwick::exporting {

namespace {

using Kind = ExportValue::Kind;

// A value's first byte: its kind, and flags that spare the bytes after it.
constexpr unsigned kKindBits = 0x07;
// Both flags use the same bit; the kind in the lower three bits tells which one is meant.
constexpr unsigned kTrue = 0x08;      // a boolean's value
constexpr unsigned kMidnight = 0x08;  // a date-time's time is 00:00:00.0000, not written

// The most bytes a value other than a text needs: a kind byte and seven numbers of 10 bytes.
constexpr std::size_t kMostFixed = 1 + 7 * 10;

// Puts the sign in the lowest bit so that small negative numbers stay short as well: 0, -1, 1, -2
// become 0, 1, 2, 3. Without it, -1 would take ten bytes.
std::uint64_t ZigZag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

// The reverse: 3 gives 1 from the shift, and the set low bit flips all bits of that to -2.
std::int64_t UnZigZag(std::uint64_t u) { return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1); }

// Seven bits to a byte, lowest first, the top bit saying that more follow: 300 becomes AC 02. A
// 64-bit number takes at most ten bytes. The room is not tested here; append has reserved it.
char* PutUnsigned(char* p, std::uint64_t u) {
    while (u >= 0x80) {
        *p++ = static_cast<char>(u | 0x80);
        u >>= 7;
    }
    *p++ = static_cast<char>(u);
    return p;
}

char* PutSigned(char* p, std::int64_t v) { return PutUnsigned(p, ZigZag(v)); }

// Reads until a byte without the top bit and knows no end of its own, so p must stand exactly at
// the start of a number written by PutUnsigned.
std::uint64_t GetUnsigned(const char*& p) {
    std::uint64_t u = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        u |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (b < 0x80) return u;
    }
}

std::int64_t GetSigned(const char*& p) { return UnZigZag(GetUnsigned(p)); }

int GetInt(const char*& p) { return static_cast<int>(GetSigned(p)); }

// Moves p past one value; for a text, says where its bytes are.
void Skip(const char*& p, std::string_view* text) {
    const auto tag = static_cast<unsigned char>(*p++);
    switch (static_cast<Kind>(tag & kKindBits)) {
        case Kind::Null:
        case Kind::Boolean: break;
        // The value itself is not wanted, so passing over its bytes is enough and the sign need
        // not be restored.
        case Kind::Integer: GetUnsigned(p); break;
        case Kind::Exact:
            GetUnsigned(p);
            GetUnsigned(p);
            break;
        case Kind::Real: p += sizeof(double); break;
        case Kind::Text: {
            const auto n = static_cast<std::size_t>(GetUnsigned(p));
            if (text) *text = std::string_view(p, n);
            p += n;
            break;
        }
        case Kind::DateTime:
            // The tag must be looked at here: a date-time at midnight has three numbers, any other
            // seven.
            for (int i = 0; i < ((tag & kMidnight) ? 3 : 7); ++i) GetUnsigned(p);
            break;
    }
}

}  // namespace

void HeldRows::append(const std::vector<ExportValue>& row) {
    std::size_t most = 10;  // the count of values
    // An upper bound, not the exact size: a text needs its tag, up to ten bytes of length and its
    // characters.
    for (const ExportValue& v : row) most += v.kind == Kind::Text ? 11 + v.text.size() : kMostFixed;
    // A row that might not fit in the rest of the last block starts a new one, and a row larger
    // than kBlock gets a block of its own size. The tail left behind is never read, since used
    // marks the end.
    if (blocks_.empty() || blocks_.back().memory.size() - blocks_.back().used < most)
        blocks_.push_back({BulkMemory(std::max(kBlock, most)), 0});
    Block& b = blocks_.back();
    char* const start = b.memory.data() + b.used;
    char* p = PutUnsigned(start, row.size());
    for (const ExportValue& v : row) {
        const auto kind = static_cast<unsigned>(v.kind);
        switch (v.kind) {
            case Kind::Null: *p++ = static_cast<char>(kind); break;
            case Kind::Boolean: *p++ = static_cast<char>(kind | (v.boolean ? kTrue : 0)); break;
            case Kind::Integer:
                *p++ = static_cast<char>(kind);
                p = PutSigned(p, v.integer);
                break;
            case Kind::Exact:
                *p++ = static_cast<char>(kind);
                p = PutSigned(p, v.scale);
                p = PutSigned(p, v.integer);
                break;
            case Kind::Real:
                *p++ = static_cast<char>(kind);
                // Copied bit for bit, so the number comes back exactly; memcpy because p need not
                // be aligned for a double.
                std::memcpy(p, &v.real, sizeof v.real);
                p += sizeof v.real;
                break;
            case Kind::Text:
                *p++ = static_cast<char>(kind);
                p = PutUnsigned(p, v.text.size());
                std::memcpy(p, v.text.data(), v.text.size());
                p += v.text.size();
                break;
            case Kind::DateTime: {
                const fbapi::Time& t = v.time;
                // Spares four numbers for plain dates: 2024-01-01 takes five bytes, the tag, two
                // for the year and one each for month and day.
                const bool midnight = t.hour == 0 && t.minute == 0 && t.second == 0 && t.fraction == 0;
                *p++ = static_cast<char>(kind | (midnight ? kMidnight : 0));
                p = PutSigned(p, v.date.year);
                p = PutSigned(p, v.date.month);
                p = PutSigned(p, v.date.day);
                if (!midnight) {
                    p = PutSigned(p, t.hour);
                    p = PutSigned(p, t.minute);
                    p = PutSigned(p, t.second);
                    p = PutSigned(p, t.fraction);
                }
                break;
            }
        }
    }
    b.used += static_cast<std::size_t>(p - start);
    ++rows_;
}

// Fills the caller's row in place, so its strings can reuse their memory. Only the members that
// belong to a value's kind are set; the others may still hold an earlier row's data, so kind must
// be read first.
bool HeldRows::take(std::vector<ExportValue>& row) {
    if (taken_ == rows_) return false;
    // A row is still due, so when this block is used up there is a next one. The emptied block
    // stays in the vector to keep the indexes valid.
    if (readAt_ == blocks_[readBlock_].used) {
        blocks_[readBlock_] = {};  // wholly given out
        ++readBlock_;
        readAt_ = 0;
    }
    Block& b = blocks_[readBlock_];
    const char* p = b.memory.data() + readAt_;
    row.resize(static_cast<std::size_t>(GetUnsigned(p)));
    for (ExportValue& v : row) {
        const auto tag = static_cast<unsigned char>(*p++);
        v.kind = static_cast<Kind>(tag & kKindBits);
        switch (v.kind) {
            case Kind::Null: break;
            case Kind::Boolean: v.boolean = (tag & kTrue) != 0; break;
            case Kind::Integer: v.integer = GetSigned(p); break;
            case Kind::Exact:
                // The scale comes before the units, in the order append wrote them.
                v.scale = GetInt(p);
                v.integer = GetSigned(p);
                break;
            case Kind::Real:
                std::memcpy(&v.real, p, sizeof v.real);
                p += sizeof v.real;
                break;
            case Kind::Text: {
                const auto n = static_cast<std::size_t>(GetUnsigned(p));
                v.text.assign(p, n);
                p += n;
                break;
            }
            case Kind::DateTime:
                v.date.year = GetInt(p);
                v.date.month = GetInt(p);
                v.date.day = GetInt(p);
                if (tag & kMidnight) {
                    // Has to be set, because the reused value may still carry the time of an
                    // earlier row.
                    v.time = {0, 0, 0, 0};
                } else {
                    v.time.hour = GetInt(p);
                    v.time.minute = GetInt(p);
                    v.time.second = GetInt(p);
                    v.time.fraction = GetInt(p);
                }
                break;
        }
    }
    readAt_ = static_cast<std::size_t>(p - b.memory.data());
    // With the last row out, the last block goes too. The read position is not set back, so the
    // store is filled first and emptied afterwards, as ReadAheadRows does in its constructor and
    // next().
    if (++taken_ == rows_) blocks_.clear();
    return true;
}

// Visits only rows not yet taken and takes none itself. r counts from the first row ever appended,
// so it can index a list kept in step with append, such as recNos_. The views point into the
// blocks and must not outlive them.
void HeldRows::forEachText(const std::function<void(std::size_t, std::size_t, std::string_view)>& f) const {
    std::size_t r = taken_;
    for (std::size_t k = readBlock_; k < blocks_.size(); ++k) {
        const Block& b = blocks_[k];
        const char* p = b.memory.data() + (k == readBlock_ ? readAt_ : 0);
        const char* const end = b.memory.data() + b.used;
        for (; p < end; ++r) {
            const auto n = static_cast<std::size_t>(GetUnsigned(p));
            for (std::size_t field = 0; field < n; ++field) {
                std::string_view text;
                // The kind is read before Skip moves p past the tag; an empty text is still
                // reported, unlike a null.
                const bool isText = static_cast<Kind>(static_cast<unsigned char>(*p) & kKindBits) == Kind::Text;
                Skip(p, &text);
                if (isText) f(r, field, text);
            }
        }
    }
}

}  // namespace tarnwick::exporting
