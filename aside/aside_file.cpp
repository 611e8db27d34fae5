/*
 * Builds new contents under a temporary name where it can, and changes the target in one late
 * step. The constructor picks the route (in place, a temporary beside the target, or one elsewhere
 * to be copied over) and records it in inPlace_ and copyOver_, which steer the later calls. Bytes
 * go through fd_, and Commit must come last, since the destructor removes a temporary that was not
 * committed. WriteWholeFile and PlaceFile wrap that order.
 */
#include "aside/aside_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace aside {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit (ELOOP)

// The slash stays on, so a name can be appended directly: "a/b.txt" gives "a/", and "b.txt" gives
// "", the current folder.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Fills the pattern's XXXXXX and creates the file; mode as open(2) takes it (the umask applies).
int CreateUnique(std::string& name, mode_t mode) {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t at = name.size() - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char r[6];
        if (::getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
            for (unsigned char& b : r) b = static_cast<unsigned char>(attempt * 31 + (&b - r) * 7 + ::getpid());
        }
        // The divisor is 62, which leaves out the array's closing NUL: byte 255 gives 255 % 62 =
        // 7, 'H'.
        for (std::size_t i = 0; i < 6; ++i) name[at + i] = kChars[r[i] % (sizeof kChars - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // O_EXCL refuses a name that exists, and only that is worth another draw; other errors go
        // back at once with errno intact, which the constructor reads.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
    while (!bytes.empty()) {
        // write may take only part of the bytes, so the rest is offered again until none is left.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(name, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads in to its end and writes it all to out.
void CopyRest(int in, const std::string& inName, int out, const std::string& outName) {
    char buf[1 << 16];
    for (;;) {
        const ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw FileError(inName, errno);
        if (r == 0) return;
        WriteAll(out, std::string_view(buf, static_cast<std::size_t>(r)), outName);
    }
}

}  // namespace

// The base is built before the members, so the message is made while path still holds its text.
FileError::FileError(std::string path, int code)
    : std::runtime_error(path + ": " + std::strerror(code)), path_(std::move(path)), code_(code) {}

std::string FileError::Reason() const { return std::strerror(code_); }

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

std::string FinalName(const std::string& path) {
    std::string name = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
        // A chain of 40 links still resolves; a 41st raises ELOOP.
        if (hops == kMaxLinks) throw FileError(path, ELOOP);
        // st_size is the length of the link's text, but some file systems such as /proc report 0,
        // hence the 4096.
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(name.c_str(), to.data(), to.size());
        if (n < 0) throw FileError(path, errno);
        to.resize(static_cast<std::size_t>(n));
        // A relative link counts from the folder that holds it: "d/outer" pointing to "inner"
        // becomes "d/inner".
        name = to.front() == '/' ? to : FolderOf(name) + to;
    }
}

AsideFile::AsideFile(const std::string& path, Options options) : options_(options) {
    if (path.empty()) throw FileError(path, ENOENT);
    target_ = options.followLinks ? FinalName(path) : path;
    struct stat st {};
    const bool exists = ::lstat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw FileError(target_, EISDIR);
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        inPlace_ = true;
        return;
    }
    // A link that gets this far was not to be followed; it counts as no old file, so the result
    // gets a new file's mode.
    existed_ = exists && S_ISREG(st.st_mode);
    if (options.sweep) RemoveDeadLeftovers(FolderOf(target_));
    temp_ = NamePattern(target_);
    // A new file gets what open(2) gives (0666 less the umask, a default ACL); a replaced one its
    // old mode and owner, set before any byte is written.
    fd_ = CreateUnique(temp_, existed_ ? 0600 : 0666);
    if (fd_ < 0 && (errno == EACCES || errno == EPERM) && existed_ &&
        ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) == 0) {
        // A writable file in a folder that takes no new names: built in the temporary folder and
        // copied over the file at Commit, which keeps its own mode and owner.
        const int refused = errno;
        temp_ = NamePattern(TempFolder() + "/" + target_.substr(target_.rfind('/') + 1));
        fd_ = CreateUnique(temp_, 0600);
        // Reports why the target's own folder refused, as the second CreateUnique has overwritten
        // errno.
        if (fd_ < 0) throw FileError(target_, refused);
        copyOver_ = true;
        return;
    }
    if (fd_ < 0) throw FileError(target_, errno);
    if (!existed_) return;
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
        // A writer without the right to give files away keeps the new file as its own, so EPERM is
        // let pass.
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0 && errno != EPERM) {
            // No destructor runs for a constructor that throws, so the descriptor and the
            // temporary are dropped by hand, after errno is saved.
            const int code = errno;
            ::close(fd_);
            ::unlink(temp_.c_str());
            throw FileError(target_, code);
        }
    }
    // The mode comes after the owner because a change of owner can clear the set-user-ID and
    // set-group-ID bits.
    if (::fchmod(fd_, st.st_mode & 07777) != 0) {
        const int code = errno;
        ::close(fd_);
        ::unlink(temp_.c_str());
        throw FileError(target_, code);
    }
}

