#pragma once
// What the archive built-ins share: their errors, the option text, FileSpec masks, the events
// reported to a callback block and the locale their libarchive calls run in.
#include "tarnwick/block/runtime/value.h"

#include <clocale>
#include <cstdint>
#include <functional>
#include <locale.h>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::block {

class CallbackBlock;

// Raises the archive error; a file name joins it after CR LF and "File name: ".
[[noreturn]] void archiveFail(const std::string& message, const std::string& fileName = {});

// An option flag: empty, 1, TRUE or YES is on, 0, FALSE or NO off; else "Unknown value for
// <property> property: " and the value.
bool archiveFlag(const std::string& value, const char* property);

// FileSpec and ExcludeFileSpec items: names or masks, by commas or blanks, quotes holding both.
std::vector<std::string> archiveSpecItems(const std::string& text);

// An item with a folder matches the whole name, others the last part; "*.*" is every file, as
// on Windows.
bool archiveMatches(const std::vector<std::string>& items, const std::string& name);

enum class StoredDirs { None, Absolute, AbsoluteNoRoot, Relative, RelativeStoreStart };
enum class ArchiveAction { Add, Move, Delete, Read };
enum class DateAttribute { FileDate, SysDate, MaxFileDate };

// The option text of uvac_CompressFile and uvac_DecompressFile, applied item by item.
struct ArchiveOptions {
    std::string method;       // COMPRESSMETHOD upper-cased; empty: the kind's own
    int deflateLevel = -1;    // DEFLATETYPE as a zlib level (0, 1, 6, 9); -1: the default
    std::string password;     // PASSWORD; empty: none
    StoredDirs dirs = StoredDirs::Absolute;
    bool storeEmptyDirs = false;
    std::vector<std::string> storedTypes;  // STOREFILESOFTYPE, upper-cased extensions
    ArchiveAction action = ArchiveAction::Add;
    std::int64_t partSize = 0;  // bytes; 0: one archive
    DateAttribute date = DateAttribute::FileDate;
    bool recurse = false;
    bool confirmOverwrites = false;
    bool overwrite = false;
    bool restoreAttributes = false;
    bool useStoredDirs = false;
    // Extraction limits (0: none). MAXEXTRACTSIZE: bytes written in all, the holes of sparse
    // files counted; MAXCOMPRESSIONRATIO: bytes written per byte of the archive, checked once more
    // than kRatioFloor bytes are written (a small archive of a few blank pages stays fine).
    std::int64_t maxExtractSize = std::int64_t{1} << 30;
    std::int64_t maxCompressionRatio = 200;
    static constexpr std::int64_t kRatioFloor = std::int64_t{16} << 20;
};

// arcType is uvac_CompressFile's kind (1 to 8) for compression, 0 for extraction.
ArchiveOptions readArchiveOptions(const std::string& text, bool compress, int arcType);

// The events an archive job reports: each carries ACTION, EVENT and FILENAME (the file of the
// last FILEBEGIN) and its own elements.
class ArchiveEvents {
public:
    using Elements = std::vector<std::pair<std::string, Value>>;
    using Sink = std::function<void(const Elements&)>;

    ArchiveEvents(const char* action, Sink sink) : action_(action), sink_(std::move(sink)) {}
    // The events go to the callback block's first input parameter as named elements.
    ArchiveEvents(const char* action, CallbackBlock& block);

    void FileBegin(const std::string& fileName, std::int64_t count);
    void Progress(std::int64_t byFile, std::int64_t byArchive, const char* event = "PROGRESS");
    void Fire(const char* event, Elements own = {});

private:
    const char* action_;
    Sink sink_;
    std::string fileName_;
};

// libarchive refuses names outside ASCII in the C locale: its calls run in C.UTF-8 on this
// thread only, the process locale is left alone.
class ArchiveUtf8Locale {
public:
    ArchiveUtf8Locale();
    ~ArchiveUtf8Locale();
    ArchiveUtf8Locale(const ArchiveUtf8Locale&) = delete;
    ArchiveUtf8Locale& operator=(const ArchiveUtf8Locale&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};

struct ArchiveFd {
    int fd = -1;
    ~ArchiveFd();
};

}  // namespace tarnwick::block
