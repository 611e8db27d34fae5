// File streams (uvac_fs_): a file opened by a block, kept in its handle table and closed with it.
// Positions and sizes are 64-bit; texts are written and read as their bytes. Lines are read
// whole through a buffer and written with LF. Writes are gathered in a buffer that reaches the
// file before any read, size or position question of the stream, when it fills, and when the
// stream is closed (by uvac_fs_CloseFile or with its block).
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/posix_file.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

#include <fcntl.h>

#include <cstring>

namespace tarnwick::block {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kWriteChunk = 256 * 1024;

[[noreturn]] void LineTooLong() {
    throw BlockError(BlockError::Kind::Operation,
                     "uvac_fs_Readln: a line longer than " + std::to_string(kMaxFileText) + " bytes");
}

class FileStream final : public data::HandleObject {
public:
    static constexpr const char* kKind = "file stream";
    explicit FileStream(PosixFile file) : file_(std::move(file)) {}
    ~FileStream() override {
        try {
            Flush();
        } catch (const BlockError&) {
            // A block being freed has nobody left to tell.
        }
    }

    std::int64_t Position() const noexcept { return pos_; }
    std::int64_t Size() {
        Flush();
        return file_.Size();
    }
    bool Eof() {
        if (pos_ >= readStart_ && pos_ < readStart_ + static_cast<std::int64_t>(read_.size())) return false;
        return pos_ >= Size();
    }

    void Write(std::string_view bytes) {
        read_.clear();
        if (!write_.empty() && writeStart_ + static_cast<std::int64_t>(write_.size()) != pos_) Flush();
        if (write_.empty()) writeStart_ = pos_;
        write_.append(bytes);
        pos_ += static_cast<std::int64_t>(bytes.size());
        if (write_.size() >= kWriteChunk) Flush();
    }

    // Exactly count bytes from the position; fewer left is an error.
    std::string Read(std::int64_t count) {
        if (static_cast<std::uint64_t>(count) > kMaxFileText)
            throw BlockError(BlockError::Kind::Operation,
                             "uvac_fs_ReadString: a count above " + std::to_string(kMaxFileText) + " bytes");
        Flush();
        std::string out(static_cast<std::size_t>(count), '\0');
        if (file_.ReadAt(pos_, out.data(), out.size()) != out.size())
            throw BlockError(BlockError::Kind::Operation, "Stream read error");
        pos_ += count;
        return out;
    }

    // The bytes up to the next LF (a CR before it dropped), the position after it; at the end of
    // the file what is left. A line longer than kMaxFileText raises and leaves the position.
    std::string ReadLine() {
        Flush();
        std::string line;
        std::int64_t pos = pos_;
        for (;;) {
            if (pos < readStart_ || pos >= readStart_ + static_cast<std::int64_t>(read_.size())) {
                readStart_ = pos;
                read_.resize(kReadChunk);
                read_.resize(file_.ReadAt(pos, read_.data(), read_.size()));
                if (read_.empty()) break;
            }
            const std::size_t off = static_cast<std::size_t>(pos - readStart_);
            const char* begin = read_.data() + off;
            const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', read_.size() - off));
            const std::size_t n = lf ? static_cast<std::size_t>(lf - begin) : read_.size() - off;
            // Room for the CR that may come before the LF.
            if (line.size() + n > kMaxFileText + 1) LineTooLong();
            line.append(begin, n);
            pos += static_cast<std::int64_t>(n);
            if (lf) {
                ++pos;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                break;
            }
        }
        if (line.size() > kMaxFileText) LineTooLong();
        pos_ = pos;
        return line;
    }

    // -1 (and the position unchanged) for an unknown origin or a position before the start.
    std::int64_t Seek(std::int64_t offset, std::int64_t origin) {
        std::int64_t base = 0;
        switch (origin & 0xFFFF) {
        case 0: base = 0; break;
        case 1: base = pos_; break;
        case 2: base = Size(); break;
        default: return -1;
        }
        if (base + offset < 0) return -1;
        pos_ = base + offset;
        return pos_;
    }

    std::int64_t SetSize(std::int64_t size) {
        Flush();
        read_.clear();
        if (size < 0) throw BlockError(BlockError::Kind::Argument, "uvac_fs_SetSize: a size below 0");
        file_.Truncate(size);
        if (pos_ > size) pos_ = size;
        return file_.Size();
    }

    void Close() {
        Flush();
        file_.Close();
    }

private:
    void Flush() {
        if (write_.empty()) return;
        // Emptied also when the write fails, so that closing does not try again; its capacity stays.
        struct Emptied {
            std::string& s;
            ~Emptied() { s.clear(); }
        } emptied{write_};
        file_.WriteAt(writeStart_, write_);
    }

