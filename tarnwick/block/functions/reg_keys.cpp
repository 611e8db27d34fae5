// The registry of blocks (uvac_reg_), kept in files: $XDG_CONFIG_HOME/tarnwick/registry/ (else
// ~/.config/...) holds one ini file per root key (HKEY_CURRENT_USER.ini), a section per key path
// written with "\", values typed as sz:text (line breaks and "\" escaped), dword:42 (booleans too)
// and double:45123.5 (floats, dates, times). Every call reads the file under a lock, and every
// change replaces it at once through a temporary file, so two processes see each other's writes.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/ini_contents.h"
#include "tarnwick/block/functions/posix_file.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace tarnwick::block {

namespace {

// WriteValue asks for this bit, CreateKey, DeleteKey and a creating OpenKey for the next one. An
// access of 0x0002 alone lets values be written while CreateKey returns false; 0x0006 allows both.
constexpr std::uint32_t kSetValue = 0x0002;
constexpr std::uint32_t kCreateSubKey = 0x0004;

// The cast keeps the low 32 bits, so a root key passed as the signed number -2147483647 and one
// passed as 2147483649 both reach 0x80000001. The returned name becomes the name of the ini file,
// so changing one would cut users off from the values already stored.
std::string RootName(std::int64_t root) {
    switch (static_cast<std::uint32_t>(root)) {
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
    case 0x80000005u: return "HKEY_CURRENT_CONFIG";
    default: throw BlockError(BlockError::Kind::Argument, "uvac_reg_Open: " + std::to_string(root) + " is no root key");
    }
}

std::filesystem::path RegistryFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // Only an absolute path counts: an empty or relative XDG_CONFIG_HOME falls through to HOME, as
    // a relative one would make the registry depend on the current directory.
    if (xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".config";
    else throw BlockError(BlockError::Kind::Operation, "Neither XDG_CONFIG_HOME nor HOME is set: no place for the registry");
    return base / "tarnwick" / "registry";
}

// Control characters and blanks at the end of a text are written as \xHH: the ini reader trims
// lines, and the value must come back whole.
std::string Escape(std::string_view s) {
    // keep ends just past the last character above a blank. For "a b" followed by two blanks the
    // size is 5 and keep is 3: the inner blank is copied as it is, and the blanks at 3 and 4
    // become \x20. The cast matters, because UTF-8 bytes from 0x80 up may be negative as char and
    // would then count as blanks.
    std::size_t keep = s.size();
    while (keep > 0 && static_cast<unsigned char>(s[keep - 1]) <= ' ') --keep;
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        // The escape character itself is doubled, or a text holding a real "\" followed by n would
        // come back as a line break. Blanks at the start need no escape, since WriteString puts
        // "sz:" before them.
        if (ch == '\\') out += "\\\\";
        else if (ch == '\n') out += "\\n";
        else if (ch == '\r') out += "\\r";
        else if (i >= keep) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            // Always two digits: a tab at the end is 0x09, which gives 0 and 9 and so \x09. Line
            // breaks at the end never get here, as the branches above take them first.
            out += "\\x";
            out += kHex[static_cast<unsigned char>(ch) >> 4];
            out += kHex[static_cast<unsigned char>(ch) & 15];
        } else out += ch;
    }
    return out;
}

std::string Unescape(std::string_view s) {
    // Accepts just the digits that Escape writes, so lower-case a to f give -1 and count as no
    // digit.
    auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1; };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A "\" that is the last character has nothing to escape and is kept.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char n = s[++i];
        // Here i stands on the x, so both digits must lie at i + 1 and i + 2. In \x20 i is 1 and
        // the size 4, so 3 < 4 holds and the result is 2 * 16 + 0 = 32, a blank.
        if (n == 'x' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
            continue;
        }
        // Any other escaped character stands for itself, which turns "\\" back into "\". An x
        // without two valid digits lands here too and loses only its "\".
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

// Key paths without leading or trailing "\".
std::string CleanPath(std::string_view key) {
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    // "\Software\App\" gives "Software\App", and a key made of nothing but "\" gives the empty
    // path, which the class treats as the root. A doubled "\" inside the path stays.
    return std::string(key);
}

