// Ini files (uvac_ini_): a file's sections and values kept in memory by a block's handle, the
// file changing only through uvac_ini_UpdateFile, which replaces it as a whole (temporary file
// renamed over it). Sections and names are compared without regard to case; comment lines (";"
// or "#") stay where they were. Contents are given as CR LF lines; the file is written with LF.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/bodies.h"
#include "tarnwick/block/functions/ini_contents.h"
#include "tarnwick/block/functions/posix_file.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

#include <fcntl.h>

#include <cerrno>

namespace tarnwick::block {

namespace {

class IniFile final : public data::HandleObject, public IniContents {
public:
    static constexpr const char* kKind = "ini file";
    explicit IniFile(std::string path) : path_(std::move(path)) {
        PosixFile f = PosixFile::TryOpenToRead(path_);
        if (f.IsOpen()) SetText(ReadIniFile(f, path_));
        else if (errno != ENOENT) ThrowFileError("Cannot open file \"" + path_ + "\"");
    }
    void Update() const { WriteIniFile(path_, Text("\n")); }

private:
    std::string path_;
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
