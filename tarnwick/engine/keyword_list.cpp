/*
 * Keeps a keyword list as a sorted vector of upper-case words and supplies the fixed words to fill
 * one with. Add holds the order that Contains needs for its binary search, and both pass the word
 * through UpperCase, which is what makes the comparison ignore case. FormatIdentifier asks such a
 * list whether a name has to be quoted.
 */
#include "tarnwick/engine/keyword_list.h"

#include "tarnwick/engine/text_routines.h"

#include <algorithm>

namespace tarnwick {

// Finds the first entry not less than the word and inserts there unless it is the same word, so
// the vector stays sorted and free of duplicates. Adding "select" and then "SELECT" leaves one
// entry. Appending at the end instead would make Contains miss words.
void KeywordList::Add(std::string_view word) {
    std::string w = UpperCase(word);
    auto it = std::lower_bound(words_.begin(), words_.end(), w);
    if (it == words_.end() || *it != w) words_.insert(it, std::move(w));
}

// The input may come in any order and hold duplicates, since Add places each word by itself. Words
// already in the list are kept.
void KeywordList::AddAll(const std::vector<std::string>& words) {
    for (const auto& w : words) Add(w);
}

// The search is valid only while the vector is in the byte order of std::string, the same order
// Add uses.
bool KeywordList::Contains(std::string_view word) const {
    return std::binary_search(words_.begin(), words_.end(), UpperCase(word));
}

// Not in byte order: CHAR_LENGTH stands before CHARACTER here, though "_" sorts behind "A". A
// binary search on this vector could therefore miss words; load it into a KeywordList first. The
// vector is built on the first call and the reference stays valid until the program ends.
const std::vector<std::string>& ScriptReservedWords() {
    static const std::vector<std::string> words = {
        "ACTION", "ACTIVE", "ADD", "ADMIN", "AFTER", "ALL", "ALTER", "AND", "ANY", "AS", "ASC",
        "ASCENDING", "AT", "AUTO", "AUTODDL", "AVG", "BASE_NAME", "BASED", "BASENAME", "BEFORE",
        "BEGIN", "BETWEEN", "BLOB", "BLOBEDIT", "BUFFER", "BY", "CACHE", "CASCADE", "CAST", "CHAR",
        "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH", "CHECK", "CHECK_POINT_LEN",
        "CHECK_POINT_LENGTH", "CLOSE", "COLLATE", "COLLATION", "COLUMN", "COMMIT", "COMMITTED",
        "COMPILETIME", "COMPUTED", "CONDITIONAL", "CONNECT", "CONSTRAINT", "CONTAINING",
        "CONTINUE", "COUNT", "CREATE", "CSTRING", "CURRENT", "CURRENT_DATE", "CURRENT_ROLE",
        "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DATE", "DAY",
        "DB_KEY", "DEBUG", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DESC", "DESCENDING",
        "DESCRIBE", "DESCRIPTOR", "DISCONNECT", "DISPLAY", "DISTINCT", "DO", "DOMAIN", "DOUBLE",
        "DROP", "ECHO", "EDIT", "ELSE", "END", "ENTRY_POINT", "ESCAPE", "EVENT", "EXCEPTION",
        "EXECUTE", "EXISTS", "EXIT", "EXTERN", "EXTERNAL", "EXTRACT", "FETCH", "FILE", "FILTER",
        "FIRST", "FLOAT", "FOR", "FOREIGN", "FOUND", "FREE_IT", "FROM", "FULL", "FUNCTION",
        "GDSCODE", "GEN_ID", "GENERATOR", "GLOBAL", "GOTO", "GRANT", "GROUP",
        "GROUP_COMMIT_ WAIT_TIME", "GROUP_COMMIT_WAIT", "HAVING", "HELP", "HOUR", "IF",
        "IMMEDIATE", "IN", "INACTIVE", "INDEX", "INDICATOR", "INIT", "INNER", "INPUT",
        "INPUT_TYPE", "INSERT", "INT", "INTEGER", "INTO", "IS", "ISOLATION", "ISQL", "JOIN", "KEY",
        "LC_MESSAGES", "LC_TYPE", "LEFT", "LENGTH", "LEV", "LEVEL", "LIKE", "LOG_BUF_SIZE",
        "LOG_BUFFER_SIZE", "LOGFILE", "LONG", "MANUAL", "MAX", "MAX_SEGMENT", "MAXIMUM",
        "MAXIMUM_SEGMENT", "MERGE", "MESSAGE", "MIN", "MINIMUM", "MINUTE", "MODULE_NAME", "MONTH",
        "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NEW", "NO", "NOAUTO", "NOT", "NULL",
        "NUM_LOG_BUFFERS", "NUM_LOG_BUFS", "NUMERIC", "OCTET_LENGTH", "OF", "OLD", "ON", "ONLY",
        "OPEN", "OPTION", "OR", "ORDER", "OUTER", "OUTPUT", "OUTPUT_TYPE", "OVERFLOW", "PAGE",
        "PAGE_SIZE", "PAGELENGTH", "PAGES", "PARAMETER", "PASSWORD", "PLAN", "POSITION",
        "POST_EVENT", "PRECISION", "PREPARE", "PRIMARY", "PRIVILEGES", "PROCEDURE", "PROTECTED",
        "PUBLIC", "QUIT", "RAW_PARTITIONS", "RDB$DB_KEY", "READ", "REAL", "RECORD_VERSION",
        "REFERENCES", "RELEASE", "RESERV", "RESERVING", "RESTRICT", "RETAIN", "RETURN",
        "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLE", "ROLLBACK", "RUNTIME", "SCHEMA",
        "SECOND", "SEGMENT", "SELECT", "SET", "SHADOW", "SHARED", "SHELL", "SHOW", "SINGULAR",
        "SIZE", "SKIP", "SMALLINT", "SNAPSHOT", "SOME", "SORT", "SQLCODE", "SQLERROR",
        "SQLWARNING", "STABILITY", "STARTING", "STARTS", "STATEMENT", "STATIC", "STATISTICS",
        "SUB_TYPE", "SUBSTRING", "SUM", "SUSPEND", "TABLE", "TERM", "TERMINATOR", "THEN", "TIME",
        "TIMESTAMP", "TO", "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIGGER", "TYPE",
        "UNCOMMITTED", "UNION", "UNIQUE", "UPDATE", "UPPER", "USER", "USING", "VALUE", "VALUES",
        "VARCHAR", "VARIABLE", "VARYING", "VERSION", "VIEW", "WAIT", "WEEKDAY", "WHEN",
        "WHENEVER", "WHERE", "WHILE", "WITH", "WORK", "WRITE", "YEAR", "YEARDAY"};
    return words;
}

}  // namespace tarnwick
