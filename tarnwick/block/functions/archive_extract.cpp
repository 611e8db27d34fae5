// uvac_DecompressFile on libarchive: zip and tar archives (plain, gzip or bzip2 compressed).
// Extraction is safe: every entry is checked before anything is written, and an entry that
// names a path outside TargetDir ("..", an absolute name), a link, a device or a fifo refuses
// the whole archive. Files are created without following links in the target.
#include "tarnwick/block/functions/archive_common.h"
#include "tarnwick/block/functions/outside_jobs.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/text_routines.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::block {

namespace {

struct ReaderFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;

Reader openReader(const std::string& name) {
    Reader a(archive_read_new());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_gnutar(a.get());
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_bzip2(a.get());
    if (archive_read_open_filename(a.get(), name.c_str(), 65536) != ARCHIVE_OK) {
        if (access(name.c_str(), R_OK) != 0) archiveFail(std::strerror(errno), name);
        archiveFail("Unsupported archive type");
    }
    return a;
}

std::string entryName(archive_entry* e) {
    const char* utf8 = archive_entry_pathname_utf8(e);
    const char* raw = utf8 ? utf8 : archive_entry_pathname(e);
    return raw ? raw : "";
}

// The reason an entry may not be extracted, or empty when it is safe.
std::string unsafeReason(archive_entry* e, const std::string& name) {
    if (name.empty()) return "an entry without a name";
    if (name.front() == '/') return "an absolute name";
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) return "a name leading out of the target folder";
        start = slash + 1;
    }
    if (archive_entry_hardlink(e)) return "a hard link";
    switch (archive_entry_filetype(e)) {
        case AE_IFREG:
        case AE_IFDIR: return {};
        case AE_IFLNK: return "a symbolic link";
        default: return "a device, fifo or socket";
    }
}

struct ExtractOptions {
    bool overwrite = false;
    bool useStoredDirs = false;
};

ExtractOptions readOptions(const std::string& text) {
    ExtractOptions o;
    TMyStringList list;
    list.SetOptionsText(text);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::string item = Trim(list[i]);
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        const std::string key = UpperCase(Trim(item.substr(0, eq)));
        const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        if (key == "COMPRESSMETHOD") archiveFail("CompressMethod property is supported only for compress function");
        if (key == "PARTSIZE") archiveFail("PartSize property can be used only for zip-archives");
        if (key == "USESTOREDDIRS") o.useStoredDirs = archiveFlag(value, "UseStoredDirs");
        else if (key == "OVERWRITEMODE") {
            const std::string v = UpperCase(value);
            if (v == "OVERWRITE") o.overwrite = true;
            else if (v == "SKIP") o.overwrite = false;
            else archiveFail("Unknown value for OverwriteMode property: " + value);
        }
    }
    return o;
}

// Makes each folder level below the target, refusing a level that is a link or no folder.
void makeFolders(const std::string& target, const std::string& relative) {
    std::string path = target;
    std::size_t start = 0;
    for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        if (slash == start) continue;
        path += "/" + relative.substr(start, slash - start);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) archiveFail("A folder in the target is a link or a file", path);
        } else if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            archiveFail(std::strerror(errno), path);
        }
    }
}

// Writes the entry's data; false when the file exists and is kept.
bool writeEntry(archive* a, archive_entry* e, const std::string& path, bool overwrite) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!overwrite) return false;
        if (S_ISDIR(st.st_mode)) archiveFail("A folder stands where the file goes", path);
        ::unlink(path.c_str());  // a link is removed, never followed
    }
    ArchiveFd out{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
    if (out.fd < 0) archiveFail(std::strerror(errno), path);
    const bool sized = archive_entry_size_is_set(e);
    const la_int64_t declared = archive_entry_size(e);
    la_int64_t total = 0;
    const void* buffer = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (int r; (r = archive_read_data_block(a, &buffer, &size, &offset)) != ARCHIVE_EOF;) {
        if (r < ARCHIVE_WARN) archiveFail(archive_error_string(a) ? archive_error_string(a) : "Read error", path);
        total = offset + static_cast<la_int64_t>(size);
        if (sized && total > declared) archiveFail("The entry holds more than its declared size", path);
        for (const char* p = static_cast<const char*>(buffer); size > 0;) {
            const ssize_t n = ::pwrite(out.fd, p, size, offset);
            if (n <= 0) archiveFail(std::strerror(errno), path);  // a full file system stops here
            p += n;
            offset += n;
            size -= static_cast<size_t>(n);
        }
    }
    if (::ftruncate(out.fd, total) != 0) archiveFail(std::strerror(errno), path);
    return true;
}

// ArcName, FileSpec, ExcludeFileSpec, TargetDir, Options, CallbackBlock: the files extracted.
void uvac_DecompressFile(CallContext& c) {
    c.result = Value();
    const std::string arcName = toText(c.arg(0));
    std::vector<std::string> include = archiveSpecItems(c.arg(1).isNull() ? std::string() : toText(c.arg(1)));
    if (include.empty()) include.push_back("*.*");
    const std::vector<std::string> exclude = archiveSpecItems(c.arg(2).isNull() ? std::string() : toText(c.arg(2)));
    std::string target = c.arg(3).isNull() ? std::string() : toText(c.arg(3));
    if (target.empty()) target = ".";
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    const ExtractOptions options = readOptions(c.arg(4).isNull() ? std::string() : toText(c.arg(4)));

    ArchiveUtf8Locale utf8;
    // First pass: every entry checked before anything is written.
    {
        Reader a = openReader(arcName);
        archive_entry* e = nullptr;
        for (int r; (r = archive_read_next_header(a.get(), &e)) != ARCHIVE_EOF;) {
            if (r < ARCHIVE_WARN) archiveFail(archive_error_string(a.get()) ? archive_error_string(a.get()) : "Read error", arcName);
            const std::string name = entryName(e);
            const std::string reason = unsafeReason(e, name);
            if (!reason.empty()) archiveFail("Unsafe archive entry refused (" + reason + ")", name);
        }
    }
    // TargetDir is created when missing, level by level.
    for (std::size_t slash = target.find('/', 1);; slash = target.find('/', slash + 1)) {
        const std::string level = target.substr(0, slash);
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) archiveFail(std::strerror(errno), level);
        if (slash == std::string::npos) break;
    }
    std::int64_t count = 0;
    Reader a = openReader(arcName);
    archive_entry* e = nullptr;
    for (int r; (r = archive_read_next_header(a.get(), &e)) != ARCHIVE_EOF;) {
        if (r < ARCHIVE_WARN) archiveFail(archive_error_string(a.get()) ? archive_error_string(a.get()) : "Read error", arcName);
        std::string name = entryName(e);
        if (archive_entry_filetype(e) != AE_IFREG || !archiveMatches(include, name) || archiveMatches(exclude, name)) continue;
        if (!options.useStoredDirs) name = name.substr(name.rfind('/') + 1);
        makeFolders(target, name);
        if (writeEntry(a.get(), e, target + "/" + name, options.overwrite)) ++count;
    }
    c.result = Value::integer(count);
}

const BodyEntry kBodies[] = {
    {"uvac_DecompressFile", uvac_DecompressFile},
};

}  // namespace

std::span<const BodyEntry> archiveBodies() { return kBodies; }

}  // namespace tarnwick::block
