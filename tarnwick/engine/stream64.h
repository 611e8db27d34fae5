#pragma once
// Streams with 64-bit sizes and positions for script, blob and extract files.
// TFileStream64 wraps a POSIX file descriptor; TMemoryStream64 grows in steps
// of 8192 bytes.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarnwick {

// Failures of the streams: "Stream read error", "Cannot open file %s", ...
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum : std::uint16_t {
    fmOpenRead = 0,
    fmOpenWrite = 1,
    fmOpenReadWrite = 2,
    fmShareCompat = 0,
    fmShareExclusive = 16,
    fmShareDenyWrite = 32,
    fmShareDenyRead = 48,
    fmShareDenyNone = 64,
    fmCreate = 0xFFFF,
};

enum SeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream64 {
public:
    virtual ~TStream64() = default;
    TStream64() = default;
    TStream64(const TStream64&) = delete;
    TStream64& operator=(const TStream64&) = delete;

    virtual std::int64_t GetSize();
    virtual void SetSize(std::int64_t size);
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t pos) { Seek(pos, soBeginning); }
    std::int64_t Size() { return GetSize(); }

    void ReadBuffer(void* buffer, std::int64_t count);          // "Stream read error"
    void WriteBuffer(const void* buffer, std::int64_t count);   // "Stream write error"
    void WriteText(const std::string& text) { WriteBuffer(text.data(), static_cast<std::int64_t>(text.size())); }
    // count 0 copies the whole source from its beginning.
    std::int64_t CopyFrom(TStream64& source, std::int64_t count);
};

class THandleStream64 : public TStream64 {
public:
    explicit THandleStream64(int fd) : fd_(fd) {}
    int Handle() const { return fd_; }
    void SetSize(std::int64_t size) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;

protected:
    int fd_;
};

class TFileStream64 : public THandleStream64 {
public:
    // mode fmCreate creates (or truncates) the file; otherwise the low bits
    // select read, write or read-write access to an existing file. shownName: the name errors
    // give (the file a temporary stands for), else fileName.
    TFileStream64(const std::string& fileName, std::uint16_t mode, const std::string& shownName = {});
    ~TFileStream64() override;
    const std::string& FileName() const { return fileName_; }
    // A failed write raises 'Stream write error. Cannot write file "name". <the system's reason>'.
    std::int64_t Write(const void* buffer, std::int64_t count) override;

private:
    std::string fileName_;
    std::string shownName_;
};

class TCustomMemoryStream64 : public TStream64 {
public:
    void SetPointer(char* memory, std::int64_t size) {
        memory_ = memory;
        size_ = size;
    }
    const char* Memory() const { return memory_; }
    std::int64_t GetSize() override { return size_; }
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void*, std::int64_t) override {
        throw EStreamError("Stream write error");
    }
    std::int64_t Seek(std::int64_t offset, int origin) override;

protected:
    char* memory_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
};

class TMemoryStream64 : public TCustomMemoryStream64 {
public:
    TMemoryStream64() = default;
    ~TMemoryStream64() override;
    void Clear();
    void SetCapacity(std::int64_t capacity);
    std::int64_t Capacity() const { return capacity_; }
    void SetSize(std::int64_t size) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;

protected:
    // Rounds a positive capacity up to a multiple of 8192 and (re)allocates.
    virtual char* Realloc(std::int64_t& capacity);

private:
    std::int64_t capacity_ = 0;
};

}  // namespace tarnwick
