// libFuzzer target: any bytes as the service's answer headers and body (the session id, the
// success word, named values, the update time, the text in its declared or the service's code
// page, the version answer's XML in its declared encoding, else UTF-8 when valid, else that code page) and as an account sent in that code page. Limits: none beyond
// libFuzzer's -max_len.
#include "corvane/updater/answer_text.h"
#include "corvane/updater/code_page.h"
#include "corvane/updater/package_reader.h"
#include "corvane/updater/updater_error.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace corvane::updater;
    std::string id;
    (void)extractSessionId(text, id);
    (void)isSuccess(text);
    std::string value;
    (void)getAnswerValue(text, "coll_time", value);
    (void)longTimeText(text);
    const std::string decoded = decodeAnswer(text);
    std::string bytes, bad;
    if (convertFromUtf8(decoded, kServiceCodePage, bytes, &bad)) (void)formEncode(bytes);
    try {
        pugi::xml_document doc;
        (void)parseServiceXml(doc, text);
    } catch (const Error&) {
        // An encoding iconv does not know is refused.
    }
    return 0;
}
