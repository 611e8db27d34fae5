#include "tarnwick/block/functions/posix_file.h"

#include "aside/aside_file.h"

#include "tarnwick/block/runtime/block_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnwick::block {

void ThrowFileError(const std::string& what) {
    throw BlockError(BlockError::Kind::Operation, what + ". " + std::strerror(errno));
}

PosixFile::PosixFile(const std::string& path, int flags, mode_t mode) {
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd_ < 0) ThrowFileError(std::string((flags & O_CREAT) ? "Cannot create file \"" : "Cannot open file \"") + path + "\"");
}

PosixFile PosixFile::TryOpen(const std::string& path, int flags, mode_t mode) noexcept {
    PosixFile f;
    f.fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    return f;
}

PosixFile::~PosixFile() {
    if (fd_ >= 0) ::close(fd_);
}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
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
        const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Stream write error");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
}

std::size_t PosixFile::ReadAt(std::int64_t offset, char* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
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

std::string PosixFile::ReadAll() {
    std::string out(static_cast<std::size_t>(Size()), '\0');
    out.resize(ReadAt(0, out.data(), out.size()));
    // A file that grew meanwhile (or reports no size, as /proc files do) is read to its end.
    char buf[65536];
    for (std::size_t n; (n = ReadAt(static_cast<std::int64_t>(out.size()), buf, sizeof buf)) > 0;) out.append(buf, n);
    return out;
}

void PosixFile::Truncate(std::int64_t size) {
    if (::ftruncate(fd_, size) != 0) ThrowFileError("Cannot change the file size");
}

void PosixFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) ThrowFileError("Cannot close the file");
}

void ReplaceFileContents(const std::string& path, std::string_view bytes) {
    try {
        aside::WriteWholeFile(path, bytes, {.sync = true});
    } catch (const aside::FileError& e) {
        errno = e.Code();
        ThrowFileError("Cannot create file \"" + path + "\"");
    }
}

}  // namespace tarnwick::block
