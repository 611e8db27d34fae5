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
class TDbObj;

// A name dialect 1 can write bare: a capital letter, then capitals, digits, "_" and "$", and no
// word Firebird 3 reserves. Any other name needs the double quotes dialect 1 does not have.
bool BareInDialect1(const std::string& name);

// The text as a side of dialect `to` reads what one of dialect `from` means: from 1 to 3 each "..."
// becomes the '...' literal it is; from 3 to 1 each "NAME" becomes the bare name, none when a
// quoted name has no bare form (letters in lower case, a blank, a word dialect 1 reserves).
// Comments and '...' literals stay as they are; other pairs give the text unchanged.
std::optional<std::string> TextForDialect(std::string_view text, int from, int to);

// Turns the master's bodies, view queries, checks, computed columns and expression indices into
// the target's dialect when the two differ. Returns the objects that keep a text the target's
// dialect cannot read (left unchanged): a table's computed column, else the object itself.
std::vector<TDbObj*> MasterTextsForTargetDialect(TObjs& master, int targetDialect);

}  // namespace tarnwick::dbc
