// uvac_CompressFile on libarchive: zip (STORE, DEFLATE) and tar (TARRED, TARGZIP). The archive
// is written to a temporary file beside ArcName and renamed over it once complete.
#include "tarnwick/block/functions/archive_common.h"
#include "tarnwick/block/functions/outside_jobs.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/text_routines.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::block {

namespace {

enum class StoredDirs { None, Absolute, AbsoluteNoRoot, Relative, RelativeStoreStart };

struct CreateOptions {
    std::string method;  // empty: the kind's own default
    StoredDirs dirs = StoredDirs::Absolute;
    bool recurse = false;
};

CreateOptions readOptions(const std::string& text) {
    CreateOptions o;
    TMyStringList list;
    list.SetOptionsText(text);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::string item = Trim(list[i]);
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        const std::string key = UpperCase(Trim(item.substr(0, eq)));
        const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        const std::string v = UpperCase(value);
        if (key == "COMPRESSMETHOD") {
            static const char* const kKnown[] = {"STORE", "DEFLATE", "FUSE", "FROZEN5", "FROZEN6",
                                                 "MSZIP", "LZX", "QUANTUM", "UUENCODE", "XXENCODE",
                                                 "BASE64", "TARRED", "TARGZIP", "TARBZIP", "BZIP2"};
            if (std::find(std::begin(kKnown), std::end(kKnown), v) == std::end(kKnown))
                archiveFail("Unknown compress method: " + value);
            o.method = v;
        } else if (key == "STOREDDIRNAMES" || key == "STOREDDIRS") {
            if (v == "NONE") o.dirs = StoredDirs::None;
            else if (v == "ABSOLUTE" || v == "ABSOLUTENODRV") o.dirs = StoredDirs::Absolute;
            else if (v == "ABSOLUTENOROOT") o.dirs = StoredDirs::AbsoluteNoRoot;
            else if (v == "RELATIVE") o.dirs = StoredDirs::Relative;
            else if (v == "RELATIVESTORESTART" || v == "EXPLORERAUTO") o.dirs = StoredDirs::RelativeStoreStart;
            else archiveFail("Unknown value for StoredDirNames property: " + value);
        } else if (key == "RECURSEDIRS") {
            o.recurse = archiveFlag(value, "RecurseDirs");
        } else if (key == "OVERWRITEMODE") {
            archiveFail("OverwriteMode property is supported only for decompress function");
        } else if (key == "CONFIRMOVERWRITES") {
            archiveFail("ConfirmOverwrites property is supported only for decompress function");
        } else if (key == "RESTOREFILEATTRIBUTES" || key == "RESTOREFILEATTR") {
            archiveFail("RestoreFileAttributes property is supported only for decompress function");
        } else if (key == "USESTOREDDIRS") {
            archiveFail("UseStoredDirs property is supported only for decompress function");
        }
    }
    return o;
}

struct Source {
    std::string path;    // as found on disk
    std::string stored;  // the name in the archive
};

std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char cwd[4096];
    return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

std::string storedName(const std::string& path, const std::string& startFolder, StoredDirs dirs) {
    const std::string full = absolute(path);
    switch (dirs) {
        case StoredDirs::None: return full.substr(full.rfind('/') + 1);
        case StoredDirs::Absolute: return full.substr(1);
        case StoredDirs::AbsoluteNoRoot: {
            const std::size_t second = full.find('/', 1);
            return second == std::string::npos ? full.substr(1) : full.substr(second + 1);
        }
        case StoredDirs::Relative: {
            char cwd[4096];
            const std::string here = std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/";
            return full.compare(0, here.size(), here) == 0 ? full.substr(here.size()) : full.substr(1);
        }
        case StoredDirs::RelativeStoreStart: {
            const std::string start = absolute(startFolder) + "/";
            return full.compare(0, start.size(), start) == 0 ? full.substr(start.size()) : full.substr(1);
        }
    }
    return full.substr(1);
}

// The regular files a FileSpec item names: a file, or a mask in its folder (and below it).
void collect(const std::string& folder, const std::string& mask, const std::string& start, const CreateOptions& o,
             const std::vector<std::string>& exclude, std::vector<Source>& out) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir.get()))
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.push_back(d->d_name);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (o.recurse) collect(path, mask, start, o, exclude, out);
        } else if (S_ISREG(st.st_mode) && archiveMatches({mask}, name) && !archiveMatches(exclude, name)) {
            out.push_back({path, storedName(path, start, o.dirs)});
        }
    }
}

struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

void check(archive* a, int r, const std::string& fileName) {
    if (r < ARCHIVE_WARN) archiveFail(archive_error_string(a) ? archive_error_string(a) : "Write error", fileName);
}

void writeArchive(const std::string& tempName, int arcType, const std::string& method, const std::vector<Source>& files) {
    std::unique_ptr<archive, WriterFree> a(archive_write_new());
    if (arcType == 1) {
        if (!method.empty() && method != "STORE" && method != "DEFLATE")
            archiveFail("Unsupported compress method: " + method);
        check(a.get(), archive_write_set_format_zip(a.get()), tempName);
        check(a.get(), archive_write_set_options(a.get(), method == "STORE" ? "zip:compression=store,zip:hdrcharset=UTF-8"
                                                                         : "zip:compression=deflate,zip:hdrcharset=UTF-8"),
              tempName);
    } else {
        if (!method.empty() && method != "TARRED" && method != "TARGZIP")
            archiveFail("Unsupported compress method: " + method);
        check(a.get(), archive_write_set_format_pax_restricted(a.get()), tempName);
        if (method == "TARGZIP") check(a.get(), archive_write_add_filter_gzip(a.get()), tempName);
    }
    check(a.get(), archive_write_open_filename(a.get(), tempName.c_str()), tempName);
    std::vector<char> buffer(65536);
    for (const Source& f : files) {
        ArchiveFd in{::open(f.path.c_str(), O_RDONLY | O_CLOEXEC)};
        struct stat st {};
        if (in.fd < 0 || ::fstat(in.fd, &st) != 0) archiveFail(std::strerror(errno), f.path);
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(e.get(), f.stored.c_str());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), st.st_mode & 0777);
        archive_entry_set_size(e.get(), st.st_size);
        archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        check(a.get(), archive_write_header(a.get(), e.get()), f.path);
        for (ssize_t n; (n = ::read(in.fd, buffer.data(), buffer.size())) != 0;) {
            if (n < 0) archiveFail(std::strerror(errno), f.path);
            if (archive_write_data(a.get(), buffer.data(), static_cast<size_t>(n)) < 0)
                check(a.get(), ARCHIVE_FATAL, f.path);
        }
    }
    check(a.get(), archive_write_close(a.get()), tempName);
}

// FileSpec, ExcludeFileSpec, ArcType, ArcName, Options, CallbackBlock: NULL.
void uvac_CompressFile(CallContext& c) {
    c.result = Value();
    const std::vector<std::string> include = archiveSpecItems(c.arg(0).isNull() ? std::string() : toText(c.arg(0)));
    const std::vector<std::string> exclude = archiveSpecItems(c.arg(1).isNull() ? std::string() : toText(c.arg(1)));
    const std::int64_t arcType = toInt64(c.arg(2));
    const std::string arcName = toText(c.arg(3));
    if (arcType < 1 || arcType > 8) return;
    if (arcType != 1 && arcType != 4)
        archiveFail("Only zip and tar archives are written on this platform so far");
    const CreateOptions options = readOptions(c.arg(4).isNull() ? std::string() : toText(c.arg(4)));

    std::vector<Source> files;
    for (const std::string& item : include) {
        const std::size_t slash = item.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : item.substr(0, slash));
        collect(folder, item.substr(slash + 1), folder, options, exclude, files);
    }
    ArchiveUtf8Locale utf8;
    const std::string tempName = arcName + ".tmp" + std::to_string(::getpid());
    try {
        writeArchive(tempName, static_cast<int>(arcType), options.method, files);
    } catch (...) {
        ::unlink(tempName.c_str());
        throw;
    }
    if (::rename(tempName.c_str(), arcName.c_str()) != 0) {
        const int error = errno;
        ::unlink(tempName.c_str());
        archiveFail(std::strerror(error), arcName);
    }
}

const BodyEntry kBodies[] = {
    {"uvac_CompressFile", uvac_CompressFile},
};

}  // namespace

std::span<const BodyEntry> archiveCreateBodies() { return kBodies; }

}  // namespace tarnwick::block
