/*
 * Frames values as tagged records, reads them back with bounds checks, and converts the fonts and
 * texts they carry. On writing, Begin reserves a length that End fills in once the contents are
 * known. On reading, Next yields a record and Enter turns its payload into the current container
 * until the end record closes it. Value reads use the payload position of the record Next gave
 * last, so a record has to be read before Next is called again.
 */
#include "tarnwick/CASE/model_stream.h"

#include "tarnwick/engine/text_routines.h"

#include <iconv.h>

#include <cmath>
#include <cstring>

namespace tarnwick::model {

// All four edges count as inside; a rectangle with left greater than right contains no point.
bool PointInDocRect(const TDocRect& r, const TDocPoint& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

void OffsetDocRect(TDocRect& r, double dx, double dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// One side shorter than 1e-6 is enough. The absolute value means that a rectangle with swapped
// edges still counts as non-empty.
bool IsDocRectEmpty(const TDocRect& r) {
    return std::fabs(r.right - r.left) < 1e-6 || std::fabs(r.bottom - r.top) < 1e-6;
}

bool SameDocRect(const TDocRect& a, const TDocRect& b) {
    return std::fabs(a.left - b.left) < 1e-6 && std::fabs(a.top - b.top) < 1e-6 &&
           std::fabs(a.right - b.right) < 1e-6 && std::fabs(a.bottom - b.bottom) < 1e-6;
}

// LOGFONTA: lfHeight 0, lfWidth 4, lfEscapement 8, lfOrientation 12, lfWeight 16, lfItalic 20,
// lfUnderline 21, lfStrikeOut 22, lfCharSet 23, four more bytes, lfFaceName 28 (32 bytes).
namespace {
// A font record too short for the field reads as 0, so the accessors also work on an empty font.
std::int32_t GetLE32(const std::string& b, std::size_t at) {
    if (b.size() < at + 4) return 0;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return static_cast<std::int32_t>(v);
}
std::uint8_t GetByte(const std::string& b, std::size_t at) {
    return b.size() > at ? static_cast<unsigned char>(b[at]) : 0;
}
void PutLE32(std::string& b, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}
}  // namespace

std::string LogFont::FaceName() const {
    if (bytes.size() <= 28) return {};
    // The face field is 32 bytes and padded with NULs; the name ends at the first of them, or at
    // the field's end when there is none.
    std::string face = bytes.substr(28, 32);
    if (auto z = face.find('\0'); z != std::string::npos) face.resize(z);
    return face;
}
int LogFont::Height() const { return GetLE32(bytes, 0); }
int LogFont::Weight() const { return GetLE32(bytes, 16); }
bool LogFont::Italic() const { return GetByte(bytes, 20) != 0; }
bool LogFont::Underline() const { return GetByte(bytes, 21) != 0; }
bool LogFont::StrikeOut() const { return GetByte(bytes, 22) != 0; }
int LogFont::CharSet() const { return GetByte(bytes, 23); }
// The sign is dropped because a negative LOGFONT height gives the character height and a positive
// one the cell height. A height of -16 gives 16 * 72 / 96 = 12 points.
int LogFont::PointSize() const {
    const int h = std::abs(Height());
    return static_cast<int>(std::lround(h * 72.0 / 96.0));
}

// The style bits are 1 bold, 2 italic, 4 underline and 8 strikeout, the same ones FontElement
// writes. 12 points become a height of -16, which PointSize turns back into 12.
LogFont LogFont::Make(const std::string& face, int charset, int pointSize, int style) {
    LogFont f;
    f.bytes.assign(60, '\0');
    PutLE32(f.bytes, 0, -static_cast<std::int32_t>(std::lround(pointSize * 96.0 / 72.0)));
    PutLE32(f.bytes, 16, (style & 1) ? 700 : 400);
    f.bytes[20] = (style & 2) ? 1 : 0;
    f.bytes[21] = (style & 4) ? 1 : 0;
    f.bytes[22] = (style & 8) ? 1 : 0;
    f.bytes[23] = static_cast<char>(charset & 0xFF);
    // At most 31 bytes are copied, so the zero-filled field always keeps a terminating NUL.
    std::memcpy(&f.bytes[28], face.data(), std::min<std::size_t>(face.size(), 31));
    return f;
}

void RecordWriter::Tag(std::uint16_t tag) {
    out_.push_back(static_cast<char>(tag & 0xFF));
    out_.push_back(static_cast<char>(tag >> 8));
}

void RecordWriter::Length(std::uint32_t length) { RawInt(static_cast<std::int32_t>(length)); }

// Shifting out the bytes one by one gives little-endian output whatever the host's byte order.
void RecordWriter::RawInt(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void RecordWriter::RawDouble(double v) {
    // The bit pattern is copied unchanged, so the value survives a round trip exactly.
    std::uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void RecordWriter::Int(std::uint16_t tag, std::int32_t value) {
    Tag(tag);
    Length(4);
    RawInt(value);
}

void RecordWriter::Byte(std::uint16_t tag, std::uint8_t value) {
    Tag(tag);
    Length(1);
    out_.push_back(static_cast<char>(value));
}

void RecordWriter::Double(std::uint16_t tag, double value) {
    Tag(tag);
    Length(8);
    RawDouble(value);
}

void RecordWriter::Text(std::uint16_t tag, std::string_view text) {
    Tag(tag);
    Length(static_cast<std::uint32_t>(text.size()));
    out_.append(text);
}

void RecordWriter::IntPair(std::uint16_t tag, std::int32_t a, std::int32_t b) {
    Tag(tag);
    Length(8);
    RawInt(a);
    RawInt(b);
}

// No count is stored: a reader gets it from the length, 32 bytes for each rectangle, so 3
// rectangles make 96.
void RecordWriter::Rects(std::uint16_t tag, const std::vector<TDocRect>& rects) {
    Tag(tag);
    Length(static_cast<std::uint32_t>(rects.size() * 32));
    for (const TDocRect& r : rects) {
        RawDouble(r.left);
        RawDouble(r.top);
        RawDouble(r.right);
        RawDouble(r.bottom);
    }
}

// The returned position stays valid while the output grows because it is an offset, not a pointer.
// Each Begin needs its End, inner containers first.
std::size_t RecordWriter::Begin(std::uint16_t tag) {
    Tag(tag);
    const std::size_t p = out_.size();
    Length(0);
    return p;
}

void RecordWriter::End(std::size_t lengthPosition) {
    Tag(0);
    Length(0);
    // The length covers the inner records and the end record, but not its own 4 bytes. With one
    // Flag inside, Begin at offset 0 returns 2 and the output grows to 19 bytes: 19 - 2 - 4 = 13,
    // which is 7 for the flag and 6 for the end record.
    const auto length = static_cast<std::uint32_t>(out_.size() - lengthPosition - 4);
    for (int i = 0; i < 4; ++i) out_[lengthPosition + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

namespace {
std::uint32_t LE(std::string_view d, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[at + i]);
    return v;
}
}  // namespace

void RecordReader::Fail(const Record& r, const std::string& what) const {
    throw ModelError("Damaged model file: record " + std::to_string(r.tag) + " at offset " +
                     std::to_string(r.offset) + ": " + what);
}

// Moves past whatever was left of the previous record, checks the new header against the innermost
// container and leaves the position at the payload. The caller may therefore ignore a record it
// does not know.
Record RecordReader::Next() {
    const std::size_t limit = limit_.back();
    // the previous record's payload is behind us whatever the caller read of it
    if (pending_) pos_ = pendingEnd_;
    pending_ = false;
    Record r;
    r.offset = pos_;
    // The subtraction cannot wrap, since each earlier length was checked against the same or an
    // outer limit. Six bytes are the tag and the length.
    if (limit - pos_ < 6) {
        if (limit_.size() > 1)
            throw ModelError("Damaged model file: the container that ends at offset " + std::to_string(limit) +
                             " has no end record");
        throw ModelError("Damaged model file: the file ends at offset " + std::to_string(pos_) +
                         " inside a record");
    }
    r.tag = static_cast<std::uint16_t>(LE(data_, pos_, 2));
    r.length = LE(data_, pos_ + 2, 4);
    pos_ += 6;
    if (r.length > 0x7FFFFFFFu) Fail(r, "negative length " + std::to_string(static_cast<std::int32_t>(r.length)));
    // Comparing with the bytes left, rather than adding the length to the position, avoids an
    // overflow.
    if (r.length > limit - pos_)
        Fail(r, "claims " + std::to_string(r.length) + " bytes, " + std::to_string(limit - pos_) + " are left");
    payload_ = pos_;
    if (r.tag == 0) {
        // the end record: leave the container (bytes after it inside the container are skipped)
        if (limit_.size() > 1) {
            // Jumping to the container's end puts the parent at its next record; dropping the
            // limit makes the parent current again.
            pos_ = limit;
            limit_.pop_back();
        } else {
            pos_ += r.length;
        }
        return r;
    }
    pending_ = true;
    pendingEnd_ = pos_ + r.length;
    return r;
}

// Takes the record Next has just returned, as payload_ describes that one. Clearing pending_ keeps
// Next from jumping over the contents.
void RecordReader::Enter(const Record& r) {
    // The input's own limit counts as one entry, so 64 open containers are accepted and the 65th
    // is refused.
    if (limit_.size() > 64) Fail(r, "containers nested too deep");
    pending_ = false;
    pos_ = payload_;
    limit_.push_back(payload_ + r.length);
}

// Nothing to do: the following Next moves past the payload by itself.
void RecordReader::Skip(const Record&) {}

void RecordReader::Require(const Record& r, std::size_t width) {
    if (r.length < width)
        Fail(r, "holds " + std::to_string(r.length) + " bytes, " + std::to_string(width) + " are needed");
}

std::int32_t RecordReader::Int(const Record& r) { return IntAt(r, 0); }

// The index counts values, not bytes: index 1 needs a payload of at least 8 bytes and reads from
// byte 4.
std::int32_t RecordReader::IntAt(const Record& r, std::size_t index) {
    Require(r, 4 * (index + 1));
    return static_cast<std::int32_t>(LE(data_, payload_ + 4 * index, 4));
}

std::uint8_t RecordReader::Byte(const Record& r) {
    Require(r, 1);
    return static_cast<unsigned char>(data_[payload_]);
}

double RecordReader::DoubleAt(const Record& r, std::size_t index) {
    Require(r, 8 * (index + 1));
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(data_[payload_ + 8 * index + i]);
    double d = 0;
    std::memcpy(&d, &u, 8);
    return d;
}

double RecordReader::Double(const Record& r) { return DoubleAt(r, 0); }

std::string RecordReader::RawBytes(const Record& r) { return std::string(data_.substr(payload_, r.length)); }

std::string RecordReader::Text(const Record& r) { return DecodeModelText(data_.substr(payload_, r.length), charSet); }

namespace {

const char* CodePageOf(int charSet) {
    switch (charSet) {
    case 204: return "CP1251";
    case 238: return "CP1250";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 163: return "CP1258";
    case 222: return "CP874";
    case 128: return "CP932";
    case 129: return "CP949";
    case 134: return "CP936";
    case 136: return "CP950";
    default: return "CP1252";
    }
}

}  // namespace

namespace {

// LOGFONT character sets of the Windows code pages Firebird has a set for (ids of RDB$CHARACTER_SETS).
constexpr struct {
    int charSet, firebird;
} kWindowsSets[] = {{238, 51}, {204, 52}, {0, 53}, {161, 54}, {162, 55}, {177, 58}, {178, 59}, {186, 60}, {163, 65}};

}  // namespace

// Both lookups share the table, so a pair added there works in both directions.
int FirebirdCharsetOfModel(int charSet) {
    for (const auto& s : kWindowsSets)
        if (s.charSet == charSet) return s.firebird;
    return -1;
}

int ModelCharSetOf(int firebirdCharset) {
    for (const auto& s : kWindowsSets)
        if (s.firebird == firebirdCharset) return s.charSet;
    // The result 0 is ambiguous: set 53 maps to 0 as well.
    return 0;
}

// The UTF-8 test comes first, so code page bytes that happen to form valid UTF-8 are kept as they
// are and charSet is ignored.
std::string DecodeModelText(std::string_view bytes, int charSet) {
    if (IsUtf8(bytes)) return std::string(bytes);
    iconv_t cd = iconv_open("UTF-8", CodePageOf(charSet));
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP1252");
    std::string out;
    // Four output bytes for each input byte leave room for the replacement characters, which take
    // three.
    out.resize(bytes.size() * 4 + 4);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        // iconv advances the pointers and counters past what it converted, so after a bad byte the
        // loop resumes right behind it. A multi-byte character cut off at the end also lands here.
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) {
            // a byte the code page lacks becomes U+FFFD
            if (outLeft < 3) break;
            std::memcpy(o, "\xEF\xBF\xBD", 3);
            o += 3;
            outLeft -= 3;
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    // Cuts off the unused tail of the buffer.
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace tarnwick::model
