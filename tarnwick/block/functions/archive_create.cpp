// uvac_CompressFile on libarchive: zip and jar (STORE, DEFLATE, traditional encryption), gzip and
// bzip2 (one file, or a tar of several with TARGZIP and TARBZIP), tar (TARRED, TARGZIP, TARBZIP).
// The archive is written to a temporary file beside ArcName and renamed over it once complete;
// ACTION=ADD keeps an existing archive's other entries, MOVE deletes the sources once the archive
// is in place, DELETE drops entries, READ only reports the files.
#include "aside/aside_file.h"
#include "tarnwick/block/functions/archive_common.h"
#include "tarnwick/block/functions/archive_reader.h"
#include "tarnwick/block/functions/outside_jobs.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/text_routines.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tarnwick::block {

namespace {

struct Source {
    std::string path;    // as found on disk
    std::string stored;  // the name in the archive (a folder's ends in "/")
    bool folder = false;
};

// Empty when getcwd fails or the path does not fit the buffer; absolute then puts just a slash
// before the relative path.
std::string currentFolder() {
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

// Only joins the two parts: "." and ".." stay in the result, so ./a.txt in /home/u becomes
// /home/u/./a.txt.
std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return currentFolder() + "/" + path;
}

// Works on the absolute path. For /home/u/docs/a.txt, None gives a.txt, Absolute
// home/u/docs/a.txt, AbsoluteNoRoot u/docs/a.txt, Relative from /home/u docs/a.txt, and
// RelativeStoreStart from /home/u/docs a.txt.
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
            const std::string here = currentFolder() + "/";
            return full.compare(0, here.size(), here) == 0 ? full.substr(here.size()) : full.substr(1);
        }
        case StoredDirs::RelativeStoreStart: {
            // A start of "." gives /home/u/./ and the files found there carry the same "./", so
            // the prefix still matches. For a start of "/" the prefix "//" fails, and the fallback
            // gives the name relative to the root anyway.
            const std::string start = absolute(startFolder) + "/";
            return full.compare(0, start.size(), start) == 0 ? full.substr(start.size()) : full.substr(1);
        }
    }
    return full.substr(1);
}

// The regular files a FileSpec item names: a file, or a mask in its folder (and below it).
void collect(const std::string& folder, const std::string& mask, const std::string& start, const ArchiveOptions& o,
             const std::vector<std::string>& exclude, std::vector<Source>& out) {
    // A folder that cannot be opened adds no files and raises no error.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir.get()))
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.push_back(d->d_name);
    // readdir returns names in no set order; sorting makes the order of entries and events
    // repeatable.
    std::sort(names.begin(), names.end());
    // Empty means no names at all: a folder whose files merely fail the mask is not stored. The
    // start folder is left out, so this takes effect only together with RecurseDirs.
    if (names.empty() && o.storeEmptyDirs && o.dirs != StoredDirs::None && folder != start) {
        const std::string stored = storedName(folder, start, o.dirs);
        if (!stored.empty()) out.push_back({folder, stored + "/", true});
    }
    for (const std::string& name : names) {
        const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        struct stat st {};
        // lstat does not follow links, so a symbolic link is neither folder nor regular file here:
        // it is left out, and the recursion cannot run in a circle through it. An entry gone since
        // the listing is skipped.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // start stays the first folder all the way down, as RelativeStoreStart cuts names
            // against it. The exclude masks are tested on files only and do not stop the descent.
            if (o.recurse) collect(path, mask, start, o, exclude, out);
        } else if (S_ISREG(st.st_mode) && archiveMatches({mask}, name) && !archiveMatches(exclude, name)) {
            out.push_back({path, storedName(path, start, o.dirs)});
        }
    }
}

// What is written for an ArcType and a method.
struct Layout {
    // Raw is one compressed stream without entry headers, which is why it can take a single file
    // only.
    enum class Format { Zip, Tar, Raw } format = Format::Zip;
    enum class Filter { None, Gzip, Bzip2 } filter = Filter::None;
    bool store = false;
    const char* kind = "zip";
};

