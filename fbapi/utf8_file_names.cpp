#include "fbapi/utf8_file_names.h"

#include <langinfo.h>
#include <locale.h>

#include <string>

namespace fbapi {

bool ctypeIsUtf8() {
    const std::string codeset = ::nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8";
}

void useUtf8FileNames() {
    if (ctypeIsUtf8()) return;
    // C.UTF-8 is built into glibc; the others stand in for a system without it.
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (::setlocale(LC_CTYPE, name) && ctypeIsUtf8()) return;
}

}  // namespace fbapi
