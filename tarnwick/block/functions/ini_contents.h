#pragma once
// The contents of an ini file held in memory: sections and name=value lines, compared without
// regard to case, comment lines (";" or "#") and lines without "=" kept where they were. Used by
// the ini file functions and the registry kept in files.
#include "tarnwick/engine/text_routines.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::block {

struct IniLine {
    bool isValue = false;
    std::string name;   // of a value
    std::string text;   // its value, or the whole line of a comment
};

struct IniSection {
    std::string name;
    std::vector<IniLine> lines;
};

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
            if (SameText(s.name, section))
                for (const IniLine& l : s.lines)
                    if (l.isValue && SameText(l.name, name)) return &l.text;
        return nullptr;
    }

    void Write(const std::string& section, const std::string& name, const std::string& value) {
        IniSection* found = nullptr;
        for (IniSection& s : sections_) {
            if (!SameText(s.name, section)) continue;
            if (!found) found = &s;
            for (IniLine& l : s.lines)
                if (l.isValue && SameText(l.name, name)) {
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
        std::erase_if(sections_, [&](const IniSection& s) { return SameText(s.name, section); });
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
