#include "tarnwick/block/functions/archive_common.h"

#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/engine/text_routines.h"

#include <fnmatch.h>
#include <unistd.h>

namespace tarnwick::block {

void archiveFail(const std::string& message, const std::string& fileName) {
    throw BlockError(BlockError::Kind::Operation,
                     fileName.empty() ? message : message + "\r\nFile name: " + fileName);
}

bool archiveFlag(const std::string& value, const char* property) {
    const std::string v = UpperCase(Trim(value));
    if (v.empty() || v == "1" || v == "TRUE" || v == "YES") return true;
    if (v == "0" || v == "FALSE" || v == "NO") return false;
    archiveFail(std::string("Unknown value for ") + property + " property: " + value);
}

std::vector<std::string> archiveSpecItems(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    bool quoted = false;
    for (char ch : text) {
        if (ch == '"') quoted = !quoted;
        else if (!quoted && (ch == ',' || ch == ' ' || ch == '\t')) {
            if (!item.empty()) items.push_back(std::move(item));
            item.clear();
        } else item += ch;
    }
    if (!item.empty()) items.push_back(std::move(item));
    return items;
}

bool archiveMatches(const std::vector<std::string>& items, const std::string& name) {
    const std::string base = name.substr(name.rfind('/') + 1);
    for (const std::string& item : items) {
        if (item == "*.*" || item == "*") return true;
        const std::string& subject = item.find('/') != std::string::npos ? name : base;
        if (fnmatch(item.c_str(), subject.c_str(), 0) == 0) return true;
    }
    return false;
}

ArchiveUtf8Locale::ArchiveUtf8Locale() : locale_(newlocale(LC_ALL_MASK, "C.UTF-8", nullptr)) {
    if (locale_) previous_ = uselocale(locale_);
}

ArchiveUtf8Locale::~ArchiveUtf8Locale() {
    if (!locale_) return;
    uselocale(previous_);
    freelocale(locale_);
}

ArchiveFd::~ArchiveFd() {
    if (fd >= 0) ::close(fd);
}

}  // namespace tarnwick::block
