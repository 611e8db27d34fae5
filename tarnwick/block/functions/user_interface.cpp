/*
 * Shows message and input dialogs through a plugin loaded at run time, and answers for the user
 * when there is none. A dialog call first checks its texts, then looks for an aborted run, and
 * only then asks for the plugin. The first such request decides for the whole process whether a
 * plugin is used. Without one, the call reports the dialog through the block and returns the
 * dismissed answer. An abort listener, registered once the plugin is loaded, passes the start and
 * end of an abort on to its windows.
 */
#include "tarnwick/block/functions/user_interface.h"

#include "tarnwick/block/functions/lent_main_thread.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/text_routines.h"
#include "tarnwick/engine/run_abort.h"
#include "tarnwick/ui/tarnwick_ui.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace tarnwick::block::ui {

namespace {

// The position is the bit number in a buttons mask, so the order must not change: "Yes" is 1, "No"
// 2, "OK" 4, "Cancel" 8.
constexpr const char* kButtons[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll",
                                    "YesToAll", "Help"};

// A setting other than "0" or "1" leaves the choice to the display variables, where an empty
// variable counts as unset.
bool Wanted() {
    const char* setting = std::getenv("TARNWICK_UI");
    if (setting && std::string(setting) == "0") return false;
    if (setting && std::string(setting) == "1") return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

// The plugin once loaded, for the abort listener (any thread).
std::atomic<const TarnwickUi*> loaded{nullptr};

// An aborted run leaves no window open, nor opens one, until the next run.
void OnRunAbort(bool aborted) {
    if (const TarnwickUi* ui = loaded.load()) ui->abort_windows(aborted ? 1 : 0);
}

}  // namespace

// The plugin beside this library, loaded once for the process and kept (its Qt threads may run).
const TarnwickUi* Plugin() {
    // A nullptr result is kept as well: a failed load is not tried again, and later changes to the
    // environment have no effect.
    static const TarnwickUi* const plugin = []() -> const TarnwickUi* {
        if (!Wanted()) return nullptr;
        Dl_info info{};
        // The address of a function of this library lets dladdr name the file it was loaded from;
        // EscapeAnswer serves only as that address.
        if (!dladdr(reinterpret_cast<void*>(&EscapeAnswer), &info) || !info.dli_fname) return nullptr;
        const std::string path = (std::filesystem::path(info.dli_fname).parent_path() / "libtarnwick-ui.so").string();
        void* handle = nullptr;
        // RTLD_NOW makes unresolved functions fail here instead of in a later call, and
        // RTLD_NODELETE keeps the code mapped.
        if (!OpenOnLentMainThread(path, handle)) handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) return nullptr;
        auto open = reinterpret_cast<const TarnwickUi* (*)()>(dlsym(handle, "tarnwick_ui_open"));
        const TarnwickUi* ui = open ? open() : nullptr;
        if (!ui || ui->version < TARNWICK_UI_VERSION) return nullptr;
        // The order matters: the pointer is set before the listener can run and need it. The check
        // after registration catches an abort requested before the listener was there.
        loaded = ui;
        AddAbortListener(OnRunAbort);
        if (RunAbortRequested()) ui->abort_windows(1);
        return ui;
    }();
    return plugin;
}

void CheckWindowText(std::string_view text, std::string_view what) {
    if (IsUtf8(text)) return;
    std::size_t pos = 0, character = 1;
    for (std::size_t before = 0; pos < text.size(); before = pos, ++character)
        if (utf8::decode(text, pos) == 0xFFFD && pos - before == 1) {
            pos = before;
            break;
        }
    char byte[8];
    // Without the unsigned cast a byte such as 0xE4 could be widened as a negative number and
    // print as 0xFFFFFFE4, cut to the buffer.
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[pos]));
    throw BlockError(BlockError::Kind::Argument,
                     "The window's " + std::string(what) + " is no UTF-8 text: byte " + byte + " at character " +
                         std::to_string(character) + " (a script without a character set is read as UTF-8)");
}

// Takes a mask but returns a modal result, which is numbered differently: Yes/No is mask 3 and
// gives 7, mrNo.
int EscapeAnswer(int buttons) {
    if (buttons & 8) return mrCancel;
    if (buttons & 2) return mrNo;
    if (buttons & 4) return mrOk;
    return mrCancel;
}

std::string ButtonNames(int buttons) {
    std::string names;
    // Walks the bits upwards, so mask 12 gives "OK/Cancel"; bits beyond the table are ignored.
    for (int i = 0; i < 11; ++i)
        if (buttons & (1 << i)) names += (names.empty() ? "" : "/") + std::string(kButtons[i]);
    return names;
}

std::string AnswerName(int modalResult) {
    switch (modalResult) {
        case 1: return "OK";
        case 2: return "Cancel";
        case 3: return "Abort";
        case 4: return "Retry";
        case 5: return "Ignore";
        case 6: return "Yes";
        case 7: return "No";
        case 8: return "All";
        case 9: return "NoToAll";
        case 10: return "YesToAll";
        // An unknown result is shown as its number.
        default: return std::to_string(modalResult);
    }
}

void ReportUnshown(TUVABlock* block, const std::string& caption, const std::string& text, const std::string& buttons,
                   const std::string& answer) {
    // Without a block there is nobody to report to, and the call does nothing.
    if (block) block->ReportProgress(caption + ": " + text + " [" + buttons + "] -> " + answer);
}

int Message(TUVABlock* block, const std::string& caption, const std::string& text, int type, int buttons) {
    // The texts are checked before anything else, so a bad one raises the same error with or
    // without a display.
    CheckWindowText(caption, "caption");
    CheckWindowText(text, "text");
    // An aborted run is answered before Plugin() is called, so it neither loads the plugin nor
    // reports the dialog.
    if (RunAbortRequested()) return EscapeAnswer(buttons);
    if (const TarnwickUi* ui = Plugin()) return ui->message(caption.c_str(), text.c_str(), type, buttons);
    const int answer = EscapeAnswer(buttons);
    ReportUnshown(block, caption, text, ButtonNames(buttons), AnswerName(answer));
    return answer;
}

// An empty optional means dismissed or aborted; a confirmed empty input is an empty string, and
// callers must tell the two apart.
std::optional<std::string> Input(TUVABlock* block, const std::string& caption, const std::string& prompt,
                                 const std::string& initial) {
    CheckWindowText(caption, "caption");
    CheckWindowText(prompt, "prompt");
    CheckWindowText(initial, "initial text");
    if (RunAbortRequested()) return std::nullopt;
    if (const TarnwickUi* ui = Plugin()) {
        char* edited = nullptr;
        if (!ui->input(caption.c_str(), prompt.c_str(), initial.c_str(), &edited)) return std::nullopt;
        // The plugin allocated the text, so its own free_text must release it, also when copying
        // it into the string throws. A null pointer is not passed to the deleter.
        std::unique_ptr<char, void (*)(char*)> owned(edited, ui->free_text);
        return std::string(edited ? edited : "");
    }
    ReportUnshown(block, caption, prompt, "OK/Cancel", "Cancel");
    return std::nullopt;
}

}  // namespace tarnwick::block::ui
