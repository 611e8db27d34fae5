/*
 * Does the file work of blocks on POSIX descriptors, each owned by one PosixFile, with -1 meaning
 * none. Reads and writes loop over partial transfers and start again when a signal interrupts
 * them. Other failures go through ThrowFileError, which takes its text from errno and so must run
 * before another call can change it. The TryOpen functions instead report failure by an object
 * that is not open.
 */
#include "tarnwick/block/functions/posix_file.h"

#include "aside/aside_file.h"

#include "tarnwick/block/runtime/block_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnwick::block {

void ThrowFileError(const std::string& what) {
    throw BlockError(BlockError::Kind::Operation, what + ". " + std::strerror(errno));
}

PosixFile::PosixFile(const std::string& path, int flags, mode_t mode) {
    // O_CLOEXEC keeps the descriptor from leaking into programs started through exec.
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd_ < 0) ThrowFileError(std::string((flags & O_CREAT) ? "Cannot create file \"" : "Cannot open file \"") + path + "\"");
}

PosixFile PosixFile::TryOpen(const std::string& path, int flags, mode_t mode) noexcept {
    PosixFile f;
    f.fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    return f;
}

PosixFile PosixFile::TryOpenToRead(const std::string& path) noexcept {
    PosixFile f = TryOpen(path, O_RDONLY | O_NONBLOCK);
    if (f.IsOpen()) {
        const int flags = ::fcntl(f.fd_, F_GETFL);
        // The flag was wanted for the open alone; left on, later reads of an empty FIFO would fail
        // with EAGAIN instead of waiting. On failure f closes the descriptor as it goes out of
        // scope.
        if (flags < 0 || ::fcntl(f.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return PosixFile();
    }
    return f;
}

PosixFile::~PosixFile() {
    if (fd_ >= 0) ::close(fd_);
}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::int64_t PosixFile::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) ThrowFileError("Cannot read the file size");
    return st.st_size;
}

void PosixFile::WriteAt(std::int64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
        // A FIFO or terminal has no offsets: it takes the bytes in order.
        if (n < 0 && errno == ESPIPE) n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Stream write error");
        }
        // A write may take only part of the bytes: if 4 of 10 go out at offset 100, the next round
        // writes 6 at 104.
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
}

std::size_t PosixFile::ReadAt(std::int64_t offset, char* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's own position alone, so ReadAt does not disturb a later
        // ReadAll, which starts from that position.
        const ssize_t n = ::pread(fd_, into + done, count - done, offset + static_cast<std::int64_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Stream read error");
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::string PosixFile::ReadAll(const std::string& path, std::size_t limit, bool sizedToo) {
    const auto tooLarge = [&] {
        throw BlockError(BlockError::Kind::Operation,
                         "Cannot read file \"" + path + "\". The file is larger than " + std::to_string(limit) + " bytes");
    };
    struct stat st {};
    if (::fstat(fd_, &st) != 0) ThrowFileError("Cannot read file \"" + path + "\"");
    std::string out;
    if (S_ISREG(st.st_mode)) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        if (sizedToo && size > limit) tooLarge();
        // The limit becomes the file's size plus the limit, so 1000 and 100 give 1100. Comparing
        // by subtraction avoids a sum that could wrap, and max_size caps the result.
        if (!sizedToo) limit = size > out.max_size() - limit ? out.max_size() : static_cast<std::size_t>(size) + limit;
        out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)));
    }
    // Read to the end, not to the size: a file may grow meanwhile or report no size (/proc files).
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Stream read error");
        }
        if (n == 0) return out;
        // Checked before appending, so the text never grows past the limit; exactly limit bytes
        // are still accepted.
        if (out.size() + static_cast<std::size_t>(n) > limit) tooLarge();
        out.append(buf, static_cast<std::size_t>(n));
    }
}

void PosixFile::Truncate(std::int64_t size) {
    if (::ftruncate(fd_, size) != 0) ThrowFileError("Cannot change the file size");
}

void PosixFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before the close, so the destructor does not close the same number again when an
    // error is raised; by then it could belong to another file.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) ThrowFileError("Cannot close the file");
}

void ReplaceFileContents(const std::string& path, std::string_view bytes) {
    try {
        aside::WriteWholeFile(path, bytes, {.sync = true});
    } catch (const aside::FileError& e) {
        // ThrowFileError reads errno, so the code carried by the exception is put back there
        // first.
        errno = e.Code();
        ThrowFileError("Cannot create file \"" + path + "\"");
    }
}

}  // namespace tarnwick::block
