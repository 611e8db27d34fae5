#pragma once
// Texts of one SQL dialect as another reads them: in dialect 1 "..." is a string, in dialect 3 a
// name. A master's bodies, checks and computed expressions are turned into the target's dialect
// before they are compared, so that what is written is what the target then stores.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::dbc {

class TObjs;

// The text as a side of dialect `to` reads what one of dialect `from` means: from 1 to 3 each "..."
// becomes the '...' literal it is; from 3 to 1 each "NAME" becomes the bare name, none when a
// quoted name has no bare form (letters in lower case, a blank, a word dialect 1 reserves).
// Comments and '...' literals stay as they are; other pairs give the text unchanged.
std::optional<std::string> TextForDialect(std::string_view text, int from, int to);

// Turns the master's bodies, view queries, checks, computed columns and expression indices into
// the target's dialect when the two differ. Returns the captions of the objects that keep a text
// the target's dialect cannot read (left unchanged).
std::vector<std::string> MasterTextsForTargetDialect(TObjs& master, int targetDialect);

}  // namespace tarnwick::dbc
