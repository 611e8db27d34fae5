#pragma once
// An open file descriptor for the file functions of blocks: closed when it dies, sizes and
// positions 64-bit, failures raised as block errors in the words the file functions use
// ('Cannot open file "a.txt". No such file or directory').
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::block {

class PosixFile {
public:
    PosixFile() = default;
    // Opens with open(2) flags (O_CLOEXEC added); raises on failure ("Cannot create file" when
    // O_CREAT is among the flags, else "Cannot open file").
    PosixFile(const std::string& path, int flags, mode_t mode = 0666);
    ~PosixFile();
    PosixFile(PosixFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    PosixFile& operator=(PosixFile&& other) noexcept;

    // nullopt-like: a file that could not be opened gives an object that is not open.
    static PosixFile TryOpen(const std::string& path, int flags, mode_t mode = 0666) noexcept;
    // Opens for reading without waiting for a FIFO's writer (a FIFO nobody writes reads as empty);
    // not open when that fails.
    static PosixFile TryOpenToRead(const std::string& path) noexcept;

    // Takes over a descriptor opened elsewhere.
    static PosixFile Adopt(int fd) noexcept {
        PosixFile f;
        f.fd_ = fd;
        return f;
    }
    bool IsOpen() const noexcept { return fd_ >= 0; }
    int Fd() const noexcept { return fd_; }
    std::int64_t Size() const;
    // Writes all bytes at the offset (a FIFO, which has none, in order); raises on failure.
    void WriteAt(std::int64_t offset, std::string_view bytes);
    // Reads up to count bytes at the offset; fewer only at the end of the file.
    std::size_t ReadAt(std::int64_t offset, char* into, std::size_t count);
    // The whole file from the position: a regular file's size is checked before anything is read,
    // any other file (a device, a FIFO) is read until its end or past the limit. Past limit bytes
    // raises 'Cannot read file "path". The file is larger than <limit> bytes'. Without sizedToo the
    // limit bounds only what has no size of its own: a regular file is read whole however large
    // (and while it grows, up to limit bytes past its size).
    std::string ReadAll(const std::string& path, std::size_t limit, bool sizedToo = true);
    void Truncate(std::int64_t size);
    // Closes and raises when the close reports a failure (data not written).
    void Close();

private:
    int fd_ = -1;
};

// The most bytes a block reads from a file into one text (uvac_fs_ReadString, a line of
// uvac_fs_Readln, the attachments of a mail; uvac_LoadFromFile from a device or FIFO): 256 MiB.
constexpr std::size_t kMaxFileText = std::size_t{256} << 20;

// Replaces the file's contents as a whole (aside::WriteWholeFile, synced before the rename), so that
// readers see the old contents or the new, never a part. Raises 'Cannot create file "name". ...'
// on failure.
void ReplaceFileContents(const std::string& path, std::string_view bytes);

// The error of a failed call on a file: "<what>. <the system's text for errno>".
[[noreturn]] void ThrowFileError(const std::string& what);

}  // namespace tarnwick::block
