/*
 * Turns the option text and file masks of the archive built-ins into checked values, and carries
 * their progress events and per-thread locale. readArchiveOptions takes the text item by item and
 * fills an ArchiveOptions, with small helpers converting the single values. A refused value goes
 * through archiveFail, which throws, so a caller gets a complete set of options or none; an item
 * with an unknown key is passed over. ArchiveEvents remembers the file of the last FileBegin and
 * adds it to later events, so FileBegin has to come before the other events of a file.
 */
#include "tarnwick/block/functions/archive_common.h"

#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/text_routines.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace tarnwick::block {

void archiveFail(const std::string& message, const std::string& fileName) {
    throw BlockError(BlockError::Kind::Operation,
                     fileName.empty() ? message : message + "\r\nFile name: " + fileName);
}

// An option written without a value counts as on, since readArchiveOptions passes an empty value
// for an item that has no "=": RECURSEDIRS alone equals RECURSEDIRS=1. archiveFail does not
// return, so no return follows it.
bool archiveFlag(const std::string& value, const char* property) {
    const std::string v = UpperCase(Trim(value));
    if (v.empty() || v == "1" || v == "TRUE" || v == "YES") return true;
    if (v == "0" || v == "FALSE" || v == "NO") return false;
    archiveFail(std::string("Unknown value for ") + property + " property: " + value);
}

// Quotes only switch the separators off and are dropped themselves, even inside an item: a,"b c" d
// gives a, b c and d. Runs of separators make no empty items, and an unclosed quote reaches to the
// end of the text.
std::vector<std::string> archiveSpecItems(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    bool quoted = false;
    for (char ch : text) {
        if (ch == '"') quoted = !quoted;
        else if (!quoted && (ch == ',' || ch == ' ' || ch == '\t')) {
            if (!item.empty()) items.push_back(std::move(item));
            // A moved-from string has an unspecified value; clear() is what makes it empty for the
            // next item.
            item.clear();
        } else item += ch;
    }
    if (!item.empty()) items.push_back(std::move(item));
    return items;
}

bool archiveMatches(const std::vector<std::string>& items, const std::string& name) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the base is then the whole
    // name.
    const std::string base = name.substr(name.rfind('/') + 1);
    for (const std::string& item : items) {
        if (item == "*.*" || item == "*") return true;
        const std::string& subject = item.find('/') != std::string::npos ? name : base;
        if (fnmatch(item.c_str(), subject.c_str(), 0) == 0) return true;
    }
    return false;
}

namespace {

// Splits the value into leading digits and a suffix: 100KB is 100 and KB, hence 102400 bytes. A
// blank between the two stays in the suffix and is refused.
std::int64_t readPartSize(const std::string& value) {
    const std::string v = UpperCase(Trim(value));
    if (v.empty() || v == "0") return 0;
    std::size_t digits = 0;
    while (digits < v.size() && std::isdigit(static_cast<unsigned char>(v[digits]))) ++digits;
    const std::string suffix = v.substr(digits);
    // Twelve digits at most keep the products below in range: 999999999999M is about 1.05e18
    // bytes, under the int64 limit of about 9.2e18.
    if (digits == 0 || digits > 12) archiveFail("Incorrect value for PartSize property: " + value);
    const std::int64_t number = std::stoll(v.substr(0, digits));
    std::int64_t bytes = 0;
    if (suffix.empty() || suffix == "B") {
        // The bound itself is refused, so 65537 is the smallest value in bytes and 65K the
        // smallest in kilobytes.
        if (number <= 65536) archiveFail("PartSize value must be at least 65 KB");
        bytes = number;
    } else if (suffix == "K" || suffix == "KB") {
        if (number <= 64) archiveFail("PartSize value must be at least 65 KB");
        bytes = number * 1024;
    } else if (suffix == "M" || suffix == "MB") {
        bytes = number * 1024 * 1024;
    } else {
        archiveFail("Incorrect value for PartSize property: " + value);
    }
    return bytes;
}

// A limit: digits with an optional K, M or G (KB, MB, GB); 0 is no limit.
std::int64_t readLimit(const std::string& value, const char* property, bool sized) {
    const std::string v = UpperCase(Trim(value));
    std::size_t digits = 0;
    while (digits < v.size() && std::isdigit(static_cast<unsigned char>(v[digits]))) ++digits;
    std::string suffix = v.substr(digits);
    if (suffix.size() == 2 && suffix[1] == 'B') suffix.pop_back();
    // -1 marks a suffix that is not accepted, a lone B among them. MaxCompressionRatio is read
    // with sized false, so 200 passes and 200K is refused; as a size, 2M is 2 << 20, or 2097152.
    int shift = -1;
    if (suffix.empty()) shift = 0;
    else if (sized && suffix == "K") shift = 10;
    else if (sized && suffix == "M") shift = 20;
    else if (sized && suffix == "G") shift = 30;
    // An empty value has no digits and is refused too: lifting a limit takes an explicit 0.
    if (digits == 0 || digits > 12 || shift < 0)
        archiveFail(std::string("Incorrect value for ") + property + " property: " + value);
    return std::stoll(v.substr(0, digits)) << shift;
}

}  // namespace

