#pragma once
// The contents of an ini file held in memory: sections and name=value lines, compared without
// regard to case, comment lines (";" or "#") and lines without "=" kept where they were. Used by
// the ini file functions and the registry kept in files.
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/text_routines.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::block {

// What an ini file may hold, read or written: past these a file is refused whole, so that an endless
// device or a huge file ends in an error, not in all the memory there is.
struct IniLimits {
    static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;   // the file
    static constexpr std::size_t kMaxLine = std::size_t{1} << 20;     // a line, without its end
    static constexpr std::size_t kMaxSections = 65536;
    static constexpr std::size_t kMaxLines = std::size_t{1} << 20;    // values and other lines, in all

    // Why the text is no ini file these limits allow; empty when it is one.
    static std::string Breach(std::string_view text) {
        if (text.size() > kMaxBytes) return "The file is larger than " + std::to_string(kMaxBytes) + " bytes";
        std::size_t sections = 0, lines = 0;
        while (!text.empty()) {
            const std::size_t end = text.find_first_of("\r\n");
            const std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (line.size() > kMaxLine) return "A line is longer than " + std::to_string(kMaxLine) + " bytes";
            const std::size_t first = FirstNonBlank(line);
            if (first == line.size()) continue;
            if (line[first] == '[' && line[LastNonBlank(line)] == ']') {
                if (++sections > kMaxSections) return "More than " + std::to_string(kMaxSections) + " sections";
            } else if (++lines > kMaxLines) {
                return "More than " + std::to_string(kMaxLines) + " lines";
            }
        }
        return {};
    }

private:
    // As Trim sees blanks: codes 0 to 32.
    static bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }
    static std::size_t FirstNonBlank(std::string_view s) {
        std::size_t i = 0;
        while (i < s.size() && Blank(s[i])) ++i;
        return i;
    }
    static std::size_t LastNonBlank(std::string_view s) {
        std::size_t i = s.size();
        while (i > 0 && Blank(s[i - 1])) --i;
        return i - 1;
    }
};

struct IniLine {
    bool isValue = false;
    std::string name;   // of a value
    std::string text;   // its value, or the whole line of a comment
};

struct IniSection {
    std::string name;
    std::vector<IniLine> lines;
};

class PosixFile;

// The text of an ini file opened for reading, within IniLimits; raises 'Cannot read file "path".
// <why>' past them.
std::string ReadIniFile(PosixFile& file, const std::string& path);
// Replaces the file by the text (ReplaceFileContents) when it is within IniLimits; else raises
// 'Cannot create file "path". <why>' and leaves the file as it was.
void WriteIniFile(const std::string& path, std::string_view text);

class IniContents {
public:
    // Lines before the first section header belong to a section without a name.
    void SetText(std::string_view text) {
        head_.clear();
        sections_.clear();
        std::vector<IniLine>* into = &head_;
        while (!text.empty()) {
            const std::size_t end = text.find_first_of("\r\n");
            const std::string line = Trim(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (line.empty()) continue;
            if (line.front() == '[' && line.back() == ']') {
                sections_.push_back({line.substr(1, line.size() - 2), {}});
                into = &sections_.back().lines;
            } else if (line.front() == ';' || line.front() == '#' || line.find('=') == std::string::npos) {
                into->push_back({false, {}, line});
            } else {
                const std::size_t eq = line.find('=');
                into->push_back({true, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
            }
        }
    }

    std::string Text(const char* eol) const {
        std::string out;
        auto lines = [&](const std::vector<IniLine>& ls) {
            for (const IniLine& l : ls) out += (l.isValue ? l.name + "=" + l.text : l.text) + eol;
        };
        lines(head_);
        if (!head_.empty() && !sections_.empty()) out += eol;
        for (const IniSection& s : sections_) {
            out += "[" + s.name + "]" + eol;
            lines(s.lines);
            out += eol;
        }
        return out;
    }

    const std::string* Read(std::string_view section, std::string_view name) const {
        for (const IniSection& s : sections_)
            if (utf8::equalNoCase(s.name, section))
                for (const IniLine& l : s.lines)
                    if (l.isValue && utf8::equalNoCase(l.name, name)) return &l.text;
        return nullptr;
    }

    void Write(const std::string& section, const std::string& name, const std::string& value) {
        IniSection* found = nullptr;
        for (IniSection& s : sections_) {
            if (!utf8::equalNoCase(s.name, section)) continue;
            if (!found) found = &s;
            for (IniLine& l : s.lines)
                if (l.isValue && utf8::equalNoCase(l.name, name)) {
                    l.text = value;
                    return;
                }
        }
        if (!found) {
            sections_.push_back({section, {}});
            found = &sections_.back();
        }
        found->lines.push_back({true, name, value});
    }

    void EraseSection(std::string_view section) {
        std::erase_if(sections_, [&](const IniSection& s) { return utf8::equalNoCase(s.name, section); });
    }
    void Clear() {
        head_.clear();
        sections_.clear();
    }
    // The sections, in file order (a name may repeat).
    std::vector<IniSection>& Sections() { return sections_; }

private:
    std::vector<IniLine> head_;
    std::vector<IniSection> sections_;
};

}  // namespace tarnwick::block
