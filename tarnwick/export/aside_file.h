#pragma once
// Files written aside and put in place when complete. A temporary is named after its target, the
// writing process and a random part ("items.dbf.tmp-4242-Ab12Cd"), so a later writer can tell the
// leftovers of a writer that died (killed, power lost) from a live one's and remove them.
#include <string>

namespace tarnwick::exporting {

// The temporary's name for target with mkstemp's or mkdtemp's XXXXXX still in it.
std::string AsideNamePattern(const std::string& target);

// Creates the temporary beside target (mode 0600) and returns its open descriptor; name receives
// its path. The target's name is cut where needed so the temporary's name stays a valid one.
int CreateAsideFile(const std::string& target, std::string& name);

// Removes the temporaries in folder ("" = the current one) whose writer no longer runs (files, and
// folders a writer staged its files in).
void RemoveDeadAsideFiles(const std::string& folder);

// Gives a closed temporary the permissions of an ordinary file of its user and renames it over
// target.
void PutAsideFileInPlace(const std::string& temp, const std::string& target);

}  // namespace tarnwick::exporting
