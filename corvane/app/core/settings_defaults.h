#pragma once
// The values the settings file gets on the program's first run, and the
// Database section's two keys that every start restores when the section is empty.
namespace corvane {

class IniFile;

// Section of the main window's placement: the owner's empty name, ": " and the class name.
inline constexpr const char* kMainWindowPlacementSection = ": THxMainView";

// The main window's placement keys with their designed values (ShowCmd 3: maximised).
struct PlacementDefault {
    const char* key;
    int value;
};
inline constexpr PlacementDefault kMainWindowPlacementDefaults[] = {
    {"Flags", 2},           {"ShowCmd", 3},         {"Pixels", 96},           {"MinPositionX", -1},
    {"MinPositionY", -1},   {"MaxPositionX", -1},   {"MaxPositionY", -1},     {"NormalPositionL", 74},
    {"NormalPositionT", 206}, {"NormalPositionR", 832}, {"NormalPositionB", 737},
};
// The designed value of a placement key, 0 for an unknown one.
int placementDefault(const char* key);

void writeFirstRunDefaults(IniFile& ini);

// Writes Database/AutoOptimizationDDB and Database/NumberUpdates when the section has no key.
void writeDatabaseDefaultsWhenEmpty(IniFile& ini);

}  // namespace corvane
