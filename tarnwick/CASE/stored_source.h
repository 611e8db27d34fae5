#pragma once
// The parts of the sources the server stores for a check, a default, a computed column or a
// module, read by Firebird's own lexis (comments, '...' and q'...' literals, quoted names).
#include <cstddef>
#include <string>

namespace tarnwick::model {

// Past the blanks and comments from `at`. Firebird keeps a comment between two clauses in the
// stored source of both (DEFAULT 0 /* c */ CHECK ... gives "DEFAULT 0 /* c */" and "/* c */ CHECK ...").
std::size_t PastComments(const std::string& s, std::size_t at);
// "DEFAULT x" -> "x"; "CHECK (x)" -> "(x)": comments before and after the word are skipped, what
// follows is kept as stored (a comment after a default stays: the script writes it back there).
std::string After(const std::string& src, const char* word);
// "(x)" -> "x", comments after the closing parenthesis dropped. The blanks inside the parentheses
// stay: the script writes the expression back as it was declared. Anything else comes back trimmed.
std::string Unparen(const std::string& s);
// Whether the text calls the routine of catalog name `name` (bare in any case, or quoted as it is),
// of `package` unless that is empty ("PACKAGE.ROUTINE" as written; either name may hold dots of its
// own); literals and comments say nothing.
bool CallsName(const std::string& text, const std::string& package, const std::string& name);
// Whether the text names `name` anywhere but in literals and comments.
bool MentionsName(const std::string& text, const std::string& name);

}  // namespace tarnwick::model
