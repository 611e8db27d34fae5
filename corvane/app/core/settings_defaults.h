#pragma once
// The values the settings file gets on the program's first run, and the
// Database section's two keys that every start restores when the section is empty.
#include <cstdint>
#include <string_view>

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

// The value the first run writes for the key (booleans as 1 and 0), else otherwise: what a
// key missing from the file reads as.
std::int64_t firstRunDefault(std::string_view section, std::string_view key, std::int64_t otherwise = 0);

// Writes Database/AutoOptimizationDDB and Database/NumberUpdates when the section has no key.
void writeDatabaseDefaultsWhenEmpty(IniFile& ini);

}  // namespace corvane
