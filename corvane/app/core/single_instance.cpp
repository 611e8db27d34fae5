#include "corvane/app/core/single_instance.h"

#include "corvane/app/core/text_util.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane {

std::string SingleInstance::guardName(std::string_view folder) {
    std::u32string name;
    for (char32_t c : toUtf32(folder))
        if (c != U'/' && c != U'\\' && c != U' ') name.push_back(c);
    if (name.size() >= 260) name = name.substr(name.size() - 259);
    return toUtf8(name);
}

SingleInstance::SingleInstance(const std::string& folder) : lockFile_(folder + "/Corvane.lock") {
    int fd = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = ::open(lockFile_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Not another copy: the file cannot be made (a read-only folder, for one).
        failure_ = std::strerror(errno);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) failure_ = std::strerror(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
    const std::string text = guardName(folder) + "\n" + std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd_, text.data(), text.size(), 0);
    }
}

std::string SingleInstance::refusalMessage(const std::string& folder) const {
    if (failure_.empty()) return "Программа из каталога " + folder + " уже запущена!";
    return "Не удалось создать файл блокировки " + lockFile_ + " в каталоге " + folder + ": " + failure_;
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace corvane