ArchiveOptions readArchiveOptions(const std::string& text, bool compress, int arcType) {
    ArchiveOptions o;
    if (!compress) o.dirs = StoredDirs::None;
    TMyStringList list;
    list.SetOptionsText(text);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::string item = Trim(list[i]);
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        const std::string key = UpperCase(Trim(item.substr(0, eq)));
        // The key is trimmed but the value is not, so a blank after "=" stays: a password keeps
        // it, while "ACTION= ADD" is refused.
        const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        const std::string v = UpperCase(value);
        if (key == "COMPRESSMETHOD") {
            if (!compress) archiveFail("CompressMethod property is supported only for compress function");
            static const char* const kKnown[] = {"STORE", "DEFLATE", "FUSE", "FROZEN5", "FROZEN6",
                                                 "MSZIP", "LZX", "QUANTUM", "UUENCODE", "XXENCODE",
                                                 "BASE64", "TARRED", "TARGZIP", "TARBZIP", "BZIP2"};
            // This checks the spelling only. Whether the archive type can take the method is
            // decided in layoutOf, so BASE64 passes here and is refused there.
            if (std::find(std::begin(kKnown), std::end(kKnown), v) == std::end(kKnown))
                archiveFail("Unknown compress method: " + value);
            o.method = v;
        } else if (key == "DEFLATETYPE") {
            // Extraction has no deflate method to change: the item is ignored there.
            if (compress && arcType != 1 && arcType != 2 && arcType != 7 && arcType != 8)
                archiveFail("Cannot change deflate method for this archive type");
            if (v == "STORE" || v == "S") o.deflateLevel = 0;
            else if (v == "FAST" || v == "F") o.deflateLevel = 1;
            else if (v == "NORMAL" || v == "N") o.deflateLevel = 6;
            else if (v == "BEST" || v == "B") o.deflateLevel = 9;
            else archiveFail("Unknown value for DeflateType property: " + value);
        } else if (key == "PASSWORD") {
            if (compress && arcType != 1 && arcType != 7) archiveFail("It is impossible to encrypt archive of this type");
            o.password = value;
        } else if (key == "STOREDDIRNAMES" || key == "STOREDDIRS") {
            if (v == "NONE") o.dirs = StoredDirs::None;
            else if (v == "ABSOLUTE" || v == "ABSOLUTENODRV") o.dirs = StoredDirs::Absolute;
            else if (v == "ABSOLUTENOROOT") o.dirs = StoredDirs::AbsoluteNoRoot;
            else if (v == "RELATIVE") o.dirs = StoredDirs::Relative;
            else if (v == "RELATIVESTORESTART" || v == "EXPLORERAUTO") o.dirs = StoredDirs::RelativeStoreStart;
            else archiveFail("Unknown value for StoredDirNames property: " + value);
        } else if (key == "STOREEMPTYSUBDIRS") {
            o.storeEmptyDirs = archiveFlag(value, "StoreEmptySubDirs");
        } else if (key == "STOREFILESOFTYPE") {
            // A repeated item replaces the earlier list. Upper case and no leading dot make the
            // types comparable with what upperExtension returns: .jpg,png becomes JPG and PNG.
            o.storedTypes.clear();
            for (std::string type : archiveSpecItems(v)) {
                if (!type.empty() && type.front() == '.') type.erase(0, 1);
                o.storedTypes.push_back(type);
            }
        } else if (key == "ACTION") {
            if (v == "ADD") o.action = ArchiveAction::Add;
            else if (v == "MOVE") o.action = ArchiveAction::Move;
            else if (v == "DELETE") o.action = ArchiveAction::Delete;
            else if (v == "READ") o.action = ArchiveAction::Read;
            else archiveFail("Unknown value for Action property: " + value);
        } else if (key == "PARTSIZE") {
            // Extraction comes with arcType 0 and is therefore refused here as well.
            if (arcType != 1) archiveFail("PartSize property can be used only for zip-archives");
            o.partSize = readPartSize(value);
        } else if (key == "DATEATTRIBUTE") {
            if (v == "FILEDATE") o.date = DateAttribute::FileDate;
            else if (v == "SYSDATE") o.date = DateAttribute::SysDate;
            else if (v == "MAXFILEDATE") o.date = DateAttribute::MaxFileDate;
            else archiveFail("Unknown value for DateAttribute property: " + value);
        } else if (key == "RECURSEDIRS") {
            o.recurse = archiveFlag(value, "RecurseDirs");
        } else if (key == "CONFIRMOVERWRITES") {
            if (compress) archiveFail("ConfirmOverwrites property is supported only for decompress function");
            o.confirmOverwrites = archiveFlag(value, "ConfirmOverwrites");
        } else if (key == "OVERWRITEMODE") {
            if (compress) archiveFail("OverwriteMode property is supported only for decompress function");
            if (v == "OVERWRITE") o.overwrite = true;
            else if (v == "SKIP") o.overwrite = false;
            else archiveFail("Unknown value for OverwriteMode property: " + value);
        } else if (key == "RESTOREFILEATTRIBUTES" || key == "RESTOREFILEATTR") {
            if (compress) archiveFail("RestoreFileAttributes property is supported only for decompress function");
            o.restoreAttributes = archiveFlag(value, "RestoreFileAttributes");
        } else if (key == "MAXEXTRACTSIZE" || key == "MAXCOMPRESSIONRATIO") {
            const bool size = key == "MAXEXTRACTSIZE";
            const char* property = size ? "MaxExtractSize" : "MaxCompressionRatio";
            if (compress) archiveFail(std::string(property) + " property is supported only for decompress function");
            (size ? o.maxExtractSize : o.maxCompressionRatio) = readLimit(value, property, size);
        } else if (key == "USESTOREDDIRS") {
            if (compress) archiveFail("UseStoredDirs property is supported only for decompress function");
            o.useStoredDirs = archiveFlag(value, "UseStoredDirs");
        }
    }
    return o;
}

