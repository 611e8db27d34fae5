// Ini files (uvac_ini_): a file's sections and values kept in memory by a block's handle, the
// file changing only through uvac_ini_UpdateFile, which replaces it as a whole (temporary file
// renamed over it). Sections and names are compared without regard to case; comment lines (";"
// or "#") stay where they were. Contents are given as CR LF lines; the file is written with LF.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/posix_file.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/text_routines.h"

#include <fcntl.h>

#include <cerrno>

namespace tarnwick::block {

namespace {

struct IniLine {
    bool isValue = false;
    std::string name;   // of a value
    std::string text;   // its value, or the whole line of a comment
};

struct IniSection {
    std::string name;
    std::vector<IniLine> lines;
};

class IniFile final : public data::HandleObject {
public:
    static constexpr const char* kKind = "ini file";
    explicit IniFile(std::string path) : path_(std::move(path)) {
        PosixFile f = PosixFile::TryOpen(path_, O_RDONLY);
        if (f.IsOpen()) SetText(f.ReadAll());
        else if (errno != ENOENT) ThrowFileError("Cannot open file \"" + path_ + "\"");
    }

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
    void Update() const { ReplaceFileContents(path_, Text("\n")); }

private:
    std::string path_;
    std::vector<IniLine> head_;
    std::vector<IniSection> sections_;
};

data::HandleTable& Handles(CallContext& c) { return data::DataOf(c.block).Handles(); }

IniFile& Ini(CallContext& c, const char* function) {
    (void)toInt64(c.arg(0));
    return Handles(c).require<IniFile>(c.arg(0), function);
}

void uvac_ini_Open(CallContext& c) {
    c.result = Value::int32(0);
    c.result = Value::int32(Handles(c).add(std::make_unique<IniFile>(toText(c.arg(0)))));
}

void uvac_ini_Close(CallContext& c) {
    c.result = Value();
    if (c.arg(0).isNull() || toInt64(c.arg(0)) == 0) return;
    Handles(c).releaseAnywhere(Ini(c, "uvac_ini_Close").handle());
}

void uvac_ini_ReadString(CallContext& c) {
    IniFile& ini = Ini(c, "uvac_ini_ReadString");
    c.result = Value::text(std::string());
    const std::string* v = ini.Read(toText(c.arg(1)), toText(c.arg(2)));
    c.result = Value::text(v ? *v : toText(c.arg(3)));
}

void uvac_ini_WriteString(CallContext& c) {
    c.result = Value();
    Ini(c, "uvac_ini_WriteString").Write(toText(c.arg(1)), toText(c.arg(2)), toText(c.arg(3)));
}

void uvac_ini_EraseSection(CallContext& c) {
    c.result = Value();
    Ini(c, "uvac_ini_EraseSection").EraseSection(toText(c.arg(1)));
}

void uvac_ini_Clear(CallContext& c) {
    c.result = Value();
    Ini(c, "uvac_ini_Clear").Clear();
}

void uvac_ini_UpdateFile(CallContext& c) {
    c.result = Value();
    Ini(c, "uvac_ini_UpdateFile").Update();
}

void uvac_ini_SetStrings(CallContext& c) {
    c.result = Value();
    Ini(c, "uvac_ini_SetStrings").SetText(toText(c.arg(1)));
}

void uvac_ini_GetStrings(CallContext& c) {
    IniFile& ini = Ini(c, "uvac_ini_GetStrings");
    c.result = Value::text(ini.Text("\r\n"));
}

constexpr BodyEntry kBodies[] = {
    {"uvac_ini_Clear", uvac_ini_Clear},           {"uvac_ini_Close", uvac_ini_Close},
    {"uvac_ini_EraseSection", uvac_ini_EraseSection}, {"uvac_ini_GetStrings", uvac_ini_GetStrings},
    {"uvac_ini_Open", uvac_ini_Open},             {"uvac_ini_ReadString", uvac_ini_ReadString},
    {"uvac_ini_SetStrings", uvac_ini_SetStrings}, {"uvac_ini_UpdateFile", uvac_ini_UpdateFile},
    {"uvac_ini_WriteString", uvac_ini_WriteString},
};

}  // namespace

std::span<const BodyEntry> iniFileBodies() { return kBodies; }

}  // namespace tarnwick::block
