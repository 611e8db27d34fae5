/*
 * Keeps the settings' starting values in tables that serve both for writing the file and for
 * answering what a missing key means. Because firstRunDefault reads the same rows that
 * writeFirstRunDefaults writes, changing a row changes both. The window placement values come from
 * the header's table and have their own lookup, placementDefault.
 */
#include "corvane/app/core/settings_defaults.h"

#include "corvane/app/core/ini_file.h"

#include <cstdint>
#include <string_view>

namespace corvane {

namespace {

struct KeyDefault {
    const char* section;
    const char* key;
    std::int64_t value;
};

// In the order the first run writes them (the placement keys follow MinNumberErrorInWord).
constexpr KeyDefault kBeforePlacement[] = {
    {"View", "StatusBar", 1},
    {"View", "ToolbarMain", 1},
    {"View", "ToolbarData", 1},
    {"ViewDB", "CurrentView", 0},
    {"AppSettings", "StartPageDialog", 3},
    {"AppSettings", "DeleteLogsFiles", 1},
    {"AppSettings", "DeleteLogsOldDays", 7},
    {"AppSettings", "MinNumberErrorInWord", 2},
};
// The two Database rows are repeated in writeDatabaseDefaultsWhenEmpty, so a change to either
// belongs in both places.
constexpr KeyDefault kAfterPlacement[] = {
    {"KWService", "GetFullUpdate", 1},
    {"AutoConnectParams", "TimeInterval1Sec", 60},
    {"AutoConnectParams", "TimeInterval2Min", 60},
    {"AutoConnectParams", "NumberIteration", 5},
    {"AppSettings", "DontCheckAutoStartAppOnStart", 0},
    {"AppSettings", "CheckNewVerOnStart", 1},
    {"FilterDlgParams", "CaseSens", 0},
    {"Proxy", "ProxyService", 1},
    {"Database", "AutoOptimizationDDB", 1},
    {"Database", "NumberUpdates", 3},
};

}  // namespace

// The three loops run in this order to keep the placement keys between the two tables.
void writeFirstRunDefaults(IniFile& ini) {
    for (const auto& d : kBeforePlacement) ini.writeInteger(d.section, d.key, d.value);
    for (const auto& d : kMainWindowPlacementDefaults) ini.writeInteger(kMainWindowPlacementSection, d.key, d.value);
    for (const auto& d : kAfterPlacement) ini.writeInteger(d.section, d.key, d.value);
}

// Names are compared exactly, case included. AppSettings/DeleteLogsOldDays gives 7; a placement
// key is not searched for here and gives otherwise.
std::int64_t firstRunDefault(std::string_view section, std::string_view key, std::int64_t otherwise) {
    for (const auto& d : kBeforePlacement)
        if (section == d.section && key == d.key) return d.value;
    for (const auto& d : kAfterPlacement)
        if (section == d.section && key == d.key) return d.value;
    return otherwise;
}

int placementDefault(const char* key) {
    // The string_view makes this compare the text; two plain pointers would compare addresses.
    for (const auto& d : kMainWindowPlacementDefaults)
        if (std::string_view(d.key) == key) return d.value;
    return 0;
}

void writeDatabaseDefaultsWhenEmpty(IniFile& ini) {
    // One key in the section is enough to leave both settings alone, even if one of them is
    // missing.
    if (ini.sectionHasKeys("Database")) return;
    ini.writeBool("Database", "AutoOptimizationDDB", true);
    ini.writeInteger("Database", "NumberUpdates", 3);
}

}  // namespace corvane
