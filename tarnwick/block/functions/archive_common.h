#pragma once
// What the archive built-ins share: their errors, option flags, FileSpec masks and the
// locale their libarchive calls run in.
#include <clocale>
#include <locale.h>
#include <string>
#include <vector>

namespace tarnwick::block {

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