AsideFile::~AsideFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !inPlace_ && !temp_.empty()) ::unlink(temp_.c_str());
}

int AsideFile::Fd() {
    // Opening waits until a descriptor is asked for, as opening a FIFO for writing blocks until
    // there is a reader. A temporary is not reopened: after Close, Fd gives -1 for it.
    if (fd_ < 0 && inPlace_ && !committed_) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) throw FileError(target_, errno);
    }
    return fd_;
}

void AsideFile::Write(std::string_view bytes) { WriteAll(Fd(), bytes, target_); }

void AsideFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared first, because Linux releases the descriptor even when close fails, and the
    // destructor must not close that number again.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw FileError(target_, errno);
}

void AsideFile::Commit() {
    if (committed_) return;
    if (options_.sync && !inPlace_ && !copyOver_) {
        // After Close the temporary is opened again by name; fsync flushes the file's data
        // whichever descriptor wrote it.
        if (fd_ < 0) fd_ = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || ::fsync(fd_) != 0) throw FileError(target_, errno);
    }
    // Closing before the rename lets a late write error stop the old file from being replaced.
    Close();
    if (copyOver_) {
        CopyOver();
    } else if (!inPlace_ && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        throw FileError(target_, errno);
    }
    committed_ = true;
}

void AsideFile::CopyOver() {
    const int in = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw FileError(temp_, errno);
    // O_TRUNC empties the target here, so the source is opened first: if that fails, the target is
    // untouched.
    const int out = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    struct Closer {
        int a, b;
        ~Closer() {
            ::close(a);
            if (b >= 0) ::close(b);
        }
    } closer{in, out};
    if (out < 0) throw FileError(target_, errno);
    CopyRest(in, temp_, out, target_);
    if (options_.sync && ::fsync(out) != 0) throw FileError(target_, errno);
    // Closer gives up out, so that it is closed once and the result of that close can be checked.
    closer.b = -1;
    if (::close(out) != 0 && errno != EINTR) throw FileError(target_, errno);
    ::unlink(temp_.c_str());
}

void WriteWholeFile(const std::string& path, std::string_view bytes, Options options) {
    AsideFile file(path, options);
    file.Write(bytes);
    file.Commit();
}

void PlaceFile(const std::string& from, const std::string& path, Options options) {
    AsideFile file(path, options);
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw FileError(from, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    // The finished file takes the temporary's place when both share a file system; the temporary
    // already carries the mode and owner the result needs.
    if (!file.InPlace()) {
        struct stat made {};
        // Owner, mode and, if asked, the flush are settled on from before it takes the temporary's
        // name. The flush belongs here because file's descriptor still refers to the temporary
        // that the rename replaces. A step that fails, such as a rename across file systems, falls
        // through to the copy.
        if (::fstat(file.Fd(), &made) == 0 && ::fchown(in, made.st_uid, made.st_gid) == 0 &&
            ::fchmod(in, made.st_mode & 07777) == 0 && (!options.sync || ::fsync(in) == 0) &&
            ::rename(from.c_str(), file.WritePath().c_str()) == 0) {
            file.Commit();
            return;
        }
    }
    const int out = file.Fd();
    for (;;) {
        // Null offsets make the call use and advance both descriptors' positions, so CopyRest can
        // carry on from wherever it stopped.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n > 0) continue;
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EBADF && errno != ESPIPE)
            throw FileError(file.Target(), errno);
        CopyRest(in, from, out, file.Target());
        break;
    }
    // from is removed only after Commit, so a failed copy leaves the finished bytes under their
    // old name.
    file.Commit();
    ::unlink(from.c_str());
}

}  // namespace aside
