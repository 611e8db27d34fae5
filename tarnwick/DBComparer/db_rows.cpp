/*
 * Looks columns up by alias and treats an alias missing from the result like NULL, which lets a
 * caller read a column its query left out. The index is tested before isNull, so a negative one is
 * never passed on.
 */
#include "tarnwick/DBComparer/db_rows.h"

#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc::rows {

std::string Text(const fbapi::Statement& st, const char* col) {
    const int i = st.columnIndex(col);
    return i < 0 || st.isNull(i) ? std::string() : Trim(st.getText(i));
}
// Bodies keep their inner layout: only the ends are trimmed, line ends made LF.
std::string Body(const fbapi::Statement& st, const char* col) {
    const int i = st.columnIndex(col);
    if (i < 0 || st.isNull(i)) return {};
    std::string s = st.getText(i), r;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] == '\r') {
            // The CR of a CRLF pair is dropped and its LF copied next; a lone CR becomes LF.
            if (k + 1 < s.size() && s[k + 1] == '\n') continue;
            r += '\n';
        } else {
            r += s[k];
        }
    }
    return Trim(r);
}
std::int64_t Int(const fbapi::Statement& st, const char* col, std::int64_t otherwise) {
    const int i = st.columnIndex(col);
    return i < 0 || st.isNull(i) ? otherwise : st.getInt64(i);
}
bool IsNull(const fbapi::Statement& st, const char* col) {
    const int i = st.columnIndex(col);
    return i < 0 || st.isNull(i);
}


}  // namespace tarnwick::dbc::rows