// An empty method picks the type's own: a deflated zip or jar, a plain gzip or bzip2 stream, an
// uncompressed tar. TARGZIP gives the same gzipped tar for types 2 and 4.
Layout layoutOf(int arcType, const std::string& method) {
    const auto unsupported = [&] { archiveFail("Unsupported compress method: " + method); };
    Layout l;
    switch (arcType) {
        case 1:
        case 8:
            if (!method.empty() && method != "STORE" && method != "DEFLATE") unsupported();
            l.store = method == "STORE";
            l.kind = arcType == 1 ? "zip" : "jar";
            break;
        case 2:
            if (!method.empty() && method != "DEFLATE" && method != "TARGZIP") unsupported();
            l.format = method == "TARGZIP" ? Layout::Format::Tar : Layout::Format::Raw;
            l.filter = Layout::Filter::Gzip;
            l.kind = "gzip";
            break;
        case 3:
            if (!method.empty() && method != "BZIP2" && method != "TARBZIP") unsupported();
            l.format = method == "TARBZIP" ? Layout::Format::Tar : Layout::Format::Raw;
            l.filter = Layout::Filter::Bzip2;
            l.kind = "bzip2";
            break;
        case 4:
            if (!method.empty() && method != "TARRED" && method != "TARGZIP" && method != "TARBZIP") unsupported();
            l.format = Layout::Format::Tar;
            l.filter = method == "TARGZIP"   ? Layout::Filter::Gzip
                       : method == "TARBZIP" ? Layout::Filter::Bzip2
                                             : Layout::Filter::None;
            l.kind = "tar";
            break;
        // archiveFail does not return, so these cases need no break. The caller lets only 1 to 8
        // through, which leaves 7 for the default.
        case 5: archiveFail("LHA archives are not supported on this platform");
        case 6: archiveFail("CAB archives are not supported on this platform");
        default: archiveFail("BlakHole archives are not supported on this platform");
    }
    return l;
}

// Freeing also finishes an archive that is still open, but the result is dropped here;
// ArchiveWriter::Close is where a failed finish gets reported.
struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Writer = std::unique_ptr<archive, WriterFree>;
using Entry = std::unique_ptr<archive_entry, void (*)(archive_entry*)>;

void check(archive* a, int r, const std::string& fileName) {
    // libarchive's codes get lower as they get worse, ARCHIVE_FAILED and ARCHIVE_FATAL lying below
    // ARCHIVE_WARN, so warnings pass and those two raise.
    if (r < ARCHIVE_WARN) archiveFail(archive_error_string(a) ? archive_error_string(a) : "Write error", fileName);
}

// A failed write of the archive (a full disk ...) names the archive and the system's reason; any
// other failure of an entry names the entry.
void checkWrite(archive* a, int r, const std::string& entryName, const std::string& arcName) {
    if (r >= ARCHIVE_WARN) return;
    const int code = archive_errno(a);
    if (code != ENOSPC && code != EDQUOT && code != EIO && code != EFBIG && code != EPIPE && code != EROFS)
        return check(a, r, entryName);
    const char* message = archive_error_string(a);
    archiveFail(std::string(message ? message : "Write error") + ": " + std::strerror(code), arcName);
}

// libarchive wants format, filters, options and passphrase set before the archive is opened, so
// the open call comes last. fd stays the caller's: neither closing nor freeing the writer closes
// it.
Writer openWriter(int fd, const Layout& l, const ArchiveOptions& o, const std::string& arcName) {
    Writer w(archive_write_new());
    archive* a = w.get();
    switch (l.format) {
        case Layout::Format::Zip: {
            check(a, archive_write_set_format_zip(a), arcName);
            std::string zip = l.store ? "zip:compression=store" : "zip:compression=deflate";
            zip += ",zip:hdrcharset=UTF-8";
            // With level 9 and a password the text ends up as
            // zip:compression=deflate,zip:hdrcharset=UTF-8,zip:compression-level=9,zip:encryption=zipcrypt.
            if (o.deflateLevel >= 0 && !l.store) zip += ",zip:compression-level=" + std::to_string(o.deflateLevel);
            if (!o.password.empty()) zip += ",zip:encryption=zipcrypt";
            check(a, archive_write_set_options(a, zip.c_str()), arcName);
            // The password has its own call because a comma inside it would split the option text.
            if (!o.password.empty()) check(a, archive_write_set_passphrase(a, o.password.c_str()), arcName);
            break;
        }
        case Layout::Format::Tar: check(a, archive_write_set_format_pax_restricted(a), arcName); break;
        case Layout::Format::Raw: check(a, archive_write_set_format_raw(a), arcName); break;
    }
    if (l.filter == Layout::Filter::Gzip) {
        check(a, archive_write_add_filter_gzip(a), arcName);
        if (o.deflateLevel >= 0)
            check(a, archive_write_set_filter_option(a, "gzip", "compression-level", std::to_string(o.deflateLevel).c_str()),
                  arcName);
    } else if (l.filter == Layout::Filter::Bzip2) {
        check(a, archive_write_add_filter_bzip2(a), arcName);
    }
    // With 1 the last block is written at its real length instead of being padded to the block
    // size, which would leave stray bytes after a compressed stream.
    archive_write_set_bytes_in_last_block(a, 1);
    check(a, archive_write_open_fd(a, fd), arcName);
    return w;
}

