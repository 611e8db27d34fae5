/*
 * Implements byte streams over file descriptors and over memory. The base class builds sizing,
 * exact-length transfers and copying on the virtual Read, Write and Seek, so a new kind of stream
 * needs little more than those three. Read and Write report short transfers by their count, and
 * ReadBuffer and WriteBuffer turn these into exceptions. Each stream has a single position shared
 * by reading and writing.
 */
#include "tarnwick/engine/stream64.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tarnwick {

// Measures by seeking to the end and back, so the position moves for a moment and is then
// restored.
std::int64_t TStream64::GetSize() {
    std::int64_t pos = Seek(0, soCurrent);
    std::int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}

// Does nothing unless a subclass overrides it.
void TStream64::SetSize(std::int64_t) {}

// A count of 0 never reaches Read. After a short read the bytes already taken stay consumed.
void TStream64::ReadBuffer(void* buffer, std::int64_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream64::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

// A count of 0 rewinds the source, while a positive one copies from its current position. With
// 150000 bytes the chunks are 61440, 61440 and 27120. If the source ends early, ReadBuffer throws
// and the chunks already written remain.
std::int64_t TStream64::CopyFrom(TStream64& source, std::int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    std::int64_t result = count;
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, 61440)));
    while (count > 0) {
        std::int64_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return result;
}

// Leaves the position at the new end, since ftruncate itself does not move it.
void THandleStream64::SetSize(std::int64_t size) {
    Seek(size, soBeginning);
    if (::ftruncate(fd_, size) != 0)
        throw EStreamError(std::string("Cannot set the file size: ") + std::strerror(errno));
}

// One read may deliver less than asked, as from a pipe, so it repeats until count is reached. End
// of file and errors both end the loop and show only as a smaller result.
std::int64_t THandleStream64::Read(void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

namespace {
// The bytes written; error is the system's reason when fewer than count were.
std::int64_t WriteAll(int fd, const void* buffer, std::int64_t count, int& error) {
    std::int64_t done = 0;
    error = 0;
    while (done < count) {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so a reason is supplied; callers rely on error
            // being nonzero after any short write.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}
}  // namespace

std::int64_t THandleStream64::Write(const void* buffer, std::int64_t count) {
    int error = 0;
    return WriteAll(fd_, buffer, count, error);
}

std::int64_t THandleStream64::Seek(std::int64_t offset, int origin) {
    int whence = origin == soCurrent ? SEEK_CUR : origin == soEnd ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(fd_, offset, whence);
    return r < 0 ? -1 : r;
}

// The descriptor starts as -1 and is opened in the body. fmCreate is compared as a whole value
// first, because its low bits would otherwise be taken for an access mode.
TFileStream64::TFileStream64(const std::string& fileName, std::uint16_t mode, const std::string& shownName)
    : THandleStream64(-1), fileName_(fileName), shownName_(shownName.empty() ? fileName : shownName) {
    if (mode == fmCreate) {
        fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw EStreamError("Cannot create file " + fileName + ". " + std::strerror(errno));
    } else {
        // The sharing bits are masked off and have no effect: fmOpenReadWrite with
        // fmShareDenyWrite is 34, and 34 & 3 is 2.
        int access = mode & 3;
        int flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
        fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
        if (fd_ < 0) throw EStreamError("Cannot open file " + fileName + ". " + std::strerror(errno));
    }
}

std::int64_t TFileStream64::Write(const void* buffer, std::int64_t count) {
    int error = 0;
    const std::int64_t done = WriteAll(fd_, buffer, count, error);
    if (error) throw EStreamError("Stream write error. Cannot write file \"" + shownName_ + "\". " + std::strerror(error));
    return done;
}

// Only this class closes its descriptor; one handed to a plain THandleStream64 stays open when
// that stream goes.
TFileStream64::~TFileStream64() {
    if (fd_ >= 0) ::close(fd_);
}

// With size 10 and position 8, asking for 5 bytes gives 2; at or past the end it gives 0.
std::int64_t TCustomMemoryStream64::Read(void* buffer, std::int64_t count) {
    if (position_ < 0 || count < 0) return 0;
    std::int64_t n = std::min(size_ - position_, count);
    if (n <= 0) return 0;
    std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

// The position is not clamped, so it may land before the start or past the end; Read and Write
// check for a negative one themselves.
std::int64_t TCustomMemoryStream64::Seek(std::int64_t offset, int origin) {
    if (origin == soBeginning) position_ = offset;
    else if (origin == soCurrent) position_ += offset;
    else position_ = size_ + offset;
    return position_;
}

TMemoryStream64::~TMemoryStream64() { Clear(); }

void TMemoryStream64::Clear() {
    SetCapacity(0);
    size_ = 0;
    position_ = 0;
}

// Realloc compares with the old capacity_ and rounds its argument in place, so capacity_ is set
// afterwards, to the rounded value. If it throws, the old block and capacity still stand.
void TMemoryStream64::SetCapacity(std::int64_t capacity) {
    memory_ = Realloc(capacity);
    capacity_ = capacity;
}

char* TMemoryStream64::Realloc(std::int64_t& capacity) {
    // Rounds up to whole steps: 1 becomes 8192, 8192 stays, 8193 becomes 16384.
    if (capacity > 0) capacity = (capacity + 8191) / 8192 * 8192;
    if (capacity == capacity_) return memory_;
    if (capacity <= 0) {
        std::free(memory_);
        capacity = 0;
        return nullptr;
    }
    void* p = std::realloc(memory_, static_cast<std::size_t>(capacity));
    if (!p) throw EStreamError("Out of memory while expanding memory stream");
    return static_cast<char*>(p);
}

void TMemoryStream64::SetSize(std::int64_t size) {
    SetCapacity(size);
    size_ = size;
    if (position_ > size) position_ = size;
}

std::int64_t TMemoryStream64::Write(const void* buffer, std::int64_t count) {
    if (position_ < 0 || count < 0) return 0;
    std::int64_t end = position_ + count;
    if (end <= 0) return 0;
    // Overwriting inside the present size changes neither size nor capacity. Because capacity is
    // rounded up, a run of small writes reallocates only when it crosses a step.
    if (end > size_) {
        if (end > capacity_) SetCapacity(end);
        size_ = end;
    }
    std::memcpy(memory_ + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

}  // namespace tarnwick
