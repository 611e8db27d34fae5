// libFuzzer target: any bytes as the service's answer headers and body (the session id, the
// success word, named values, the update time). Limits: none beyond libFuzzer's -max_len.
#include "corvane/updater/answer_text.h"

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
    return 0;
}
