#pragma once
// Fills a structure from DDL script files: each mask expands through
// glob(3) and its files are read in sorted order, one parser over all of
// them; the links and bodies follow the last file. Any error, in a
// statement or a body, makes the result false: a structure read in part is
// never compared. A name that finds no file is "File not found: " (all of
// them: "ScriptFileName(s) is empty. ("), a file that cannot be read
// "Script not load: ".
#include <functional>
#include <string>
#include <vector>

#include "tarnwick/DBComparer/objs.h"

namespace tarnwick::dbc {

class TIBScriptExtract {
public:
    std::vector<std::string> ScriptFiles;  // names or masks
    TDBStructure* DBStructure = nullptr;
    // The character set the scripts are written in; "" takes the one a script names (its SET
    // NAMES, else the DEFAULT CHARACTER SET of isql-fb's commented CREATE DATABASE). Text not
    // valid in it is refused.
    std::string CharacterSet;
    // The server whose language the scripts are read in.
    TIBSQLServerVersionType ServerVersion = st_Firebird_30;
    TMsgManager Messages;
    std::function<void(const std::string&)> OnLogNextLine;
    std::function<void(const std::string&)> OnErrorMessage;
    std::function<void(int, int)> OnProgressUpdate;  // the parser's line reached, of the script's lines

    bool ExtractDatabase();
    // The same from texts already in memory (name, text).
    bool ExtractTexts(const std::vector<std::pair<std::string, std::string>>& scripts);
};

// A script side that states no database takes the other side's character set as its database's
// (SET NAMES says only how its bytes read); a column's set that is that one then reads as none.
void SettleScriptCharsets(TObjs& master, TObjs& target);

// The existing files a name or mask names, sorted.
std::vector<std::string> ExpandMask(const std::string& mask);

}  // namespace tarnwick::dbc
