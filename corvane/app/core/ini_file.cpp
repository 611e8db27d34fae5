/*
 * Reads and edits a settings file as a list of lines rather than a parsed tree, so comments, blank
 * lines and unknown text survive a rewrite. A read loads the lines, finds the section and then the
 * key in it; the typed readers convert that text or fall back to the default. A write or erase
 * loads the lines, changes the list and saves it whole under one lock, then reports a failure once
 * the lock is gone. After a failed save the lines kept in memory replace the file as the source
 * for later loads.
 */
#include "corvane/app/core/ini_file.h"

#include "aside/aside_file.h"
#include "corvane/app/core/date_time_text.h"
#include "corvane/app/core/system_error_text.h"
#include "corvane/app/core/text_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace corvane {

namespace {

std::string_view trimView(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The section name of a "[name]" line, or nothing.
std::optional<std::string_view> sectionOf(std::string_view line) {
    line = trimView(line);
    // "[]" is a section with an empty name. A header with text after the bracket, as in "[a] ;
    // note", does not count as one.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
    return trimView(line.substr(1, line.size() - 2));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyOf(std::string_view line) {
    const auto t = trimView(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c". A ';' makes a comment
    // only at the start of a line; further on it belongs to the value.
    return KeyLine{trimView(t.substr(0, eq)), trimView(t.substr(eq + 1))};
}

// Index range [begin, end) of the lines of a section (after its header); begin = npos when absent.
std::pair<std::size_t, std::size_t> findSection(const std::vector<std::string>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto s = sectionOf(lines[i]);
        // The first header of that name wins; keys under a second header with the same name are
        // not reached by reads or edits.
        if (s && equalsNoCase(*s, section)) {
            std::size_t end = i + 1;
            while (end < lines.size() && !sectionOf(lines[end])) ++end;
            return {i + 1, end};
        }
    }
    return {std::string::npos, std::string::npos};
}

// A line break left in a value would make its rest a line of its own, taken for another key or a
// header on the next load. Each '\r' and '\n' is replaced singly, so "\r\n" becomes two blanks.
std::string oneLine(std::string_view value) {
    std::string v(value);
    for (auto& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return v;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

// Looks at the disk only, so it can be false while unsaved_ still holds settings that read back.
bool IniFile::exists() const {
    struct stat st{};
    return ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The caller must hold mutex_, since unsaved_ is read here. A missing file counts as no lines, so
// a first write starts from an empty list.
std::vector<std::string> IniFile::loadLines() const {
    if (unsaved_) return *unsaved_;
    std::vector<std::string> lines;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // A UTF-8 byte order mark would stand before the '[' of the first header and hide that
    // section. The next save writes the file without it.
    if (!lines.empty() && lines.front().rfind("\xEF\xBB\xBF", 0) == 0) lines.front().erase(0, 3);
    return lines;
}

bool IniFile::saveLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) {
        text += l;
        text += '\n';
    }
    try {
        aside::WriteWholeFile(path_, text);
        unsaved_.reset();
        return true;
    } catch (const aside::FileError& e) {
        // From now on loadLines answers from this copy, so later edits build on it and the next
        // save that succeeds stores them together.
        unsaved_ = lines;
        errno = e.Code();  // the caller reports it
        return false;
    }
}

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto lines = loadLines();
    const auto [b, e] = findSection(lines, section);
    if (b == std::string::npos) return std::nullopt;
    for (std::size_t i = b; i < e; ++i) {
        const auto kv = keyOf(lines[i]);
        if (kv && equalsNoCase(kv->key, key)) return std::string(kv->value);
    }
    return std::nullopt;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = read(section, key);
    return v ? *v : std::string(def);
}

// Takes an optional sign, then "$" or "0x", then digits up to the very end: "$FF" is 255 and
// "-0x10" is -16, while "12abc" and a bare "0x" give nothing.
std::optional<std::int64_t> IniFile::parseInteger(std::string_view t) {
    t = trimView(t);
    int base = 10;
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (!t.empty() && t.front() == '$') {
        base = 16;
        t.remove_prefix(1);
    } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    // Digits only from here: the one sign is taken, and the magnitude is read unsigned so that the
    // smallest value (-9223372036854775808) has one.
    if (t.empty() || t.front() == '-' || t.front() == '+') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A negative number may be one larger in magnitude: 9223372036854775808 passes with a minus
    // and is refused without it.
    if (magnitude > kMaxPositive + (negative ? 1 : 0)) return std::nullopt;
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // Negating that magnitude as a signed number would overflow, so the minimum is returned
    // directly.
    return magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude);
}

std::int64_t IniFile::readInteger(std::string_view section, std::string_view key, std::int64_t def) const {
    const auto v = read(section, key);
    if (!v) return def;
    return parseInteger(*v).value_or(def);
}

// Goes through the integer parser, so words such as "true" or "yes" give def, while "-1" is true.
bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(std::string_view section, std::string_view key, double def) const {
    const auto v = read(section, key);
    if (!v) return def;
    std::string t(trimView(*v));
    // Accepts a decimal comma: "3,5" reads as 3.5. "1,234.5" turns into "1.234.5", which is not a
    // number to its end and gives def.
    for (auto& c : t)
        if (c == ',') c = '.';
    double d = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (ec != std::errc() || p != t.data() + t.size()) return def;
    return d;
}

double IniFile::readDateTime(std::string_view section, std::string_view key, double def) const {
    const auto v = read(section, key);
    if (!v) return def;
    const auto dt = parseDateTime(*v);
    return dt ? toDays(*dt) : def;
}

// Runs after the locked half has returned, so mutex_ is free and the handler may use this object
// itself; the mutex is not recursive. It reads the errno that saveLines left, so no other call
// belongs in between.
bool IniFile::reported(bool ok) const {
    if (!ok && onWriteFailed_) onWriteFailed_(systemErrorText(errno));
    return ok;
}

bool IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
    return reported(writeLocked(section, key, value));
}

bool IniFile::eraseKey(std::string_view section, std::string_view key) {
    return reported(eraseKeyLocked(section, key));
}

bool IniFile::eraseSection(std::string_view section) { return reported(eraseSectionLocked(section)); }

bool IniFile::writeLocked(std::string_view section, std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    auto lines = loadLines();
    const std::string line = std::string(key) + "=" + oneLine(value);
    const auto [b, e] = findSection(lines, section);
    if (b == std::string::npos) {
        // Sets the new section off with a blank line unless the text already ends in one.
        if (!lines.empty() && !trimView(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(line);
        return saveLines(lines);
    }
    std::size_t last = b;  // after the last non-empty line of the section
    for (std::size_t i = b; i < e; ++i) {
        const auto kv = keyOf(lines[i]);
        if (kv && equalsNoCase(kv->key, key)) {
            lines[i] = line;
            return saveLines(lines);
        }
        // A new key goes before the blank lines that end the section. With "[A]", "x=1", "", "[B]"
        // the range is 1 to 3, last becomes 2, and the key lands right below "x=1".
        if (!trimView(lines[i]).empty()) last = i + 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last), line);
    return saveLines(lines);
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, std::int64_t value) {
    return write(section, key, std::to_string(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    return write(section, key, value ? "1" : "0");
}

bool IniFile::writeFloat(std::string_view section, std::string_view key, double value) {
    char buf[64];
    // The shortest text that reads back as the same double, with '.' as separator whatever the
    // locale.
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() && write(section, key, std::string_view(buf, static_cast<std::size_t>(p - buf)));
}

bool IniFile::writeDateTime(std::string_view section, std::string_view key, double days) {
    return write(section, key, formatDateTime(fromDays(days)));
}

bool IniFile::eraseKeyLocked(std::string_view section, std::string_view key) {
    std::lock_guard lock(mutex_);
    auto lines = loadLines();
    const auto [b, e] = findSection(lines, section);
    // Nothing to erase counts as success and leaves the file untouched.
    if (b == std::string::npos) return true;
    for (std::size_t i = b; i < e; ++i) {
        const auto kv = keyOf(lines[i]);
        if (kv && equalsNoCase(kv->key, key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            return saveLines(lines);
        }
    }
    return true;
}

bool IniFile::eraseSectionLocked(std::string_view section) {
    std::lock_guard lock(mutex_);
    auto lines = loadLines();
    const auto [b, e] = findSection(lines, section);
    if (b == std::string::npos) return true;
    // b is the line after the header, so b - 1 takes the header along; e stops short of the next
    // header.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(b - 1), lines.begin() + static_cast<std::ptrdiff_t>(e));
    return saveLines(lines);
}

// Names come in file order, and one that heads two sections is listed twice.
std::vector<std::string> IniFile::sections() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : loadLines())
        if (const auto s = sectionOf(l)) out.emplace_back(*s);
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::lock_guard lock(mutex_);
    const auto lines = loadLines();
    std::vector<std::string> out;
    const auto [b, e] = findSection(lines, section);
    if (b == std::string::npos) return out;
    for (std::size_t i = b; i < e; ++i)
        if (const auto kv = keyOf(lines[i])) out.emplace_back(kv->key);
    return out;
}

// keys takes the lock itself, so it must not be held here.
bool IniFile::sectionHasKeys(std::string_view section) const { return !keys(section).empty(); }

}  // namespace corvane
