#pragma once
// What the application module's start-up asks of the main window.
#include <string>

namespace corvane {

class StartupHost {
public:
    virtual ~StartupHost() = default;
    virtual void showSettingsDialog(bool firstRun) = 0;
    virtual void restoreFormPlacement() = 0;
    virtual void updateTrayHint(const std::string& text) = 0;  // empty: from the last update's date
    virtual void setFormStorageFile(const std::string& settingsFile) = 0;
    // Connects the database; false (after telling the user) when it cannot.
    virtual bool openDatabase() = 0;
};

}  // namespace corvane
