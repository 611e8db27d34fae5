#include "tarnwick/block/functions/archive_reader.h"

#include "tarnwick/block/functions/archive_common.h"

#include "tarnwick/engine/text_routines.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace tarnwick::block {

namespace {

[[noreturn]] void unsupported(const std::string& fileName) {
    const std::string kind = unreadableArchiveKind(fileName);
    archiveFail(kind.empty() ? "Unsupported archive type" : kind + " archives are not supported on this platform");
}

}  // namespace

std::string unreadableArchiveKind(const std::string& fileName) {
    unsigned char head[32] = {};
    // A FIFO is not waited on: nobody writing it, it has no head.
    ArchiveFd in{::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (in.fd < 0) return {};
    const ssize_t n = ::read(in.fd, head, sizeof head);
    if (n < 4) return {};
    if (n >= 14 && std::memcmp(head + 7, "**ACE**", 7) == 0) return "ACE";
    if (head[0] == 0x60 && head[1] == 0xEA) return "ARJ";
    if (n >= 24 && std::memcmp(head, "ZOO ", 4) == 0 && head[20] == 0xDC && head[21] == 0xA7 && head[22] == 0xC4 &&
        head[23] == 0xFD)
        return "ZOO";
    if (head[0] == 'B' && head[1] == 'H' && head[2] == 0x05 && head[3] == 0x07) return "BH";
    // ARC: a marker byte, a method from 1 to 9 and a NUL-ended name in the first 13 bytes.
    if (head[0] == 0x1A && head[1] >= 1 && head[1] <= 9 && n >= 15 && std::memchr(head + 2, 0, 13)) return "ARC";
    return {};
}

ArchiveReader::ArchiveReader(const std::string& fileName, const std::string& password, ArchiveLimits limits)
    : buffer_(65536), a_(archive_read_new()), fileName_(fileName), limits_(limits) {
    archive* a = a_.get();
    archive_read_support_format_zip(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_gnutar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_raw(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_uu(a);
    // Zip names are read raw and decoded by Name(): a CP866 option here would decode the UTF-8
    // names that Unix zip tools write without the UTF-8 flag.
    if (!password.empty()) archive_read_add_passphrase(a, password.c_str());
    if (::access(fileName.c_str(), R_OK) != 0) archiveFail(std::strerror(errno), fileName);
    // Opened without waiting for a FIFO's writer (one nobody writes reads as empty), then read
    // as any file.
    in_.fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const int flags = in_.fd < 0 ? -1 : ::fcntl(in_.fd, F_GETFL);
    if (flags < 0 || ::fcntl(in_.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) archiveFail(std::strerror(errno), fileName);
    struct stat st {};
    if (::fstat(in_.fd, &st) != 0) archiveFail(std::strerror(errno), fileName);
    regular_ = S_ISREG(st.st_mode);
    if (regular_) origins_ = ReadZipNameOrigins(in_.fd, st.st_size, limits_.entries);
    archive_read_set_read_callback(a, Read);
    archive_read_set_skip_callback(a, Skip);
    archive_read_set_seek_callback(a, Seek);
    archive_read_set_callback_data(a, this);
    if (archive_read_open1(a) != ARCHIVE_OK) {
        if (!pastLimit_.empty()) archiveFail(pastLimit_, fileName);
        unsupported(fileName);
    }
}

bool ArchiveReader::PastLimit(archive* a) {
    if (pastLimit_.empty() && limits_.streamBytes > 0) {
        const bool unpacked = archive_filter_count(a) > 1;
        if ((!regular_ && read_ > limits_.streamBytes) ||
            (unpacked && archive_filter_bytes(a, 0) - declared_ > limits_.streamBytes))
            pastLimit_ = "The archive's stream is longer than " + std::to_string(limits_.streamBytes) + " bytes";
    }
    return !pastLimit_.empty();
}

la_ssize_t ArchiveReader::Read(archive* a, void* self, const void** buffer) {
    auto* r = static_cast<ArchiveReader*>(self);
    if (r->PastLimit(a)) {
        archive_set_error(a, EFBIG, "%s", r->pastLimit_.c_str());
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(r->in_.fd, r->buffer_.data(), r->buffer_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            archive_set_error(a, errno, "%s", std::strerror(errno));
            return -1;
        }
        r->read_ += n;
        *buffer = r->buffer_.data();
        return n;
    }
}

// A stream is skipped by reading it (0: nothing skipped here), a regular file by lseek.
la_int64_t ArchiveReader::Skip(archive*, void* self, la_int64_t request) {
    auto* r = static_cast<ArchiveReader*>(self);
    if (!r->regular_) return 0;
    const off_t from = ::lseek(r->in_.fd, 0, SEEK_CUR);
    const off_t to = from < 0 ? -1 : ::lseek(r->in_.fd, request, SEEK_CUR);
    return to < 0 ? 0 : to - from;
}

// A FIFO fails softly (zip is then read as a stream); any other failure is the file's fault.
la_int64_t ArchiveReader::Seek(archive* a, void* self, la_int64_t offset, int whence) {
    const off_t at = ::lseek(static_cast<ArchiveReader*>(self)->in_.fd, offset, whence);
    if (at >= 0) return at;
    const int error = errno;
    archive_set_error(a, error, "%s", std::strerror(error));
    return error == ESPIPE ? ARCHIVE_FAILED : ARCHIVE_FATAL;
}

archive_entry* ArchiveReader::Next() {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a_.get(), &e);
    // The callback sees the unpacked stream only when it reads more: a small file read whole is
    // checked here.
    if (PastLimit(a_.get())) archiveFail(pastLimit_, fileName_);
    if (first_) {
        first_ = false;
        // The raw format takes any file: only a compressed one counts as an archive.
        if (r < ARCHIVE_WARN || (archive_format(a_.get()) == ARCHIVE_FORMAT_RAW && archive_filter_count(a_.get()) < 2))
            unsupported(fileName_);
    }
    if (r == ARCHIVE_EOF) return nullptr;
    if (r < ARCHIVE_WARN) {
        const char* message = archive_error_string(a_.get());
        archiveFail(message ? message : "Read error", fileName_);
    }
    if (++entries_ > limits_.entries)
        archiveFail("The archive has more than " + std::to_string(limits_.entries) + " entries", fileName_);
    if (archive_entry_size_is_set(e) && archive_entry_size(e) > 0 &&
        archive_entry_size(e) <= std::numeric_limits<std::int64_t>::max() - declared_)
        declared_ += archive_entry_size(e);
    return e;
}

std::string ArchiveReader::Error() const {
    if (!pastLimit_.empty()) return pastLimit_;
    const char* message = archive_error_string(a_.get());
    return message ? message : "Read error";
}

std::string ArchiveReader::Name(archive_entry* e) const {
    if (archive_format(a_.get()) == ARCHIVE_FORMAT_RAW) {
        std::string base = fileName_.substr(fileName_.rfind('/') + 1);
        const std::size_t dot = base.rfind('.');
        if (dot != std::string::npos && dot > 0) {
            const std::string suffix = base.substr(dot);
            base.erase(dot);
            if (suffix == ".tgz" || suffix == ".tbz" || suffix == ".tbz2") base += ".tar";
        } else {
            base += ".out";
        }
        return base;
    }
    const char* raw = archive_entry_pathname(e);
    if (raw && archive_format(a_.get()) == ARCHIVE_FORMAT_ZIP && (origins_.oemNames.count(raw) || !IsUtf8(raw)))
        return Cp866Name(raw);
    const char* utf8 = archive_entry_pathname_utf8(e);
    return utf8 ? utf8 : raw ? raw : "";
}

// DOS and Windows zip tools write names in the OEM code page; Unix ones in UTF-8 without saying so.
// A name made on DOS or Windows, or one that is not UTF-8, is taken as CP866.
std::string ArchiveReader::Cp866Name(std::string_view raw) {
    iconv_t cd = iconv_open("UTF-8", "CP866");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(raw);
    std::string out(raw.size() * 3, '\0');
    char* in = const_cast<char*>(raw.data());
    char* to = out.data();
    std::size_t inLeft = raw.size(), outLeft = out.size();
    const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return std::string(raw);
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace tarnwick::block
