/*
 * Turns a Firebird character set name into the one iconv opens, trying name patterns first and
 * then a fixed table, and passing any other name through in capitals.
 */
#include "tarnwick/engine/charset_names.h"

#include "tarnwick/engine/text_routines.h"

namespace tarnwick {

std::string IconvCharsetName(std::string_view firebirdCharset) {
    const std::string n = UpperCase(Trim(std::string(firebirdCharset)));
    if (n == "UTF8" || n == "UNICODE_FSS" || n == "UTF-8") return "UTF-8";
    // Exactly four characters must follow WIN: WIN1251 has seven in all and gives CP1251, while
    // WIN_1251 has eight and comes back unchanged.
    if (n.rfind("WIN", 0) == 0 && n.size() == 7) return "CP" + n.substr(3);  // WIN1251
    if (n.rfind("DOS", 0) == 0) return "CP" + n.substr(3);                    // DOS866
    if (n.rfind("ISO8859_", 0) == 0) return "ISO-8859-" + n.substr(8);
    static const struct {
        const char* firebird;
        const char* iconv;
    } names[] = {{"KOI8R", "KOI8-R"},         {"KOI8U", "KOI8-U"},   {"TIS620", "TIS-620"},
                 {"SJIS_0208", "SHIFT_JIS"}, {"EUCJ_0208", "EUC-JP"}, {"KSC_5601", "CP949"},
                 {"BIG_5", "BIG5"},          {"GB_2312", "GB2312"},   {"GBK", "GBK"},
                 {"CP943C", "CP932"},        {"GB18030", "GB18030"}, {"CYRL", "CP866"}};
    for (const auto& name : names)
        if (n == name.firebird) return name.iconv;
    return n;
}

}  // namespace tarnwick
