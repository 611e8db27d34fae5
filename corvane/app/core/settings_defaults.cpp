#include "corvane/app/core/settings_defaults.h"

#include "corvane/app/core/ini_file.h"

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
    // ShowCmd 3: the first start is maximised.
    const char* placementKeys[] = {"Flags", "ShowCmd", "Pixels", "MinPositionX", "MinPositionY", "MaxPositionX",
                                   "MaxPositionY", "NormalPositionL", "NormalPositionT", "NormalPositionR",
                                   "NormalPositionB"};
    const int placementValues[] = {2, 3, 96, -1, -1, -1, -1, 74, 206, 832, 737};
    for (int i = 0; i < 11; ++i) ini.writeInteger(kMainWindowPlacementSection, placementKeys[i], placementValues[i]);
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

void writeDatabaseDefaultsWhenEmpty(IniFile& ini) {
    if (ini.sectionHasKeys("Database")) return;
    ini.writeBool("Database", "AutoOptimizationDDB", true);
    ini.writeInteger("Database", "NumberUpdates", 3);
}

}  // namespace corvane