// When the block does not run, sink_ stays empty and Fire returns at once. The sink keeps a
// reference to block, so block must outlive this object.
ArchiveEvents::ArchiveEvents(const char* action, CallbackBlock& block) : action_(action) {
    if (!block.Runs()) return;
    sink_ = [&block](const Elements& elements) {
        block.Notify([&elements](VarValue& input) {
            input.clearElements();
            for (const auto& [key, value] : elements) input.setElement(Value::text(key), value);
        });
    };
}

void ArchiveEvents::FileBegin(const std::string& fileName, std::int64_t count) {
    fileName_ = fileName;
    Fire("FILEBEGIN", {{"COUNT", Value::integer(count)}});
}

void ArchiveEvents::Progress(std::int64_t byFile, std::int64_t byArchive, const char* event) {
    Fire(event, {{"BYFILE", Value::integer(byFile)}, {"BYARCHIVE", Value::integer(byArchive)}});
}

void ArchiveEvents::Fire(const char* event, Elements own) {
    if (!sink_) return;
    Elements all{{"ACTION", Value::text(action_)}, {"EVENT", Value::text(event)}, {"FILENAME", Value::text(fileName_)}};
    for (auto& element : own) all.push_back(std::move(element));
    sink_(all);
}

ArchiveUtf8Locale::ArchiveUtf8Locale() : locale_(newlocale(LC_ALL_MASK, "C.UTF-8", nullptr)) {
    // uselocale returns the thread's former locale, kept for the destructor. If newlocale fails,
    // the thread simply stays in the locale it had.
    if (locale_) previous_ = uselocale(locale_);
}

ArchiveUtf8Locale::~ArchiveUtf8Locale() {
    if (!locale_) return;
    // The former locale goes back first, because a locale must not be freed while a thread uses
    // it. uselocale acts on the calling thread, so the object has to be destroyed on the thread
    // that created it.
    uselocale(previous_);
    freelocale(locale_);
}

ArchiveFd::~ArchiveFd() {
    if (fd >= 0) ::close(fd);
}

}  // namespace tarnwick::block
