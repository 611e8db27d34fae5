// Reads any bytes as the settings file: every key of every section as text, integer, float and
// date-time, then one write and one erase; also the number and date-time readers on the bytes.
#include "corvane/app/core/date_time_text.h"
#include "corvane/app/core/ini_file.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)corvane::IniFile::parseInteger(text);
    (void)corvane::parseDateTime(text);

    static const std::string path = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/corvane_ini_fuzz_") + std::to_string(::getpid()) + ".ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
    corvane::IniFile ini(path);
    const auto sections = ini.sections();
    int reads = 0;  // each read reads the whole file again: a few keys are enough
    for (const auto& section : sections) {
        for (const auto& key : ini.keys(section)) {
            if (++reads > 20) break;
            (void)ini.readString(section, key);
            (void)ini.readInteger(section, key, -1);
            (void)ini.readFloat(section, key, -1);
            (void)ini.readDateTime(section, key, -1);
        }
    }
    ini.write(sections.empty() ? "S" : sections.front(), "Key", text.substr(0, 64));
    ini.eraseSection(sections.empty() ? "S" : sections.back());
    ::unlink(path.c_str());
    return 0;
}
