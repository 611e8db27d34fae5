/*
 * Ties a temporary's name to its writer's process id and uses that to clear away abandoned ones.
 * NamePattern writes the id into the name, WriterOf reads it back, and RemoveDeadLeftovers deletes
 * an entry only when the id parses and Running finds no such process. Both directions rest on one
 * layout, so kMark, kRandom and the pattern's tail must change together.
 */
#include "aside/aside_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>

namespace aside {

namespace {

constexpr std::string_view kMark = ".tmp-";
constexpr std::size_t kNameMax = 255;
constexpr std::size_t kRandom = 6;  // mkstemp's XXXXXX

// The writer's process id of a temporary's file name; 0 when the name is not one of ours.
pid_t WriterOf(const std::string& name) {
    if (name.size() < kRandom + 1) return 0;
    // For "items.dbf.tmp-4242-Ab12Cd" (25 characters) dash is 18, mark 9 and from 14, which leaves
    // "4242".
    const std::size_t dash = name.size() - kRandom - 1;
    if (name[dash] != '-') return 0;
    const std::size_t mark = name.rfind(kMark, dash);
    if (mark == std::string::npos || mark == 0) return 0;
    const std::size_t from = mark + kMark.size();
    if (from == dash || dash - from > 10) return 0;
    long pid = 0;
    for (std::size_t i = from; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

// Signal 0 is checked but not delivered; EPERM means the process exists under another user.
bool Running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string NamePattern(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = target.substr(folder.size());
    const std::string tail = std::string(kMark) + std::to_string(::getpid()) + "-XXXXXX";
    // With process id 4242 the tail has 16 bytes, so a longer base is cut to 239.
    if (base.size() + tail.size() > kNameMax) base.resize(kNameMax - tail.size());
    return folder + base + tail;
}

void RemoveDeadLeftovers(const std::string& folder) {
    const std::string dir = folder.empty() ? std::string(".") : folder;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return;  // the writer reports a folder it cannot use when it creates its file
    const std::string prefix = dir.back() == '/' ? dir : dir + "/";
    while (const dirent* e = ::readdir(d.get())) {
        const std::string name = e->d_name;
        const pid_t pid = WriterOf(name);
        // This process may have other files in progress, so its own temporaries are left alone.
        if (pid == 0 || pid == ::getpid() || Running(pid)) continue;
        struct stat st {};
        if (::lstat((prefix + name).c_str(), &st) != 0) continue;
        std::error_code ec;
        if (S_ISREG(st.st_mode)) ::unlink((prefix + name).c_str());
        else if (S_ISDIR(st.st_mode)) std::filesystem::remove_all(prefix + name, ec);  // a staging folder
    }
}

}  // namespace aside
