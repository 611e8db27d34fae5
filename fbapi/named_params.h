#pragma once
// Named parameters in SQL text: ":NAME" and "?NAME" become "?".
// Nothing is rewritten inside string literals ('...', Q'{...}'), comments
// (-- and /* */), quoted names ("..."), and PSQL bodies, where names with a
// colon are variables the server binds itself: the body (from AS) of
// EXECUTE BLOCK, and CREATE/ALTER/RECREATE PROCEDURE, TRIGGER, FUNCTION,
// PACKAGE texts as a whole. "::" is not a parameter. A plain "?" is an
// unnamed parameter.
#include <string>
#include <string_view>
#include <vector>

namespace fbapi {

struct RewrittenSql {
    std::string sql;                 // the text with each parameter as "?"
    std::vector<std::string> names;  // one per "?", in order; upper-cased unless quoted (:"Name"); "" for a plain "?"
};

RewrittenSql rewriteNamedParams(std::string_view sql);

}  // namespace fbapi
