#include "corvane/app/core/settings_defaults.h"

#include "corvane/app/core/ini_file.h"

#include <string_view>

namespace corvane {

void writeFirstRunDefaults(IniFile& ini) {
    ini.writeBool("View", "StatusBar", true);
    ini.writeBool("View", "ToolbarMain", true);
    ini.writeBool("View", "ToolbarData", true);
    ini.writeInteger("ViewDB", "CurrentView", 0);
    ini.writeInteger("AppSettings", "StartPageDialog", 3);
    ini.writeBool("AppSettings", "DeleteLogsFiles", true);
    ini.writeInteger("AppSettings", "DeleteLogsOldDays", 7);
    ini.writeInteger("AppSettings", "MinNumberErrorInWord", 2);
    for (const auto& d : kMainWindowPlacementDefaults) ini.writeInteger(kMainWindowPlacementSection, d.key, d.value);
    ini.writeBool("KWService", "GetFullUpdate", true);
    ini.writeInteger("AutoConnectParams", "TimeInterval1Sec", 60);
    ini.writeInteger("AutoConnectParams", "TimeInterval2Min", 60);
    ini.writeInteger("AutoConnectParams", "NumberIteration", 5);
    ini.writeBool("AppSettings", "DontCheckAutoStartAppOnStart", false);
    ini.writeBool("AppSettings", "CheckNewVerOnStart", true);
    ini.writeBool("FilterDlgParams", "CaseSens", false);
    ini.writeInteger("Proxy", "ProxyService", 1);
    ini.writeBool("Database", "AutoOptimizationDDB", true);
    ini.writeInteger("Database", "NumberUpdates", 3);
}

int placementDefault(const char* key) {
    for (const auto& d : kMainWindowPlacementDefaults)
        if (std::string_view(d.key) == key) return d.value;
    return 0;
}

void writeDatabaseDefaultsWhenEmpty(IniFile& ini) {
    if (ini.sectionHasKeys("Database")) return;
    ini.writeBool("Database", "AutoOptimizationDDB", true);
    ini.writeInteger("Database", "NumberUpdates", 3);
}

}  // namespace corvane
