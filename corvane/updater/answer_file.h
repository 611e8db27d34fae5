#pragma once
// Saving a service answer into the updates folder. The text goes into a file
// of a fresh name beside the target, every byte checked, and only a whole file
// takes the target's name: what is read back is always what was just received,
// never a file another user or an earlier run left under that name.
#include <string>
#include <string_view>

namespace corvane::updater {

// The answer's lines, each ending in CR LF (a final line break included).
// Raises updater::Error with the reason when the file cannot be written whole.
void saveAnswerLines(const std::string& path, std::string_view answer);

}  // namespace corvane::updater