std::string upperExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a folder: v1.2/readme has no extension, while
    // pack.tar.gz gives GZ.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return UpperCase(name.substr(dot + 1));
}

// Writes the new archive into fd: the entries of the old one that stay, then the sources.
class ArchiveWriter {
public:
    // arcName: the archive the errors of writing name.
    ArchiveWriter(int fd, const Layout& layout, const ArchiveOptions& o, std::string arcName, ArchiveEvents& events)
        : w_(openWriter(fd, layout, o, arcName)), layout_(layout), o_(o), arcName_(std::move(arcName)), events_(events) {}

    // Copies the entries of an existing archive for which keep(name) holds.
    template <typename Keep>
    void CopyFrom(const std::string& oldArchive, Keep keep) {
        // Kept entries are unpacked and packed again, so they take on the new level and stored
        // types. One password both opens the old entries and encrypts the new ones.
        ArchiveReader reader(oldArchive, o_.password);
        while (archive_entry* e = reader.Next()) {
            const std::string name = reader.Name(e);
            if (!keep(name)) continue;
            Entry copy(archive_entry_clone(e), archive_entry_free);
            archive_entry_set_pathname_utf8(copy.get(), name.c_str());
            // Has to precede the header, since libarchive fixes an entry's compression when its
            // header is written.
            setCompression(name);
            checkWrite(w_.get(), archive_write_header(w_.get(), copy.get()), name, arcName_);
            const void* buffer = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (int r; (r = archive_read_data_block(reader.Handle(), &buffer, &size, &offset)) != ARCHIVE_EOF;) {
                if (r < ARCHIVE_WARN) archiveFail(reader.Error(), oldArchive);
                // A negative result is passed on as ARCHIVE_FATAL because checkWrite would let
                // ARCHIVE_WARN through. The same holds in Add.
                if (archive_write_data(w_.get(), buffer, size) < 0) checkWrite(w_.get(), ARCHIVE_FATAL, name, arcName_);
            }
        }
    }

    // A file reports FILEBEGIN, READ and PROGRESS; a folder has a header but no data and stops
    // after FILEBEGIN. doneBytes is the caller's running sum over the sources.
    void Add(const Source& f, std::int64_t index, std::int64_t totalBytes, std::int64_t& doneBytes) {
        events_.FileBegin(f.path, index);
        Entry e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(e.get(), f.stored.c_str());
        struct stat st {};
        if (f.folder) {
            if (::stat(f.path.c_str(), &st) != 0) archiveFail(std::strerror(errno), f.path);
            archive_entry_set_filetype(e.get(), AE_IFDIR);
            archive_entry_set_perm(e.get(), st.st_mode & 0777);
            archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
            checkWrite(w_.get(), archive_write_header(w_.get(), e.get()), f.path, arcName_);
            return;
        }
        ArchiveFd in{::open(f.path.c_str(), O_RDONLY | O_CLOEXEC)};
        // fstat on the open descriptor makes size, mode and time describe the very file the data
        // is read from, even if the path is replaced meanwhile.
        if (in.fd < 0 || ::fstat(in.fd, &st) != 0) archiveFail(std::strerror(errno), f.path);
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), st.st_mode & 0777);
        archive_entry_set_size(e.get(), st.st_size);
        archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        newest_ = std::max<std::int64_t>(newest_, st.st_mtim.tv_sec);
        setCompression(f.stored);
        checkWrite(w_.get(), archive_write_header(w_.get(), e.get()), f.path, arcName_);
        events_.Fire("READ");
        std::int64_t done = 0;
        for (ssize_t n; (n = ::read(in.fd, buffer_.data(), buffer_.size())) != 0;) {
            if (n < 0) archiveFail(std::strerror(errno), f.path);
            if (archive_write_data(w_.get(), buffer_.data(), static_cast<size_t>(n)) < 0)
                checkWrite(w_.get(), ARCHIVE_FATAL, f.path, arcName_);
            done += n;
            doneBytes += n;
        }
        // The guards avoid a division by zero, so an empty file reports 100. With sources of 300
        // and 100 bytes BYARCHIVE is 75 after the first and 100 after the second; the cap holds if
        // a file grew after the total was taken.
        events_.Progress(st.st_size > 0 ? done * 100 / st.st_size : 100,
                         totalBytes > 0 ? std::min<std::int64_t>(doneBytes * 100 / totalBytes, 100) : 100);
    }

    // Must run before the file is put in place: closing writes the zip directory or the last
    // compressed bytes, and a failure there can be raised only from here.
    void Close() { checkWrite(w_.get(), archive_write_close(w_.get()), arcName_, arcName_); }
    std::int64_t Newest() const { return newest_; }