// Key names ignore letter case as Windows does, Cyrillic included.
bool SameKey(std::string_view a, std::string_view b) { return utf8::equalNoCase(a, b); }

// A key is above a path when the path, cut at one of its "\", names it.
bool IsUnder(std::string_view path, std::string_view key) {
    // For "Software\App\Main" the cuts are "Software" and "Software\App". The whole path is not
    // tried, so a key is not under itself, and "Soft" does not match, since cuts fall only at a
    // "\".
    for (std::size_t at = path.find('\\'); at != std::string_view::npos; at = path.find('\\', at + 1))
        if (SameKey(path.substr(0, at), key)) return true;
    return false;
}

// One opened root key. The object keeps no contents and holds no lock between calls: each
// operation resolves its key against current_, then does its reading and changing inside one
// WithContents call.
class Registry final : public data::HandleObject {
public:
    static constexpr const char* kKind = "registry";
    Registry(std::string root, std::uint32_t access) : access_(access) {
        const std::filesystem::path folder = RegistryFolder();
        std::error_code ec;
        // With an error_code this call does not throw for a folder that cannot be made. The
        // trouble then shows at the first WithContents, when the lock file cannot be opened.
        std::filesystem::create_directories(folder, ec);
        file_ = (folder / (root + ".ini")).string();
    }

    bool CanWrite(std::uint32_t bit) const { return (access_ & bit) != 0; }

    // With "Software" open, "App" gives "Software\App", "\App" gives "App" and an empty key gives
    // "Software" itself. A lone "\" gives the root whatever key is open.
    std::string Resolve(std::string_view key) const {
        if (!key.empty() && key.front() == '\\') return CleanPath(key);
        const std::string rel = CleanPath(key);
        if (current_.empty()) return rel;
        return rel.empty() ? current_ : current_ + "\\" + rel;
    }

