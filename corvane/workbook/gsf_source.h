#pragma once
// libgsf as the workbook reader uses it: inputs from a file or a memory block,
// the compound file over one, and reads with every failure as WorkbookError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _GsfInput GsfInput;
typedef struct _GsfInfile GsfInfile;

namespace corvane::workbook {

// Owns one GObject reference.
template <class T>
class GsfRef {
public:
    GsfRef() = default;
    explicit GsfRef(T* p) : p_(p) {}
    ~GsfRef() { reset(); }
    GsfRef(GsfRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    GsfRef& operator=(GsfRef&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    GsfRef(const GsfRef&) = delete;
    GsfRef& operator=(const GsfRef&) = delete;
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset();

private:
    T* p_ = nullptr;
};

// A readable stream: a file, a memory block or a stream inside a compound file.
// Reads go through a read-ahead block of at most kReadAhead bytes: a workbook is
// read a record of a few bytes at a time, and libgsf's own read costs more than
// most records. get() is for a stream nothing has been read from yet.
class GsfStream {
public:
    GsfStream() = default;
    explicit GsfStream(GsfRef<GsfInput> input) : input_(std::move(input)) {}
    static GsfStream openFile(const std::string& path);
    // The memory stays the caller's and must outlive the stream.
    static GsfStream openMemory(const void* data, std::size_t size);

    GsfInput* get() const { return input_.get(); }
    std::int64_t size() const;
    std::int64_t tell() const;
    // Fewer bytes than asked left: false, nothing read.
    bool read(void* buffer, std::size_t count);
    bool seek(std::int64_t position);
    bool skip(std::int64_t count);
    // The first bytes, the position left at 0.
    std::vector<std::uint8_t> peek(std::size_t count);

    static constexpr std::size_t kReadAhead = 64 * 1024;

private:
    std::size_t buffered() const { return ahead_.size() - aheadPos_; }
    void dropAhead() {
        ahead_.clear();
        aheadPos_ = 0;
    }

    GsfRef<GsfInput> input_;
    // Bytes read from the input but not yet by the caller: ahead_[aheadPos_..].
    std::vector<std::uint8_t> ahead_;
    std::size_t aheadPos_ = 0;
};

// An OLE compound file ([MS-CFB]) read through libgsf.
class CompoundFile {
public:
    // Raises WorkbookError with libgsf's text when the stream is not a compound file it accepts.
    explicit CompoundFile(const GsfStream& source);
    std::vector<std::string> childNames() const;
    // An empty stream object when there is no such child.
    GsfStream openStream(const std::string& name) const;
    GsfInfile* openStorage(const std::string& name) const;  // new reference or nullptr
    GsfInfile* get() const { return file_.get(); }

private:
    GsfRef<GsfInfile> file_;
};

// True for the 8-byte signature of a compound file.
bool isCompoundSignature(const std::vector<std::uint8_t>& head);
// True for a zip archive (the newer .xlsx workbooks are zip packages).
bool isZipSignature(const std::vector<std::uint8_t>& head);

}  // namespace corvane::workbook
