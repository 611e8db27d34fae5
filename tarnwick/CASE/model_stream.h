#pragma once
// The model file's record framing: a 16-bit tag, a 32-bit length and the payload, little-endian;
// containers end with tag 0 and length 0. The reader never reads past a record, its container
// or the input: a record that claims more bytes than its container holds, a value record shorter
// than its value, a negative count or a container without its end record raise ModelError naming
// the tag and the offset. A longer fixed-width record is read for its width, the rest skipped.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::model {

class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TDocPoint {
    double x = 0, y = 0;
    bool operator==(const TDocPoint&) const = default;
};

struct TDocRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TDocRect&) const = default;
};

bool PointInDocRect(const TDocRect& r, const TDocPoint& p);
void OffsetDocRect(TDocRect& r, double dx, double dy);
bool IsDocRectEmpty(const TDocRect& r);
bool SameDocRect(const TDocRect& a, const TDocRect& b);

// The 60-byte LOGFONTA record of a font, kept as it stands in the file.
struct LogFont {
    std::string bytes;  // empty: the object has no font
    bool empty() const { return bytes.empty(); }
    std::string FaceName() const;
    int Height() const;
    int Weight() const;
    bool Italic() const;
    bool Underline() const;
    bool StrikeOut() const;
    int CharSet() const;
    // Built from the parts an XML font element carries.
    static LogFont Make(const std::string& face, int charset, int pointSize, int style);
    int PointSize() const;  // from the height at 96 pixels per inch
};

class RecordWriter {
public:
    // True when the output is an undo state: members add their state kind and index.
    bool stateStream = false;

    void Tag(std::uint16_t tag);
    void Length(std::uint32_t length);
    void Int(std::uint16_t tag, std::int32_t value);
    void Byte(std::uint16_t tag, std::uint8_t value);
    void Flag(std::uint16_t tag, bool value) { Byte(tag, value ? 1 : 0); }
    void Double(std::uint16_t tag, double value);
    void Text(std::uint16_t tag, std::string_view text);
    void Bytes(std::uint16_t tag, std::string_view bytes) { Text(tag, bytes); }
    void IntPair(std::uint16_t tag, std::int32_t a, std::int32_t b);
    void Rects(std::uint16_t tag, const std::vector<TDocRect>& rects);
    // A container: Begin gives the position of its length; End writes the end record and the length.
    std::size_t Begin(std::uint16_t tag);
    void End(std::size_t lengthPosition);

    void RawInt(std::int32_t v);
    void RawDouble(double v);
    const std::string& data() const { return out_; }
    std::string take() { return std::move(out_); }
    std::size_t size() const { return out_.size(); }

private:
    std::string out_;
};

// One inner record as the reader met it.
struct Record {
    std::uint16_t tag = 0;
    std::uint32_t length = 0;
    std::size_t offset = 0;  // of the tag, from the start of the input
};

class RecordReader {
public:
    explicit RecordReader(std::string_view data) : data_(data), limit_{data.size()} {}

    // Windows code page of texts that are no valid UTF-8 (the document's CharSet).
    int charSet = 0;

    // The next record of the current container; tag 0 means its end (the end record is consumed).
    Record Next();
    // Reads a container's inner records: enters the record's payload, the caller loops Next()
    // until tag 0, which leaves it again.
    void Enter(const Record& r);
    void Skip(const Record& r);

    std::int32_t Int(const Record& r);
    std::uint8_t Byte(const Record& r);
    bool Flag(const Record& r) { return Byte(r) != 0; }
    double Double(const Record& r);
    std::string Text(const Record& r);       // decoded to UTF-8
    std::string RawBytes(const Record& r);   // as stored
    std::int32_t IntAt(const Record& r, std::size_t index);  // 32-bit value number index of the payload
    double DoubleAt(const Record& r, std::size_t index);
    std::size_t position() const { return pos_; }
    // The record's payload end; values read from a record must stay inside it.
    void Require(const Record& r, std::size_t width);
    [[noreturn]] void Fail(const Record& r, const std::string& what) const;

private:
    std::string_view data_;
    std::size_t pos_ = 0;
    std::vector<std::size_t> limit_;  // ends of the open containers, input end first
    std::size_t payload_ = 0;         // payload start of the last record Next gave
    std::size_t pendingEnd_ = 0;      // its end, where the next record starts
    bool pending_ = false;
};

// Texts of older files in a Windows code page: decoded with iconv from the code page of the
// LOGFONT character set (204 CP1251, 0 CP1252 ...). Valid UTF-8 passes unchanged.
std::string DecodeModelText(std::string_view bytes, int charSet);
// The Firebird set of a Windows code page's LOGFONT character set (204 WIN1251, 238 WIN1250 ...),
// -1 for one without; and back, 0 for a set that is no Windows code page.
int FirebirdCharsetOfModel(int charSet);
int ModelCharSetOf(int firebirdCharset);

}  // namespace tarnwick::model