    // Runs f on the file's contents under a lock; a change (f returning true) replaces the file.
    template <class F>
    auto WithContents(bool exclusive, F&& f) {
        // The lock sits on a file of its own because a save puts a new file in the ini file's
        // place: a lock on the ini file would stay with the replaced one, and the next process
        // would lock the new file without waiting.
        PosixFile lock = PosixFile::TryOpen(file_ + ".lock", O_RDWR | O_CREAT, 0600);
        if (!lock.IsOpen() && (errno == EACCES || errno == EPERM)) {
            // A folder that takes no new files: the file itself is locked, as it is then written
            // in place and never renamed.
            const int refused = errno;
            // No O_CREAT here, so a missing ini file makes this attempt fail as well. errno then
            // goes back to the first refusal, since this attempt has changed it.
            lock = PosixFile::TryOpen(file_, O_RDWR);
            if (!lock.IsOpen()) errno = refused;
        }
        if (!lock.IsOpen()) ThrowFileError("Cannot create file \"" + file_ + ".lock\"");
        // A signal can interrupt the wait for the lock, in which case the wait starts again.
        // Shared locks let several readers in together; an exclusive one waits until it is alone.
        while (::flock(lock.Fd(), exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
        IniContents contents;
        // On first use there is no ini file yet: contents stays empty, reads find nothing and the
        // first save creates the file.
        PosixFile in = PosixFile::TryOpenToRead(file_);
        if (in.IsOpen()) contents.SetText(ReadIniFile(in, file_));
        // f's result is only handed on. Nothing is written unless f itself calls Save, and f runs
        // while lock is still in scope, so reading, changing and saving form one step for other
        // processes.
        return f(contents);
    }
    // Call it only from a callback that WithContents runs with exclusive set; under a shared lock
    // two processes could save over each other's changes.
    void Save(IniContents& contents) { WriteIniFile(file_, contents.Text("\n")); }

    // A parent needs no section of its own: a single section "Software\App" makes "Software" exist
    // as well. The root exists even in an empty file.
    static bool KeyExists(IniContents& c, std::string_view path) {
        if (path.empty()) return true;
        for (IniSection& s : c.Sections())
            if (SameKey(s.name, path) || IsUnder(s.name, path)) return true;
        return false;
    }
    static void AddKey(IniContents& c, const std::string& path) {
        for (IniSection& s : c.Sections())
            if (SameKey(s.name, path)) return;
        c.Sections().push_back({path, {}});
    }

    // Looks the key up and, on success, makes it the base for later relative keys and for reading
    // and writing values.
    bool OpenKey(std::string_view key, bool canCreate) {
        const std::string path = Resolve(key);
        // The kind of lock must be chosen before the key is looked up, so a call that may create
        // takes the exclusive lock even when the key turns out to exist.
        const bool ok = WithContents(canCreate, [&](IniContents& c) {
            if (KeyExists(c, path)) return true;
            if (!canCreate || !CanWrite(kCreateSubKey)) return false;
            AddKey(c, path);
            Save(c);
            return true;
        });
        // A failed open leaves the former key open, so later relative keys still start from there.
        if (ok) current_ = path;
        return ok;
    }
    // Unlike OpenKey this does not move to the key. An existing key also gives true, and the file
    // is then not rewritten.
    bool CreateKey(std::string_view key) {
        if (!CanWrite(kCreateSubKey)) return false;
        const std::string path = Resolve(key);
        return WithContents(true, [&](IniContents& c) {
            if (!KeyExists(c, path)) {
                AddKey(c, path);
                Save(c);
            }
            return true;
        });
    }
    bool DeleteKey(std::string_view key) {
        if (!CanWrite(kCreateSubKey)) return false;
        const std::string path = Resolve(key);
        // The root cannot be deleted. An empty key gets this far only while no key is open;
        // otherwise Resolve turns it into the open key, which is then deleted.
        if (path.empty()) return false;
        return WithContents(true, [&](IniContents& c) {
            const std::size_t before = c.Sections().size();
            // Subkeys go with their key: deleting "A" removes "A" and "A\B" but not "AB". The
            // count taken before tells whether anything matched, so a missing key gives false
            // without a save.
            std::erase_if(c.Sections(), [&](const IniSection& s) { return SameKey(s.name, path) || IsUnder(s.name, path); });
            if (c.Sections().size() == before) return false;
            Save(c);
            return true;
        });
    }
    // Only goes back to the root; the handle stays usable until uvac_reg_Close.
    void CloseKey() { current_.clear(); }

    void WriteValue(const std::string& name, const std::string& typed) {
        // A missing right raises here, whereas CreateKey and DeleteKey answer it with false.
        if (!CanWrite(kSetValue)) throw BlockError(BlockError::Kind::Operation, "Failed to set data for '" + name + "'");
        WithContents(true, [&](IniContents& c) {
            c.Write(current_, name, typed);
            Save(c);
            return true;
        });
    }
    // The value's text after its "type:" prefix; raises when it is missing or of another type.
    std::string ReadValue(const std::string& name, std::string_view type) {
        // The text is copied out because the pointer from Read leads into contents, which is gone
        // once WithContents returns.
        std::optional<std::string> v = WithContents(false, [&](IniContents& c) -> std::optional<std::string> {
            const std::string* t = c.Read(current_, name);
            if (!t) return std::nullopt;
            return *t;
        });
        // For "dword:42" and type "dword" the size 8 exceeds 5, the first five characters agree
        // and the one at 5 is ":", so the text from 6 on, "42", is returned. The size test comes
        // first to keep that index in range. "sz:" passes too and gives an empty text.
        if (!v || v->size() <= type.size() || v->compare(0, type.size(), type) != 0 || (*v)[type.size()] != ':')
            throw BlockError(BlockError::Kind::Operation, "Invalid data type for '" + name + "'");
        return v->substr(type.size() + 1);
    }

private:
    std::string file_;
    std::uint32_t access_;
    // The open key without "\" at either end, or empty for the root. Only OpenKey and CloseKey
    // change it, so after DeleteKey it can still name a deleted key.
    std::string current_;
};

data::HandleTable& Handles(CallContext& c) { return data::DataOf(c.block).Handles(); }

// The number from toInt64 is dropped; the call makes that conversion run before the handle is
// looked up.
Registry& Reg(CallContext& c, const char* function) {
    (void)toInt64(c.arg(0));
    return Handles(c).require<Registry>(c.arg(0), function);
}

// to_chars without a precision writes the shortest text that reads back as the same double and
// ignores the locale, so the decimal sign is a point on every machine. Such a text fits well
// within 64 characters.
std::string DoubleText(double d) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

double ParseDouble(const std::string& text, const std::string& name) {
    double d = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    // The whole text must be a number: "1.5x" stops at the x and raises, and so does an empty
    // text. name serves only the message.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        throw BlockError(BlockError::Kind::Operation, "Invalid data type for '" + name + "'");
    return d;
}

// Reads 64 bits although WriteInteger stores 32-bit values, so a larger number put into the file
// by hand still comes back whole. "42.0" raises, as parsing stops at the point.
std::int64_t ParseDword(const std::string& text, const std::string& name) {
    std::int64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        throw BlockError(BlockError::Kind::Operation, "Invalid data type for '" + name + "'");
    return v;
}

void uvac_reg_Open(CallContext& c) {
    // Set before anything can throw, so an unknown root leaves 0, which uvac_reg_Close accepts and
    // ignores.
    c.result = Value::int32(0);
    const std::string root = RootName(toInt64(c.arg(0)));
    const auto access = static_cast<std::uint32_t>(toInt64(c.arg(1)));
    c.result = Value::int32(Handles(c).add(std::make_unique<Registry>(root, access)));
}

void uvac_reg_Close(CallContext& c) {
    c.result = Value::int32(0);
    if (c.arg(0).isNull() || toInt64(c.arg(0)) == 0) return;
    // Reg looks the handle up as a Registry first, so the handle released is that of a registry
    // object.
    Handles(c).releaseAnywhere(Reg(c, "uvac_reg_Close").handle());
}

void uvac_reg_OpenKey(CallContext& c) {
    Registry& r = Reg(c, "uvac_reg_OpenKey");
    c.result = Value::boolean(false);
    c.result = Value::boolean(r.OpenKey(toText(c.arg(1)), toBoolean(c.arg(2))));
}

void uvac_reg_CloseKey(CallContext& c) {
    Reg(c, "uvac_reg_CloseKey").CloseKey();
    c.result = Value::int32(0);
}

void uvac_reg_CreateKey(CallContext& c) {
    Registry& r = Reg(c, "uvac_reg_CreateKey");
    c.result = Value();
    c.result = Value::boolean(r.CreateKey(toText(c.arg(1))));
}

void uvac_reg_DeleteKey(CallContext& c) {
    Registry& r = Reg(c, "uvac_reg_DeleteKey");
    c.result = Value();
    c.result = Value::boolean(r.DeleteKey(toText(c.arg(1))));
}

// Shared course of the writing functions: typed turns the third argument into the stored text with
// its prefix. The result is false until WriteValue has returned, so a failed conversion or save
// leaves false.
template <class Typed>
void Write(CallContext& c, const char* function, Typed&& typed) {
    Registry& r = Reg(c, function);
    c.result = Value::boolean(false);
    r.WriteValue(toText(c.arg(1)), typed(c.arg(2)));
    c.result = Value::boolean(true);
}

void uvac_reg_WriteString(CallContext& c) {
    Write(c, "uvac_reg_WriteString", [](const Value& v) { return "sz:" + Escape(toText(v)); });
}
// Booleans share "dword" with integers: uvac_reg_ReadInteger gives 1 or 0 for them, and
// uvac_reg_ReadBool gives true for a stored 42.
void uvac_reg_WriteBool(CallContext& c) {
    Write(c, "uvac_reg_WriteBool", [](const Value& v) { return std::string(toBoolean(v) ? "dword:1" : "dword:0"); });
}
void uvac_reg_WriteInteger(CallContext& c) {
    Write(c, "uvac_reg_WriteInteger", [](const Value& v) { return "dword:" + std::to_string(toInt32(v)); });
}
void uvac_reg_WriteFloat(CallContext& c) {
    Write(c, "uvac_reg_WriteFloat", [](const Value& v) { return "double:" + DoubleText(toDouble(v)); });
}
// Dates, times and floats are all stored as "double", so a value written by one of these functions
// can be read by the others' counterparts.
void uvac_reg_WriteDate(CallContext& c) {
    Write(c, "uvac_reg_WriteDate", [](const Value& v) { return "double:" + DoubleText(toDateTime(v)); });
}
void uvac_reg_WriteDateTime(CallContext& c) {
    Write(c, "uvac_reg_WriteDateTime", [](const Value& v) { return "double:" + DoubleText(toDateTime(v)); });
}
void uvac_reg_WriteTime(CallContext& c) {
    Write(c, "uvac_reg_WriteTime", [](const Value& v) { return "double:" + DoubleText(toDateTime(v)); });
}

// Counterpart of Write: make gets the text after the prefix, and the name for its error message.
// The result is an empty text until make has returned.
template <class Make>
void Read(CallContext& c, const char* function, std::string_view type, Make&& make) {
    Registry& r = Reg(c, function);
    c.result = Value::text(std::string());
    const std::string name = toText(c.arg(1));
    c.result = make(r.ReadValue(name, type), name);
}

void uvac_reg_ReadString(CallContext& c) {
    Read(c, "uvac_reg_ReadString", "sz", [](const std::string& t, const std::string&) { return Value::text(Unescape(t)); });
}
void uvac_reg_ReadBool(CallContext& c) {
    Read(c, "uvac_reg_ReadBool", "dword", [](const std::string& t, const std::string& n) { return Value::boolean(ParseDword(t, n) != 0); });
}
void uvac_reg_ReadInteger(CallContext& c) {
    Read(c, "uvac_reg_ReadInteger", "dword", [](const std::string& t, const std::string& n) { return Value::integer(ParseDword(t, n)); });
}
void uvac_reg_ReadFloat(CallContext& c) {
    Read(c, "uvac_reg_ReadFloat", "double", [](const std::string& t, const std::string& n) { return Value::real(ParseDouble(t, n)); });
}
Value DateTimeOf(const std::string& t, const std::string& n) { return Value::dateTime(ParseDouble(t, n)); }
void uvac_reg_ReadDate(CallContext& c) { Read(c, "uvac_reg_ReadDate", "double", DateTimeOf); }
void uvac_reg_ReadDateTime(CallContext& c) { Read(c, "uvac_reg_ReadDateTime", "double", DateTimeOf); }
void uvac_reg_ReadTime(CallContext& c) { Read(c, "uvac_reg_ReadTime", "double", DateTimeOf); }

// Each name is spelled as in the rows of registry.cpp; a new uvac_reg_ function needs an entry in
// both tables.
constexpr BodyEntry kBodies[] = {
    {"uvac_reg_Close", uvac_reg_Close},           {"uvac_reg_CloseKey", uvac_reg_CloseKey},
    {"uvac_reg_CreateKey", uvac_reg_CreateKey},   {"uvac_reg_DeleteKey", uvac_reg_DeleteKey},
    {"uvac_reg_Open", uvac_reg_Open},             {"uvac_reg_OpenKey", uvac_reg_OpenKey},
    {"uvac_reg_ReadBool", uvac_reg_ReadBool},     {"uvac_reg_ReadDate", uvac_reg_ReadDate},
    {"uvac_reg_ReadDateTime", uvac_reg_ReadDateTime}, {"uvac_reg_ReadFloat", uvac_reg_ReadFloat},
    {"uvac_reg_ReadInteger", uvac_reg_ReadInteger}, {"uvac_reg_ReadString", uvac_reg_ReadString},
    {"uvac_reg_ReadTime", uvac_reg_ReadTime},     {"uvac_reg_WriteBool", uvac_reg_WriteBool},
    {"uvac_reg_WriteDate", uvac_reg_WriteDate},   {"uvac_reg_WriteDateTime", uvac_reg_WriteDateTime},
    {"uvac_reg_WriteFloat", uvac_reg_WriteFloat}, {"uvac_reg_WriteInteger", uvac_reg_WriteInteger},
    {"uvac_reg_WriteString", uvac_reg_WriteString}, {"uvac_reg_WriteTime", uvac_reg_WriteTime},
};

}  // namespace

std::span<const BodyEntry> registryBodies() { return kBodies; }

}  // namespace tarnwick::block
