// Whole files and folders: existence, deletion, size and time of a file, creating a folder path,
// listing names into an array variable, a file's bytes to and from a text. Texts are written and
// read byte for byte; "/" separates names.
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/posix_file.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/datetime.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwick::block {

namespace {

struct Entry {
    std::string name;
    struct stat st {};
};

// "*" and "*.*" match every name (as they did where names need no dot); else shell wildcards.
bool MatchesMask(const std::string& name, const std::string& mask) {
    if (mask == "*" || mask == "*.*") return true;
    return ::fnmatch(mask.c_str(), name.c_str(), 0) == 0;
}

// The names of a folder, "." and ".." left out, sorted by their bytes; none for a folder that
// cannot be read.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The folder part of a pattern (up to and with its last "/") and its name part.
std::pair<std::string, std::string> SplitPattern(const std::string& pattern) {
    const std::size_t slash = pattern.rfind('/');
    if (slash == std::string::npos) return {std::string(), pattern};
    return {pattern.substr(0, slash + 1), pattern.substr(slash + 1)};
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

// The first entry a name (wildcards allowed in its last part) matches, of any kind.
std::optional<Entry> FirstMatch(const std::string& name) {
    Entry e;
    if (!HasWildcards(name)) {
        if (::stat(name.c_str(), &e.st) != 0) return std::nullopt;
        e.name = name;
        return e;
    }
    const auto [folder, mask] = SplitPattern(name);
    for (const std::string& n : FolderNames(folder)) {
        if (!MatchesMask(n, mask)) continue;
        if (::stat((folder + n).c_str(), &e.st) != 0 && ::lstat((folder + n).c_str(), &e.st) != 0) continue;
        e.name = folder + n;
        return e;
    }
    return std::nullopt;
}

// Local time of a file time as a block date-time.
double LocalDateTime(const timespec& t) {
    std::tm tm{};
    const std::time_t secs = t.tv_sec;
    localtime_r(&secs, &tm);
    return datetime::combine(*datetime::encodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                             *datetime::encodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec,
                                                   static_cast<int>(t.tv_nsec / 1000000)));
}

void uvac_FileExists(CallContext& c) {
    struct stat st {};
    c.result = Value::boolean(::stat(toText(c.arg(0)).c_str(), &st) == 0 && !S_ISDIR(st.st_mode));
}

void uvac_DeleteFile(CallContext& c) { c.result = Value::boolean(::unlink(toText(c.arg(0)).c_str()) == 0); }

void uvac_FileSize(CallContext& c) {
    const auto e = FirstMatch(toText(c.arg(0)));
    c.result = Value::integer(e && !S_ISDIR(e->st.st_mode) ? static_cast<std::int64_t>(e->st.st_size) : 0);
}

void uvac_FileDateTime(CallContext& c) {
    const auto e = FirstMatch(toText(c.arg(0)));
    c.result = e ? Value::dateTime(LocalDateTime(e->st.st_mtim)) : Value();
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void uvac_ForceDirectories(CallContext& c) {
    std::string dir = toText(c.arg(0));
    if (dir.empty()) throw BlockError(BlockError::Kind::Operation, "Unable to create directory");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Level by level from the outermost; a level that exists (or appeared meanwhile) is fine.
    for (std::size_t slash = dir.find('/', 1); ; slash = dir.find('/', slash + 1)) {
        const std::string level = dir.substr(0, slash);
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) break;
        if (slash == std::string::npos) break;
    }
    c.result = Value::boolean(IsFolder(dir));
}

struct FileLister {
    std::string mask;
    bool recursive = false;
    bool fullName = false;
    VarValue* target = nullptr;
    std::int64_t next = 0;

    // p is used as it stands: the pattern is p followed by the mask.
    void Collect(const std::string& p) {
        std::vector<std::string> sub;
        if (recursive) {
            const auto [folder, ignored] = SplitPattern(p + "*");
            for (const std::string& n : FolderNames(folder)) {
                struct stat st {};
                // Hidden names are skipped, and a link to a folder is not followed (it may loop).
                if (n[0] != '.' && ::lstat((folder + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) sub.push_back(n);
            }
        }
        const auto [folder, nameMask] = SplitPattern(p + mask);
        for (const std::string& n : FolderNames(folder)) {
            if (!MatchesMask(n, nameMask) || IsFolder(folder + n)) continue;
            target->setElementAt(next++, Value::text(fullName ? folder + n : n));
        }
        for (const std::string& n : sub) Collect(p + n + "/");
    }
};

void uvac_GetFiles(CallContext& c) {
    const std::int64_t flags = toInt64(c.arg(3));
    FileLister lister;
    lister.mask = toText(c.arg(2));
    const std::string path = toText(c.arg(1));
    VarValue& list = c.requireVar(0, "uvac_GetFiles");
    lister.recursive = (flags & 1) != 0;
    lister.fullName = (flags & 2) != 0;
    lister.target = &list;
    if (flags & 4) {
        lister.next = static_cast<std::int64_t>(list.slotCount());
        if (lister.next == 1 && list.value().isNull()) lister.next = 0;
    } else {
        list.clearElements();
    }
    const std::int64_t start = lister.next;
    lister.Collect(path);
    c.result = Value::integer(lister.next - start);
}

void uvac_SaveToFile(CallContext& c) {
    c.result = Value::int32(0);
    if (c.arg(0).isNull() || c.arg(1).isNull()) return;
    const std::int64_t mode = toInt64(c.arg(2));
    if (mode != 0 && mode != 1)
        throw BlockError(BlockError::Kind::Argument, "Unsupported write mode in uvac_SaveToFile");
    const std::string name = toText(c.arg(0));
    const std::string bytes = toText(c.arg(1));
    PosixFile f(name, mode == 0 ? O_WRONLY | O_CREAT | O_TRUNC : O_RDWR | O_CREAT);
    f.WriteAt(f.Size(), bytes);
    f.Close();
    c.result = Value::integer(static_cast<std::int64_t>(bytes.size()));
}

void uvac_LoadFromFile(CallContext& c) {
    const std::string name = toText(c.arg(0));
    c.result = Value::text("");
    PosixFile f = PosixFile::TryOpenToRead(name);
    if (!f.IsOpen()) ThrowFileError("Cannot open file \"" + name + "\"");
    // A regular file's size is its bound: only a device or FIFO stops at the limit.
    c.result = Value::text(f.ReadAll(name, kMaxFileText, false));
}

constexpr BodyEntry kBodies[] = {
    {"uvac_FileExists", uvac_FileExists},   {"uvac_DeleteFile", uvac_DeleteFile},
    {"uvac_FileSize", uvac_FileSize},       {"uvac_FileDateTime", uvac_FileDateTime},
    {"uvac_ForceDirectories", uvac_ForceDirectories}, {"uvac_GetFiles", uvac_GetFiles},
    {"uvac_SaveToFile", uvac_SaveToFile},   {"uvac_LoadFromFile", uvac_LoadFromFile},
};

}  // namespace

std::span<const BodyEntry> fileBodies() { return kBodies; }

}  // namespace tarnwick::block
