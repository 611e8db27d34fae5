#include "tarnwick/block/functions/user_interface.h"

#include "tarnwick/block/functions/lent_main_thread.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/ui/tarnwick_ui.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace tarnwick::block::ui {

namespace {

constexpr const char* kButtons[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll",
                                    "YesToAll", "Help"};

bool Wanted() {
    const char* setting = std::getenv("TARNWICK_UI");
    if (setting && std::string(setting) == "0") return false;
    if (setting && std::string(setting) == "1") return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

}  // namespace

// The plugin beside this library, loaded once for the process and kept (its Qt threads may run).
const TarnwickUi* Plugin() {
    static const TarnwickUi* const plugin = []() -> const TarnwickUi* {
        if (!Wanted()) return nullptr;
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&EscapeAnswer), &info) || !info.dli_fname) return nullptr;
        const std::string path = (std::filesystem::path(info.dli_fname).parent_path() / "libtarnwick-ui.so").string();
        void* handle = nullptr;
        if (!OpenOnLentMainThread(path, handle)) handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) return nullptr;
        auto open = reinterpret_cast<const TarnwickUi* (*)()>(dlsym(handle, "tarnwick_ui_open"));
        const TarnwickUi* ui = open ? open() : nullptr;
        return ui && ui->version >= TARNWICK_UI_VERSION ? ui : nullptr;
    }();
    return plugin;
}

int EscapeAnswer(int buttons) {
    if (buttons & 8) return mrCancel;
    if (buttons & 2) return mrNo;
    if (buttons & 4) return mrOk;
    return mrCancel;
}

std::string ButtonNames(int buttons) {
    std::string names;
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
        default: return std::to_string(modalResult);
    }
}

void ReportUnshown(TUVABlock* block, const std::string& caption, const std::string& text, const std::string& buttons,
                   const std::string& answer) {
    if (block) block->ReportProgress(caption + ": " + text + " [" + buttons + "] -> " + answer);
}

int Message(TUVABlock* block, const std::string& caption, const std::string& text, int type, int buttons) {
    if (const TarnwickUi* ui = Plugin()) return ui->message(caption.c_str(), text.c_str(), type, buttons);
    const int answer = EscapeAnswer(buttons);
    ReportUnshown(block, caption, text, ButtonNames(buttons), AnswerName(answer));
    return answer;
}

std::optional<std::string> Input(TUVABlock* block, const std::string& caption, const std::string& prompt,
                                 const std::string& initial) {
    if (const TarnwickUi* ui = Plugin()) {
        char* edited = nullptr;
        if (!ui->input(caption.c_str(), prompt.c_str(), initial.c_str(), &edited)) return std::nullopt;
        std::unique_ptr<char, void (*)(char*)> owned(edited, ui->free_text);
        return std::string(edited ? edited : "");
    }
    ReportUnshown(block, caption, prompt, "OK/Cancel", "Cancel");
    return std::nullopt;
}

}  // namespace tarnwick::block::ui
