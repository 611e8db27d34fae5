// Fuzzes the ini file reader behind uvac_ini_ and the registry kept in files: the input is read as
// an ini file and as the registry's HKEY_CURRENT_USER.ini. Every value the file holds reads back
// through uvac_ini_ReadString as the parsed contents give it; the contents written out and read
// again give the same text; every registry value reads as each type or fails with a block error;
// a string written to the registry reads back unchanged.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/bodies_data.h"
#include "tarnwick/block/data/tests/fuzz_calls.h"
#include "tarnwick/block/functions/ini_contents.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tarnwick::block;
using fuzz::Call;
using fuzz::Data;

namespace {

void Save(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void CheckIni(const std::string& path, const std::string& input) {
    Save(path, input);
    IniContents parsed;
    parsed.SetText(input);
    const std::string text = parsed.Text("\n");
    IniContents again;
    again.SetText(text);
    if (again.Text("\n") != text) std::abort();

    const Value h = Call("uvac_ini_Open", {Value::text(path)});
    for (const IniSection& s : parsed.Sections())
        for (const IniLine& l : s.lines) {
            if (!l.isValue) continue;
            const std::string* want = parsed.Read(s.name, l.name);
            const Value got = Call("uvac_ini_ReadString", {h, Value::text(s.name), Value::text(l.name), Value()});
            if (!want || got.isNull() || got.asText() != *want) std::abort();
        }
    Call("uvac_ini_Close", {h});
}

void CheckRegistry(const std::filesystem::path& file, const std::string& input) {
    Save(file, input);
    IniContents parsed;
    parsed.SetText(input);
    const Value reg = Call("uvac_reg_Open", {Value::int32(static_cast<std::int32_t>(0x80000001u)), Value::int32(0xF003F)});
    const char* readers[] = {"uvac_reg_ReadString", "uvac_reg_ReadBool", "uvac_reg_ReadInteger", "uvac_reg_ReadFloat",
                             "uvac_reg_ReadDate"};
    for (const IniSection& s : parsed.Sections()) {
        try {
            if (!Call("uvac_reg_OpenKey", {reg, Value::text("\\" + s.name), Value::boolean(false)}).asBoolean()) continue;
        } catch (const BlockError&) {
            continue;
        }
        for (const IniLine& l : s.lines)
            if (l.isValue)
                for (const char* reader : readers) {
                    try {
                        Call(reader, {reg, Value::text(l.name)});
                    } catch (const BlockError&) {
                    }
                }
    }
    Call("uvac_reg_OpenKey", {reg, Value::text("\\Fuzz"), Value::boolean(true)});
    Call("uvac_reg_WriteString", {reg, Value::text("v"), Value::text(input)});
    if (Call("uvac_reg_ReadString", {reg, Value::text("v")}).asText() != input) std::abort();
    Call("uvac_reg_Close", {reg});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = [] {
        data::RegisterDataBodies();
        data::RegisterBlockDataResolver([](TUVABlock*) { return &Data(); });
        // On tmpfs: every registry write is synced, which a disk makes slow.
        char name[] = "/dev/shm/block_ini_fuzz_XXXXXX";
        std::filesystem::path p = mkdtemp(name);
        std::filesystem::create_directories(p / "tarnwick" / "registry");
        setenv("XDG_CONFIG_HOME", p.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(folder); });
        return p;
    }();
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckIni((folder / "a.ini").string(), input);
    CheckRegistry(folder / "tarnwick" / "registry" / "HKEY_CURRENT_USER.ini", input);
    Data().Clear();
    return 0;
}
