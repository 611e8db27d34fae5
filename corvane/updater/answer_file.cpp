/*
 * Writes an answer to disk by way of a temporary file. saveAnswerLines puts the text together and
 * hands it to TempFile, whose calls must come in the order write, then keep. If either throws, the
 * destructor closes and removes the temporary file, and the target is untouched.
 */
#include "corvane/updater/answer_file.h"

#include "corvane/updater/answer_text.h"
#include "corvane/updater/updater_error.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::updater {

namespace {

std::string systemReason(int error) { return std::error_code(error, std::system_category()).message(); }

// The temporary file of a save: removed unless it took the target's name.
class TempFile {
public:
    // The temporary name extends the target's own path, so both lie in one folder and the rename
    // stays within one file system.
    explicit TempFile(const std::string& target) : target_(target), path_(target + ".XXXXXX") {
        // mkstemp replaces the X characters in path_ itself, so path_ then holds the real name for
        // the unlink and the rename.
        fd_ = ::mkstemp(path_.data());
        if (fd_ < 0) fail(errno);
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            // A write that returns 0 would repeat this loop forever, so it is reported as a full
            // disk.
            if (n <= 0) fail(n < 0 ? errno : ENOSPC);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void keep() {
        // Readable by the other users of a shared program folder, as a file written plainly would be.
        ::fchmod(fd_, 0644);
        const int fd = fd_;
        // Given up before the calls that can fail, so the destructor does not close the same
        // descriptor a second time.
        fd_ = -1;
        // The data is flushed before the rename, so that the target's name is not given to
        // contents still waiting to be written.
        if (::fsync(fd) != 0) {
            const int error = errno;
            ::close(fd);
            fail(error);
        }
        if (::close(fd) != 0) fail(errno);
        if (::rename(path_.c_str(), target_.c_str()) != 0) fail(errno);
        kept_ = true;
    }

private:
    [[noreturn]] void fail(int error) const {
        throw Error("Ошибка при записи файла " + target_ + ": " + systemReason(error));
    }

    std::string target_;
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

}  // namespace

void saveAnswerLines(const std::string& path, std::string_view answer) {
    TempFile file(path);
    std::string text;
    // A guess at the room for added line ends; an answer with many short lines just makes the
    // string grow.
    text.reserve(answer.size() + answer.size() / 16 + 2);
    for (const auto& line : answerLines(answer)) {
        text += line;
        text += "\r\n";
    }
    file.write(text);
    file.keep();
}

}  // namespace corvane::updater