private:
    // STOREFILESOFTYPE: those extensions go into a zip uncompressed.
    void setCompression(const std::string& name) {
        if (layout_.format != Layout::Format::Zip || layout_.store || o_.storedTypes.empty()) return;
        const std::string ext = upperExtension(name);
        // libarchive keeps the chosen method for the entries that follow, so deflate has to be set
        // again after a stored one.
        if (std::find(o_.storedTypes.begin(), o_.storedTypes.end(), ext) != o_.storedTypes.end())
            archive_write_zip_set_compression_store(w_.get());
        else
            archive_write_zip_set_compression_deflate(w_.get());
    }

    // Must stay declared before arcName_: members are initialised in this order, and openWriter
    // has to read the constructor's arcName before it is moved away.
    Writer w_;
    Layout layout_;
    const ArchiveOptions& o_;
    std::string arcName_;
    ArchiveEvents& events_;
    std::vector<char> buffer_ = std::vector<char>(1 << 20);
    std::int64_t newest_ = 0;
};

// The temporary file beside the archive (aside::AsideFile: a link followed, mode and owner kept, a
// device or FIFO written in place), removed unless it was put in place. Its name tells its
// writer's process, so a later archive written to the folder removes what a killed writer left.
class TempArchive {
public:
    // The function-level try also covers the construction of file_. Fd is called here so that a
    // FileError from it becomes the archive error; the accessor below has no handler.
    explicit TempArchive(const std::string& arcName) try : file_(arcName, {.sync = true}) {
        file_.Fd();
    } catch (const aside::FileError& e) {
        archiveFail(e.Reason(), arcName);
    }
    int Fd() { return file_.Fd(); }
    const std::string& Name() const { return file_.WritePath(); }
    void RenameTo(const std::string& arcName, ArchiveEvents& events) {
        // Fired while the new archive still has its temporary name. If Commit fails, the error
        // leaves before TMP_FILE_MOVE_END.
        events.Fire("TMP_FILE_MOVE_BEGIN", {{"ARCHIVE", Value::text(arcName)}, {"TEMP_FILE_NAME", Value::text(Name())}});
        try {
            file_.Commit();
        } catch (const aside::FileError& e) {
            archiveFail(e.Reason(), arcName);
        }
        events.Progress(100, 100, "TMP_FILE_PROGRESS");
        events.Fire("TMP_FILE_MOVE_END");
    }

private:
    aside::AsideFile file_;
};

