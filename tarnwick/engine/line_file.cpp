/*
 * Reads a file line by line through a buffer, with limits on line length and total size. Next
 * takes lines from the buffer and calls Fill when no line end is left in it. The first error is
 * final: Next returns false from then on.
 */
#include "tarnwick/engine/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnwick {

namespace {
constexpr std::size_t kChunk = 65536;
}

LineFile::LineFile(const std::string& path, std::size_t maxLine, std::uint64_t maxBytes)
    : path_(path), maxLine_(maxLine), maxBytes_(maxBytes) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang; the flag is cleared below
    // so that reads wait for data.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return;
    const int flags = ::fcntl(fd_, F_GETFL);
    struct stat st {};
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fstat(fd_, &st) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Only a regular file has a size to check up front; Fill counts the bytes of anything else. A
    // limit of 0 means none.
    if (maxBytes_ > 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > maxBytes_) {
        error_ = "File \"" + path_ + "\" is larger than " + std::to_string(maxBytes_) + " bytes.";
        ended_ = true;
    }
}

LineFile::~LineFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineFile::Fill() {
    if (ended_) return false;
    buffer_.erase(0, pos_);
    pos_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    ssize_t n;
    while ((n = ::read(fd_, buffer_.data() + had, kChunk)) < 0 && errno == EINTR) {
    }
    buffer_.resize(had + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n < 0) error_ = "Cannot read file \"" + path_ + "\": " + std::strerror(errno);
    read_ += static_cast<std::uint64_t>(n > 0 ? n : 0);
    // Also catches a file that grew after it was opened.
    if (maxBytes_ > 0 && read_ > maxBytes_) {
        error_ = "File \"" + path_ + "\" is larger than " + std::to_string(maxBytes_) + " bytes.";
        n = -1;
    }
    ended_ = n <= 0;
    return n > 0;
}

bool LineFile::Next(std::string& line) {
    if (fd_ < 0 || !error_.empty()) return false;
    std::size_t scanned = 0;   // bytes from pos_ on known to hold no LF
    for (;;) {
        const char* start = buffer_.data() + pos_;
        const auto* lf = static_cast<const char*>(std::memchr(start + scanned, '\n', buffer_.size() - pos_ - scanned));
        // With maxLine_ 5, "hello" plus CR has length 6 and passes here, then keeps 5; "hello!"
        // also passes but fails the check on kept.
        const std::size_t length = lf ? static_cast<std::size_t>(lf - start) : buffer_.size() - pos_;
        // Room for the CR that may come before the LF.
        if (length > maxLine_ + 1) break;
        if (!lf) {
            scanned = length;
            if (Fill()) continue;   // moves the unread bytes to the front: pos_ is 0 then
            // At the end of the file, leftover bytes without an LF still count as a last line.
            if (!error_.empty() || length == 0) return false;
        }
        const std::size_t kept = length > 0 && buffer_[pos_ + length - 1] == '\r' ? length - 1 : length;
        if (kept > maxLine_) break;
        line.assign(buffer_, pos_, kept);
        pos_ += length + (lf ? 1 : 0);
        ++lineNo_;
        return true;
    }
    error_ = "Line #" + std::to_string(lineNo_ + 1) + " of file \"" + path_ + "\" is longer than " +
             std::to_string(maxLine_) + " bytes.";
    ended_ = true;
    return false;
}

}  // namespace tarnwick
