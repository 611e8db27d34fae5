// uvac_DecompressFile on libarchive through ExtractArchive.
#include "tarnwick/block/functions/archive_extract.h"

#include "aside/aside_file.h"
#include "tarnwick/block/functions/archive_reader.h"
#include "tarnwick/block/functions/outside_jobs.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarnwick::block {

namespace {

// The reason an entry may not be extracted, or empty when it is safe.
std::string unsafeReason(archive_entry* e, const std::string& name) {
    if (name.empty()) return "an entry without a name";
    if (name.front() == '/') return "an absolute name";
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        if (slash - start == 2 && name.compare(start, 2, "..") == 0) return "a name leading out of the target folder";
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

// Makes each folder level of relative below the target (the last part too when it ends in "/"),
// refusing a level that is a link or no folder.
void makeFolders(const std::string& target, const std::string& relative) {
    std::string path = target;
    std::size_t start = 0;
    for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
        if (slash == start || relative.compare(start, slash - start, ".") == 0) continue;
        path += "/" + relative.substr(start, slash - start);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) archiveFail("A folder in the target is a link or a file", path);
        } else if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            archiveFail(std::strerror(errno), path);
        }
    }
}

// The bytes an extraction may still write: MAXEXTRACTSIZE, and MAXCOMPRESSIONRATIO times the
// archive's size once past the floor.
struct WriteBudget {
    std::int64_t written = 0;  // by the entries done
    std::int64_t archiveSize = 0;

    void Check(const ArchiveOptions& o, std::int64_t entryBytes, const std::string& path) const {
        const std::int64_t all = written + entryBytes;
        if (o.maxExtractSize > 0 && all > o.maxExtractSize)
            archiveFail("The archive would write more than " + std::to_string(o.maxExtractSize) +
                            " bytes (the MAXEXTRACTSIZE option)",
                        path);
        if (o.maxCompressionRatio > 0 && all > ArchiveOptions::kRatioFloor &&
            all / std::max<std::int64_t>(archiveSize, 1) >= o.maxCompressionRatio)
            archiveFail("The archive expands more than " + std::to_string(o.maxCompressionRatio) +
                            " times its size (the MAXCOMPRESSIONRATIO option)",
                        path);
    }
};

// Writes all bytes at offset (-1: at the descriptor's position); a full disk stops here.
void writeOut(int fd, const char* p, size_t size, la_int64_t offset, const std::string& path) {
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, p, size) : ::pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) archiveFail(n < 0 ? std::strerror(errno) : "Write error", path);
        p += n;
        if (offset >= 0) offset += n;
        size -= static_cast<size_t>(n);
    }
}

// Writes the entry's data; false when the file exists and is kept. The file is written aside and
// put in place whole, so a killed extraction leaves the old file or the new one. A link at the
// name is replaced, never followed (nothing is written outside the target folder); an existing
// file keeps its mode unless the archive's is restored; a device or FIFO is written in place.
bool writeEntry(const ArchiveReader& reader, archive_entry* e, const std::string& path, const ArchiveOptions& o,
                ArchiveEvents& events, std::int64_t byArchive, WriteBudget& budget, bool sweep) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!o.overwrite) return false;
        if (S_ISDIR(st.st_mode)) archiveFail("A folder stands where the file goes", path);
    }
    std::optional<aside::AsideFile> out;
    int fd = -1;
    try {
        out.emplace(path, aside::Options{.followLinks = false, .sweep = sweep});
        fd = out->Fd();
    } catch (const aside::FileError& err) {
        archiveFail(err.Reason(), path);
    }
    const bool inPlace = out->InPlace();
    const bool sized = archive_entry_size_is_set(e);
    const la_int64_t declared = archive_entry_size(e);
    la_int64_t total = 0;
    const void* buffer = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    la_int64_t streamed = 0;  // in place: the bytes written so far
    for (int r; (r = archive_read_data_block(reader.Handle(), &buffer, &size, &offset)) != ARCHIVE_EOF;) {
        if (r < ARCHIVE_WARN) archiveFail(reader.Error(), path);
        if (offset < 0) archiveFail("The entry's data is damaged", path);
        total = std::max(total, offset + static_cast<la_int64_t>(size));
        if (sized && total > declared) archiveFail("The entry holds more than its declared size", path);
        budget.Check(o, total, path);
        if (inPlace) {
            // A stream has no holes: a sparse entry's gaps go as zeros.
            if (offset < streamed) archiveFail("The entry's data is damaged", path);
            static const char kZeros[4096] = {};
            while (streamed < offset) {
                const auto n = static_cast<size_t>(std::min<la_int64_t>(offset - streamed, sizeof kZeros));
                writeOut(fd, kZeros, n, -1, path);
                streamed += static_cast<la_int64_t>(n);
            }
            writeOut(fd, static_cast<const char*>(buffer), size, -1, path);
            streamed += static_cast<la_int64_t>(size);
        } else {
            writeOut(fd, static_cast<const char*>(buffer), size, offset, path);
        }
        if (sized && declared > 0) events.Progress(total * 100 / declared, byArchive);
    }
    if (!inPlace && ::ftruncate(fd, total) != 0) archiveFail(std::strerror(errno), path);
    budget.written += total;
    if (o.restoreAttributes && !inPlace) {
        // Modes and times only: owners and set-id bits never come from an archive.
        ::fchmod(fd, archive_entry_perm(e) & 0777);
        if (archive_entry_mtime_is_set(e)) {
            const timespec times[2] = {{0, UTIME_OMIT}, {archive_entry_mtime(e), archive_entry_mtime_nsec(e)}};
            ::futimens(fd, times);
        }
    }
    try {
        out->Commit();
    } catch (const aside::FileError& err) {
        archiveFail(err.Reason(), path);
    }
    return true;
}

