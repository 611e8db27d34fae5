/*
 * Turns start with the session on and off by writing or deleting one desktop entry file. set()
 * asks isSet() first and touches the file only when name or path differ. Failures inside set() end
 * in the log, if there is one, and not at the caller, who can ask isSet() for the result.
 */
#include "corvane/app/core/autostart.h"

#include "corvane/app/core/ini_file.h"
#include "corvane/app/core/log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace corvane {

namespace {

constexpr const char* kSection = "Desktop Entry";

// Creates each parent folder in turn but not the last component: "/a/b/c.desktop" makes "/a", then
// "/a/b". Starting at 1 skips the leading slash, and a folder that exists is no error.
void makeFolders(const std::string& file) {
    for (std::size_t pos = 1; (pos = file.find('/', pos)) != std::string::npos; ++pos) {
        const std::string dir = file.substr(0, pos);
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + dir + ": " + std::strerror(errno));
    }
}

}  // namespace

AutoStart::AutoStart(LogFile* log, std::string entryFile) : log_(log), entryFile_(std::move(entryFile)) {}

std::string AutoStart::defaultEntryFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative or empty XDG_CONFIG_HOME is ignored in favour of ~/.config.
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/autostart/corvane.desktop";
}

void AutoStart::set(bool on, const std::string& name, const std::string& path) {
    try {
        if (!on) {
            // An entry that is already gone counts as switched off.
            if (::unlink(entryFile_.c_str()) != 0 && errno != ENOENT)
                throw std::runtime_error(entryFile_ + ": " + std::strerror(errno));
            return;
        }
        if (isSet(name, path)) return;
        makeFolders(entryFile_);
        IniFile entry(entryFile_);
        // The && chain stops at the first failed write, so keys written before it may remain in
        // the file.
        if (!(entry.write(kSection, "Type", "Application") && entry.write(kSection, "Name", name) &&
              entry.write(kSection, "Exec", path) && entry.write(kSection, "X-GNOME-Autostart-enabled", "true")))
            throw std::runtime_error("cannot write " + entryFile_);
    } catch (const std::exception& e) {
        if (log_) log_->write(std::string("Ошибка при обращении к реестру ") + e.what(), LogError);
    } catch (...) {
        if (log_) log_->write("Неизвестная ошибка при обращении к реестру", LogError);
    }
}

bool AutoStart::isSet(const std::string& name, const std::string& path) const {
    // An empty name or path never counts as set, so set() with one goes on to write.
    if (name.empty() || path.empty()) return false;
    IniFile entry(entryFile_);
    if (!entry.exists()) return false;
    const auto exec = entry.read(kSection, "Exec");
    return entry.readString(kSection, "Name") == name && exec && *exec == path;
}

}  // namespace corvane
