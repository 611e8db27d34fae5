#pragma once
// File names are UTF-8 whatever locale the program was started under. The embedded Firebird
// converts a database's path from UTF-8 to the character set of the process's LC_CTYPE; under
// a locale that is not UTF-8 (LANG unset, LC_ALL=C, a locale not generated on the machine) a
// path with Cyrillic letters cannot be converted and the database does not open.
namespace fbapi {

// For a program's start, after whatever sets its locale from the environment (Qt's application
// object does) and before a database is opened: when LC_CTYPE is not UTF-8, takes C.UTF-8 for
// LC_CTYPE alone. Numbers, dates and collation keep the categories they had. Programs only: a
// library never changes its host's locale.
void useUtf8FileNames();

// True when the process's LC_CTYPE uses UTF-8.
bool ctypeIsUtf8();

}  // namespace fbapi
