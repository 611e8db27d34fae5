/*
 * Finds the running executable through /proc and derives folders from its path, creating a missing
 * subfolder on request.
 */
#include "corvane/app/core/app_folders.h"

#include "corvane/app/core/error.h"
#include "corvane/app/core/log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace corvane {

std::string programFile() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the length it returned sets the end of the text.
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string programFolder() {
    const std::string file = programFile();
    const auto slash = file.rfind('/');
    // "/opt/app/prog" gives "/opt/app"; "/prog" and an unknown file name both give "/".
    return slash == std::string::npos || slash == 0 ? std::string("/") : file.substr(0, slash);
}

std::string appFolder(const std::string& base, int kind, LogFile* log) {
    static const char* const names[] = {"db/", "source/", "script/", "Logs/", "updates/"};
    if (kind < 0 || kind > 4) return {};
    const std::string path = base + "/" + names[kind];
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
    // EEXIST is accepted if the path is now a folder: another process may have made it since the
    // first check.
    if (::mkdir(path.c_str(), 0755) != 0 && !(errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        const int code = errno;
        if (log) log->logSystemError(code, {});
        throw Error("Ошибка при создании каталога " + path);
    }
    return path;
}

}  // namespace corvane
