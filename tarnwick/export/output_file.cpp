/*
 * Buffers export output and hands it to an aside::AsideFile, which commit() puts in place. Bytes
 * pass from the buffer to fd_, which is the helper's descriptor or, for a FIFO, a staging file
 * copied out at commit. ScratchFile buffers a body in the same way until OutputFile::append()
 * takes it over. Failures of the system calls and of the helper are raised as ExportFileError.
 */
#include "tarnwick/export/output_file.h"
#include "tarnwick/export/export_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::exporting {

namespace {

constexpr std::size_t kBuffer = 1 << 20;

// write() may take only part of the bytes, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
void WriteAll(int fd, const char* p, std::size_t n, const std::string& name) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Cannot write", name);
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// An unlinked temporary beside the target, or in the temporary folder where the target's folder
// takes no new names; -1 (errno set) when neither can be made.
int UnnamedTemporary(const std::string& besideTarget) {
    const std::string target = aside::FinalName(besideTarget);
    std::string name = aside::NamePattern(target);
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    // Only a refused permission leads to the temporary folder; other errors, such as a full disk,
    // are returned to the caller.
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        name = aside::NamePattern(aside::TempFolder() + "/" + target.substr(target.rfind('/') + 1));
        fd = ::mkostemp(name.data(), O_CLOEXEC);
    }
    // With its name gone, the file lives only as long as the descriptor, so closing that is all
    // the cleanup needed.
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

}  // namespace

void ThrowFileError(const std::string& what, const std::string& name) {
    // errno is read first, before building the message can change it.
    const std::string reason = std::strerror(errno);
    throw ExportFileError(what + " " + name + ": " + reason, reason);
}

void ThrowFileError(const std::string& what, const std::string& name, const aside::FileError& e) {
    throw ExportFileError(what + " " + name + ": " + e.Reason(), e.Reason());
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    if (target_.empty()) throw ExportError("Invalid file name!");
    try {
        file_ = std::make_unique<aside::AsideFile>(target_);
        fd_ = file_->Fd();
    } catch (const aside::FileError& e) {
        ThrowFileError("Cannot create file", target_, e);
    }
    // A FIFO takes its bytes only in order, while a head may be patched at the end: the file is
    // built in a temporary and streamed into the FIFO at commit.
    if (file_->InPlace() && ::lseek(fd_, 0, SEEK_CUR) < 0 && errno == ESPIPE) {
        staged_ = UnnamedTemporary(target_);
        if (staged_ < 0) ThrowFileError("Cannot create file", target_);
        // From here writes and patches go to the staging file; the FIFO is still reached through
        // file_->Fd().
        fd_ = staged_;
    }
    buffer_.reserve(kBuffer);
}

OutputFile::~OutputFile() {
    // Only the staging descriptor is closed here; otherwise fd_ was obtained from file_.
    if (staged_ >= 0) ::close(staged_);
}

void OutputFile::flush() {
    WriteAll(fd_, buffer_.data(), buffer_.size(), target_);
    buffer_.clear();
}

void OutputFile::write(std::string_view bytes) {
    // Flushing first keeps the order: a piece larger than the buffer is written directly, and by
    // then the buffer is empty. written_ also counts bytes still buffered.
    if (buffer_.size() + bytes.size() > kBuffer) flush();
    if (bytes.size() > kBuffer) WriteAll(fd_, bytes.data(), bytes.size(), target_);
    else buffer_.append(bytes);
    written_ += static_cast<std::int64_t>(bytes.size());
}

void OutputFile::u16(unsigned v) {
    // Low byte first: 0x1234 is written as 34 12.
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    write(std::string_view(b, 2));
}

void OutputFile::u32(std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    write(std::string_view(b, 4));
}

void OutputFile::patch(std::int64_t offset, std::string_view bytes) {
    // The bytes to change may still be in the buffer, so it is emptied first. pwrite() leaves the
    // file position alone, and later writes continue at the end.
    flush();
    if (::pwrite(fd_, bytes.data(), bytes.size(), offset) != static_cast<ssize_t>(bytes.size()))
        ThrowFileError("Cannot write", target_);
}

void OutputFile::append(ScratchFile& scratch) {
    scratch.flush();
    flush();
    // Copied by the kernel where it can (no pass through this process); else read and written.
    loff_t from = 0;
    for (;;) {
        const ssize_t r = ::copy_file_range(scratch.fd_, &from, fd_, nullptr, 1 << 30, 0);
        if (r < 0 && errno == EINTR) continue;
        // Both the end of the data and a refused kernel copy lead to the loop below, which resumes
        // at from. After a complete copy its first read returns 0.
        if (r <= 0) break;
        written_ += r;
    }
    if (::lseek(scratch.fd_, from, SEEK_SET) < 0) ThrowFileError("Cannot read", target_);
    std::string chunk(kBuffer, '\0');
    for (;;) {
        const ssize_t r = ::read(scratch.fd_, chunk.data(), chunk.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Cannot read", target_);
        }
        if (r == 0) break;
        WriteAll(fd_, chunk.data(), static_cast<std::size_t>(r), target_);
        written_ += r;
    }
}

void OutputFile::commit() {
    flush();
    if (staged_ >= 0) {
        // The staging file's position is at its end after writing, so it is rewound before being
        // copied to the FIFO.
        if (::lseek(staged_, 0, SEEK_SET) < 0) ThrowFileError("Cannot read", target_);
        std::string chunk(kBuffer, '\0');
        for (;;) {
            const ssize_t r = ::read(staged_, chunk.data(), chunk.size());
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) ThrowFileError("Cannot read", target_);
            if (r == 0) break;
            WriteAll(file_->Fd(), chunk.data(), static_cast<std::size_t>(r), target_);
        }
    }
    // Cleared before the helper's commit, so that a later flush of buffered bytes fails instead of
    // reaching an old descriptor.
    fd_ = -1;
    try {
        file_->Commit();
    } catch (const aside::FileError& e) {
        ThrowFileError("Cannot write", target_, e);
    }
}

ScratchFile::ScratchFile(const std::string& besideTarget) {
    fd_ = UnnamedTemporary(besideTarget);
    if (fd_ < 0) ThrowFileError("Cannot create file", besideTarget);
    buffer_.reserve(kBuffer);
}

ScratchFile::~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
}

void ScratchFile::flush() {
    WriteAll(fd_, buffer_.data(), buffer_.size(), "temporary file");
    buffer_.clear();
}

void ScratchFile::written() {
    // Bytes added through pending() bypass the size check in write(), so the buffer can exceed
    // kBuffer until this call.
    if (buffer_.size() >= kBuffer) flush();
}

void ScratchFile::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBuffer) flush();
    if (bytes.size() > kBuffer) WriteAll(fd_, bytes.data(), bytes.size(), "temporary file");
    else buffer_.append(bytes);
}

}  // namespace tarnwick::exporting