    PosixFile file_;
    std::int64_t pos_ = 0;
    std::string read_;  // the file's bytes from readStart_ on
    std::int64_t readStart_ = 0;
    std::string write_;  // bytes for the file from writeStart_ on
    std::int64_t writeStart_ = 0;
};

data::HandleTable& Handles(CallContext& c) { return data::DataOf(c.block).Handles(); }

FileStream& Stream(CallContext& c, const char* function) {
    // A NULL handle is a conversion error, as in every function that takes one.
    (void)toInt64(c.arg(0));
    return Handles(c).require<FileStream>(c.arg(0), function);
}

// The open(2) flags of a mode: 65535 creates; else the two lowest bits give the access, bits 4 to
// 7 the sharing (accepted, not enforced: Linux has none). -1 for a mode that defines nothing.
int OpenFlags(std::int64_t mode) {
    if (mode >= 65536) mode -= 65536;
    if (mode == 65535) return O_RDWR | O_CREAT | O_TRUNC;
    if (mode < 0 || (mode & ~0xF3) != 0 || (mode & 0xF0) > 64) return -1;
    switch (mode & 3) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    case 2: return O_RDWR;
    default: return -1;
    }
}

void uvac_fs_OpenFile(CallContext& c) {
    c.result = Value();
    if (c.arg(0).isNull() || c.arg(1).isNull()) return;
    std::int64_t mode = 0;
    std::string name;
    try {
        mode = toInt64(c.arg(1));
        name = toText(c.arg(0));
    } catch (const BlockError&) {
        return;
    }
    const int flags = OpenFlags(mode);
    if (flags < 0) return;
    // A FIFO opened to read must not wait for its writer.
    PosixFile f = flags == O_RDONLY ? PosixFile::TryOpenToRead(name) : PosixFile::TryOpen(name, flags);
    if (!f.IsOpen()) return;
    c.result = Value::int32(Handles(c).add(std::make_unique<FileStream>(std::move(f))));
}

void uvac_fs_WriteString(CallContext& c) {
    (void)toInt64(c.arg(0));
    c.result = Value::int32(0);
    FileStream* s = Handles(c).find<FileStream>(c.arg(0));
    if (!s) return;
    const std::string bytes = c.arg(1).isNull() ? std::string() : toText(c.arg(1));
    s->Write(bytes);
    c.result = Value::integer(static_cast<std::int64_t>(bytes.size()));
}

void uvac_fs_ReadString(CallContext& c) {
    (void)toInt64(c.arg(0));
    c.result = Value();
    FileStream* s = Handles(c).find<FileStream>(c.arg(0));
    if (!s) return;
    const std::int64_t count = c.arg(1).isNull() ? s->Size() - s->Position() : toInt64(c.arg(1));
    c.result = Value::text(count > 0 ? s->Read(count) : std::string());
}

void uvac_fs_CloseFile(CallContext& c) {
    const std::int64_t id = toInt64(c.arg(0));
    c.result = Value::int32(0);
    data::HandleTable& t = Handles(c);
    if (!t.find<FileStream>(c.arg(0))) return;
    auto object = t.releaseAnywhere(static_cast<std::int32_t>(id));
    // A failing flush is reported: the data did not reach the file.
    static_cast<FileStream&>(*object).Close();
}

void uvac_fs_Readln(CallContext& c) { c.result = Value::text(Stream(c, "uvac_fs_Readln").ReadLine()); }

void uvac_fs_Writeln(CallContext& c) {
    FileStream& s = Stream(c, "uvac_fs_Writeln");
    const Value& v = c.arg(1);
    if (v.isNull()) throwConversion(v, "text");
    if (v.type() != ValueType::Text)
        throw BlockError(BlockError::Kind::Operation, "uvac_fs_Writeln: the line " + displayText(v) + " is no text");
    s.Write(v.asText());
    s.Write("\n");
    c.result = Value::integer(static_cast<std::int64_t>(v.asText().size() + 1));
}

void uvac_fs_Eof(CallContext& c) { c.result = Value::boolean(Stream(c, "uvac_fs_Eof").Eof()); }
void uvac_fs_Size(CallContext& c) { c.result = Value::integer(Stream(c, "uvac_fs_Size").Size()); }
void uvac_fs_Position(CallContext& c) { c.result = Value::integer(Stream(c, "uvac_fs_Position").Position()); }

void uvac_fs_Seek(CallContext& c) {
    FileStream& s = Stream(c, "uvac_fs_Seek");
    const std::int64_t offset = toInt64(c.arg(1));
    const std::int64_t origin = toInt64(c.arg(2));
    c.result = Value::integer(s.Seek(offset, origin));
}

void uvac_fs_SetSize(CallContext& c) {
    FileStream& s = Stream(c, "uvac_fs_SetSize");
    c.result = Value::integer(s.SetSize(toInt64(c.arg(1))));
}

constexpr BodyEntry kBodies[] = {
    {"uvac_fs_OpenFile", uvac_fs_OpenFile}, {"uvac_fs_WriteString", uvac_fs_WriteString},
    {"uvac_fs_ReadString", uvac_fs_ReadString}, {"uvac_fs_CloseFile", uvac_fs_CloseFile},
    {"uvac_fs_Readln", uvac_fs_Readln},     {"uvac_fs_Writeln", uvac_fs_Writeln},
    {"uvac_fs_Eof", uvac_fs_Eof},           {"uvac_fs_Size", uvac_fs_Size},
    {"uvac_fs_Position", uvac_fs_Position}, {"uvac_fs_Seek", uvac_fs_Seek},
    {"uvac_fs_SetSize", uvac_fs_SetSize},
};

}  // namespace

std::span<const BodyEntry> fileStreamBodies() { return kBodies; }

}  // namespace tarnwick::block
