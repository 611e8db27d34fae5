#pragma once
// Start with the desktop session: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/corvane.desktop (~/.config when the variable is
// unset), whose Name is the value's name and whose Exec is the program's path
// as given (the program passes it in double quotes).
#include <string>

namespace corvane {

class LogFile;

class AutoStart {
public:
    explicit AutoStart(LogFile* log, std::string entryFile = defaultEntryFile());

    static std::string defaultEntryFile();
    const std::string& entryFile() const { return entryFile_; }

    // on: writes the entry unless it already holds exactly this name and path; off: removes it.
    void set(bool on, const std::string& name, const std::string& path);
    // Both texts non-empty and the entry holds exactly them (case-sensitive).
    bool isSet(const std::string& name, const std::string& path) const;

private:
    LogFile* log_;
    std::string entryFile_;
};

}  // namespace corvane
