#pragma once
// The settings file: a plain ini file (sections in brackets, key=value lines,
// UTF-8, LF line ends) with case-insensitive section and key names.
//
// Every read reads the file and every write rewrites it at once: the new text
// goes to a temporary file beside it that is then renamed over it, so a reader
// (or a crash) never sees half a file. One lock per object serialises the
// calls of several threads. When the file cannot be written (a read-only
// folder) its text lives on in memory for the object's life, so what was
// written reads back; the writers answer false, raise nothing and call the
// write-failure handler with the system's reason (outside the lock, on the
// writer's thread). A later write that succeeds stores it all. Values keep their whole length;
// line breaks inside a written value become blanks, since a value is one line.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }
    bool exists() const;

    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // Decimal, or hexadecimal after "$" or "0x"; anything else gives def.
    std::int64_t readInteger(std::string_view section, std::string_view key, std::int64_t def = 0) const;
    bool readBool(std::string_view section, std::string_view key, bool def = false) const;  // not 0 is true
    double readFloat(std::string_view section, std::string_view key, double def = 0) const;  // "." as separator
    // Days since 1899-12-30; written as "dd.mm.yyyy hh:nn:ss".
    double readDateTime(std::string_view section, std::string_view key, double def = 0) const;

    bool write(std::string_view section, std::string_view key, std::string_view value);
    bool writeInteger(std::string_view section, std::string_view key, std::int64_t value);
    bool writeBool(std::string_view section, std::string_view key, bool value);
    bool writeFloat(std::string_view section, std::string_view key, double value);
    bool writeDateTime(std::string_view section, std::string_view key, double days);

    bool eraseKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);

    using WriteFailed = std::function<void(const std::string& reason)>;
    void onWriteFailed(WriteFailed handler) { onWriteFailed_ = std::move(handler); }

    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;
    bool sectionHasKeys(std::string_view section) const;

    static std::optional<std::int64_t> parseInteger(std::string_view text);

private:
    std::vector<std::string> loadLines() const;
    bool saveLines(const std::vector<std::string>& lines);  // errno tells why it failed
    bool writeLocked(std::string_view section, std::string_view key, std::string_view value);
    bool eraseKeyLocked(std::string_view section, std::string_view key);
    bool eraseSectionLocked(std::string_view section);
    bool reported(bool ok) const;

    std::string path_;
    mutable std::mutex mutex_;
    std::optional<std::vector<std::string>> unsaved_;  // the text the file could not take
    WriteFailed onWriteFailed_;
};

}  // namespace corvane