bool selected(const ExtractRequest& r, archive_entry* e, const std::string& name) {
    return archive_entry_filetype(e) == AE_IFREG && archiveMatches(r.include, name) && !archiveMatches(r.exclude, name);
}

// ArcName, FileSpec, ExcludeFileSpec, TargetDir, Options, CallbackBlock: the files extracted.
void uvac_DecompressFile(CallContext& c) {
    c.result = Value();
    ExtractRequest r;
    r.archive = toText(c.arg(0));
    r.include = archiveSpecItems(c.arg(1).isNull() ? std::string() : toText(c.arg(1)));
    if (r.include.empty()) r.include.push_back("*.*");
    r.exclude = archiveSpecItems(c.arg(2).isNull() ? std::string() : toText(c.arg(2)));
    r.target = c.arg(3).isNull() ? std::string() : toText(c.arg(3));
    r.options = readArchiveOptions(c.arg(4).isNull() ? std::string() : toText(c.arg(4)), false, 0);
    CallbackBlock callback(*c.block, c.arg(5).isNull() ? std::string() : toText(c.arg(5)));
    ArchiveEvents events("DECOMPRESS", callback);
    c.result = Value::integer(ExtractArchive(r, events));
}

const BodyEntry kBodies[] = {
    {"uvac_DecompressFile", uvac_DecompressFile},
};

}  // namespace

std::int64_t ExtractArchive(const ExtractRequest& request, ArchiveEvents& events) {
    std::string target = request.target.empty() ? "." : request.target;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    const ArchiveOptions& o = request.options;

    ArchiveUtf8Locale utf8;
    // First pass: every entry checked before anything is written.
    std::int64_t wanted = 0;
    const bool write = o.action != ArchiveAction::Read;
    // MAXEXTRACTSIZE=0 lifts the bound on the archive's stream too (a backup of any size).
    ArchiveLimits limits;
    if (o.maxExtractSize == 0) limits.streamBytes = 0;
    WriteBudget budget;
    {
        struct stat st {};
        if (::stat(request.archive.c_str(), &st) == 0) budget.archiveSize = st.st_size;
        std::int64_t declared = 0;  // sparse entries claim their whole size here
        ArchiveReader reader(request.archive, o.password, limits);
        while (archive_entry* e = reader.Next()) {
            const std::string name = reader.Name(e);
            const std::string reason = unsafeReason(e, name);
            if (!reason.empty()) archiveFail("Unsafe archive entry refused (" + reason + ")", name);
            if (o.password.empty() && archive_entry_is_encrypted(e) && selected(request, e, name))
                archiveFail("The entry is encrypted: the PASSWORD option is needed", name);
            if (!selected(request, e, name)) continue;
            ++wanted;
            if (write && archive_entry_size_is_set(e) && archive_entry_size(e) > 0) {
                declared += archive_entry_size(e);
                if (o.maxExtractSize > 0 && declared > o.maxExtractSize)
                    archiveFail("The archive's files claim more than " + std::to_string(o.maxExtractSize) +
                                    " bytes (the MAXEXTRACTSIZE option)",
                                name);
            }
        }
    }
    if (write) {
        for (std::size_t slash = target.find('/', 1);; slash = target.find('/', slash + 1)) {
            const std::string level = target.substr(0, slash);
            if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) archiveFail(std::strerror(errno), level);
            if (slash == std::string::npos) break;
        }
    }
    std::int64_t count = 0;
    std::int64_t seen = 0;
    std::set<std::string> swept;  // folders cleared of dead writers' leftovers, once each
    ArchiveReader reader(request.archive, o.password, limits);
    while (archive_entry* e = reader.Next()) {
        std::string name = reader.Name(e);
        if (archive_entry_filetype(e) == AE_IFDIR) {
            if (write && o.useStoredDirs && o.storeEmptyDirs) makeFolders(target, name + "/");
            continue;
        }
        if (!selected(request, e, name)) continue;
        ++seen;
        events.FileBegin(name, seen);
        if (write) {
            if (!o.useStoredDirs) name = name.substr(name.rfind('/') + 1);
            makeFolders(target, name);
            const bool sweep = swept.insert(name.substr(0, name.rfind('/') + 1)).second;
            if (writeEntry(reader, e, target + "/" + name, o, events, (seen - 1) * 100 / std::max<std::int64_t>(wanted, 1), budget, sweep))
                ++count;
        } else {
            ++count;
        }
        events.Progress(100, seen * 100 / std::max<std::int64_t>(wanted, 1));
    }
    return count;
}

std::span<const BodyEntry> archiveBodies() { return kBodies; }

}  // namespace tarnwick::block
