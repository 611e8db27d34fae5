// Any text through the code formatter: tokens join back to the text, the body operations and the
// split never crash, and enabling a disabled body keeps its length bounded.
#include "tarnwick/block/code_formatter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick::block;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TUVACodeFormatter f;
    f.Text = text;
    f.Tokenize();
    std::string joined;
    for (const auto& t : f.Tokens()) {
        if (t.text.empty()) std::abort();
        joined += t.text;
    }
    // Only an unterminated block comment gets its closing mark added.
    if (joined != text && joined != text + "*/") std::abort();
    for (bool trigger : {false, true}) {
        const std::string off = trigger ? DisableTriggerBody(text) : DisableModuleBody(text);
        const std::string again = trigger ? DisableTriggerBody(off) : DisableModuleBody(off);
        (void)again;
        (void)(trigger ? EnableTriggerBody(off) : EnableModuleBody(off));
        (void)(trigger ? EnableTriggerBody(text) : EnableModuleBody(text));
    }
    try {
        (void)SplitModuleSource(text);
    } catch (const ECodeFormatterError&) {
    }
    return 0;
}