// An existing archive whose entries ACTION=ADD keeps; an empty file holds none.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// FileSpec, ExcludeFileSpec, ArcType, ArcName, Options, CallbackBlock: NULL.
void uvac_CompressFile(CallContext& c) {
    c.result = Value();
    const std::vector<std::string> include = archiveSpecItems(c.arg(0).isNull() ? std::string() : toText(c.arg(0)));
    const std::vector<std::string> exclude = archiveSpecItems(c.arg(1).isNull() ? std::string() : toText(c.arg(1)));
    const std::int64_t arcType = toInt64(c.arg(2));
    const std::string arcName = toText(c.arg(3));
    // A type outside 1 to 8 gives NULL without an error, before the options are even read.
    if (arcType < 1 || arcType > 8) return;
    const ArchiveOptions o = readArchiveOptions(c.arg(4).isNull() ? std::string() : toText(c.arg(4)), true,
                                                static_cast<int>(arcType));
    if (o.partSize > 0) archiveFail("Split zip archives are not supported on this platform");
    const Layout layout = layoutOf(static_cast<int>(arcType), o.method);
    // Declared before events, whose sink refers to it, and so destroyed after it.
    CallbackBlock callback(*c.block, c.arg(5).isNull() ? std::string() : toText(c.arg(5)));
    ArchiveEvents events("COMPRESS", callback);

    // Collected before the temporary file exists, so that file cannot turn up among the sources.
    // For DELETE the masks name entries of the archive, and the disk is not searched.
    std::vector<Source> files;
    if (o.action != ArchiveAction::Delete) {
        for (const std::string& item : include) {
            const std::size_t slash = item.rfind('/');
            const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : item.substr(0, slash));
            collect(folder, item.substr(slash + 1), folder, o, exclude, files);
        }
    }
    if (o.action == ArchiveAction::Read) {
        std::int64_t index = 0;
        for (const Source& f : files) {
            events.FileBegin(f.path, ++index);
            events.Fire("READ");
        }
        return;
    }
    if (layout.format == Layout::Format::Raw && files.size() > 1)
        archiveFail(std::string("A ") + layout.kind + " file holds one file: COMPRESSMETHOD=" +
                    (layout.filter == Layout::Filter::Gzip ? "TARGZIP" : "TARBZIP") + " packs several");

    // Stays alive to the end of the function, as both the reader and the writer convert names
    // through the thread's locale.
    ArchiveUtf8Locale utf8;
    const bool old = exists(arcName);
    if (o.action == ArchiveAction::Delete && !old) archiveFail(std::strerror(ENOENT), arcName);
    TempArchive temp(arcName);
    {
        // The inner scope frees the writer before RenameTo puts the file in place.
        ArchiveWriter writer(temp.Fd(), layout, o, arcName, events);
        // A raw gzip or bzip2 stream has no entries to merge with, so ADD replaces such a file
        // whole.
        if (old && layout.format != Layout::Format::Raw) {
            if (o.action == ArchiveAction::Delete) {
                std::int64_t index = 0;
                writer.CopyFrom(arcName, [&](const std::string& name) {
                    const bool drop = archiveMatches(include, name) && !archiveMatches(exclude, name);
                    if (drop) events.FileBegin(name, ++index);
                    return !drop;
                });
            } else {
                // Old entries whose name equals a new source's stored name are left out; otherwise
                // the archive would hold both versions.
                std::set<std::string> replaced;
                for (const Source& f : files) replaced.insert(f.stored);
                writer.CopyFrom(arcName, [&](const std::string& name) { return replaced.count(name) == 0; });
            }
        }
        std::int64_t totalBytes = 0;
        for (const Source& f : files) {
            struct stat st {};
            // A file that cannot be examined is just not counted here; Add raises the error when
            // it reaches it.
            if (!f.folder && ::stat(f.path.c_str(), &st) == 0) totalBytes += st.st_size;
        }
        std::int64_t doneBytes = 0;
        std::int64_t index = 0;
        for (const Source& f : files) writer.Add(f, ++index, totalBytes, doneBytes);
        writer.Close();
        // Comes after Close, since a later write to the file would renew its modification time.
        // UTIME_OMIT leaves the access time alone.
        if (o.date == DateAttribute::MaxFileDate && writer.Newest() > 0) {
            const timespec times[2] = {{0, UTIME_OMIT}, {writer.Newest(), 0}};
            ::futimens(temp.Fd(), times);
        }
    }
    temp.RenameTo(arcName, events);
    // Sources go only once the archive is in place, and folders stay. A failed unlink raises with
    // the archive complete and the earlier sources already deleted.
    if (o.action == ArchiveAction::Move)
        for (const Source& f : files)
            if (!f.folder && ::unlink(f.path.c_str()) != 0) archiveFail(std::strerror(errno), f.path);
}

const BodyEntry kBodies[] = {
    {"uvac_CompressFile", uvac_CompressFile},
};

}  // namespace

// The span points at a static table, so it stays valid for the whole run.
std::span<const BodyEntry> archiveCreateBodies() { return kBodies; }

}  // namespace tarnwick::block
