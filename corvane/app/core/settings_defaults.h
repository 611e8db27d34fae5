#pragma once
// The values the settings file gets on the program's first run, and the
// Database section's two keys that every start restores when the section is empty.
namespace corvane {

class IniFile;

// Section of the main window's placement: the owner's empty name, ": " and the class name.
inline constexpr const char* kMainWindowPlacementSection = ": THxMainView";

void writeFirstRunDefaults(IniFile& ini);

// Writes Database/AutoOptimizationDDB and Database/NumberUpdates when the section has no key.
void writeDatabaseDefaultsWhenEmpty(IniFile& ini);

}  // namespace corvane
