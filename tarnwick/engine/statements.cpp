/*
 * Stores the statements of a script and words the progress messages about them. Add copies the
 * position, kind and name it is given into a new heap object and takes one flag from the script.
 * The message is built in two steps: GetStatementActionText picks a phrase by kind, and
 * GetStatementProgressText adds the object name and, for connecting and creating a database, the
 * client library. An empty phrase means there is nothing to announce.
 */
#include "tarnwick/engine/statements.h"

#include "tarnwick/engine/script_executor.h"

namespace tarnwick {

// Each statement is its own allocation, so a reference to one stays valid while the list grows; it
// ends when that statement is deleted or the list is cleared. The details, skip and text fields
// keep their defaults for the caller to fill.
int TScriptStatements::Add(std::uint8_t kind, std::int32_t start, TpFIBScript* script,
                           std::int32_t line, std::string objectName, std::int32_t end) {
    auto s = std::make_unique<TScriptStatement>();
    s->kind = kind;
    s->start = start;
    s->end = end;
    s->line = line;
    s->objectName = std::move(objectName);
    s->script = script;
    // A snapshot of the script's current state, so Add has to run before the script moves on to
    // the next statement. Without a script the flag is false.
    s->createOrAlter = script ? script->CreateOrAlter() : false;
    items_.push_back(std::move(s));
    return Count() - 1;
}

void TScriptStatements::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    // Frees the statement and moves later ones down: after Delete(1), the former index 2 is 1.
    items_.erase(items_.begin() + index);
}

std::string GetStatementActionText(const TScriptStatement& s) {
    switch (s.kind) {
        case 0: return "Connecting to:";
        case 1: return "Creating database";
        case 6: return "Creating domain";
        case 7: return "Altering domain";
        case 8: return "Dropping domain";
        case 9: return "Creating table";
        case 10: return "Altering table";
        case 11: return "Dropping table";
        case 13: return "Creating view";
        case 14: return "Altering view";
        case 15: return "Dropping view";
        case 17: return "Creating procedure";
        case 18: return "Altering procedure";
        case 19: return "Dropping procedure";
        case 21: return "Creating trigger";
        case 22: return "Altering trigger";
        case 23: return "Dropping trigger";
        case 25: return "Creating exception";
        case 26: return "Altering exception";
        case 27: return "Dropping exception";
        case 28: return "Creating generator";
        case 29: return "Setting generator";
        case 30: return "Dropping generator";
        case 32: return "Creating index";
        case 33: return "Altering index";
        case 34: return "Dropping index";
        case 35: return "Creating role";
        case 36: return "Dropping role";
        case 37: return "Creating user";
        case 38: return "Altering user";
        case 39: return "Dropping user";
        case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 49: case 50:
            return "Setting description for";
        case 51: return "Declaring UDF";
        case 52: return "Dropping UDF";
        case 53: return "Commiting work...";
        case 54: return "Rolling back...";
        case 55: return "Creating shadow";
        case 56: return "Setting documentation";
        case 57: case 86: return "Inserting into";
        case 58: return "Updating";
        case 59: return "Deleting from";
        case 75: return "Granting privileges";
        case 76: return "Revoking privileges";
        case 77: return "Executing procedure";
        case 79: return "Executing UVABlock";
        case 80: return "Executing SELECT";
        case 85: return "Importing data from external file";
        case 89: return "Testing conditional directive";
        default:
            // Covers the description kinds as a range, including those without a named constant:
            // 97 gives the same text as 92 and 103.
            if (s.kind >= 92 && s.kind <= 103) return "Setting description for";
            return {};
    }
}

std::string GetStatementProgressText(const TScriptStatement& s) {
    std::string text = GetStatementActionText(s);
    if (text.empty()) return text;
    // The commit and rollback phrases already end in dots and concern no object. Other kinds get
    // both here: kind 9 with the name T1 becomes "Creating table T1...".
    if (s.kind != 53 && s.kind != 54) {
        if (!s.objectName.empty()) text += " " + s.objectName;
        text += "...";
    }
    // Follows the dots already added. Kind 0 with name a.fdb, library x.so and details U gives
    // "Connecting to: a.fdb... using x.so, U..."; kind 1 leaves out the details.
    if (s.kind == 0 || s.kind == 1) {
        text += " using ";
        text += s.script ? s.script->ClientLibName : std::string();
        if (s.kind == 0) text += ", " + s.details;
        text += "...";
    }
    return text;
}

}  // namespace tarnwick
