// The readers of stored sources over arbitrary text (a catalog holds what any client wrote): each
// gives a part of the text back or an answer, nothing else may happen. The first line is the
// name CallsName and MentionsName look for ("P.F" for a packaged routine).
#include "tarnwick/CASE/db_objects.h"
#include "tarnwick/CASE/stored_source.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tarnwick::model;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t line = bytes.find('\n');
    const std::string name = line == std::string::npos ? std::string() : bytes.substr(0, line);
    const std::string text = line == std::string::npos ? bytes : bytes.substr(line + 1);
    if (PastComments(text, 0) > text.size()) std::abort();
    for (const char* word : {"CHECK", "DEFAULT"}) {
        const std::string part = Unparen(After(text, word));
        if (part.size() > text.size() || text.find(part) == std::string::npos) std::abort();
    }
    const std::string ended = EndLineComment(text);
    if (ended.compare(0, text.size(), text) != 0) std::abort();
    const std::size_t dot = name.find('.');  // a package before the first dot
    (void)CallsName(text, dot == std::string::npos ? std::string() : name.substr(0, dot),
                    dot == std::string::npos ? name : name.substr(dot + 1));
    (void)MentionsName(text, name);
    return 0;
}
