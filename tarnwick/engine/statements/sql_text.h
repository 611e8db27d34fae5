#pragma once
// The text an SQL statement of a script goes to the server in. A script runs as it is written, as
// isql-fb sends it; one whose text is UTF-8 by design (a block's, uvac_ExecSQLScript) over a
// connection without a set marks its literals that hold more than ASCII as _UTF8, as a block's
// own SQL does, so the server takes them into each column's own set.
#include "tarnwick/engine/statement_handlers.h"

#include <string>

namespace tarnwick {

class Utf8ScriptText : public ScriptExtension {
public:
    bool on = false;
};

std::string SqlToServer(TpFIBScript& script, const std::string& text);   // sql.cpp

}  // namespace tarnwick
