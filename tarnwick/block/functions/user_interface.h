#pragma once
// Windows for blocks: message boxes and input dialogs come from the optional plugin
// libtarnwick-ui.so (tarnwick/ui/tarnwick_ui.h), loaded with dlopen beside this library when a
// desktop is there (DISPLAY or WAYLAND_DISPLAY) unless TARNWICK_UI=0; TARNWICK_UI=1 loads it
// without one (Qt's offscreen platform). Without the plugin nothing opens: every dialog answers as
// if dismissed, and its text goes to the host through the block's progress report in one form:
//     Confirmation: Delete? [Yes/No] -> No
#include "tarnwick/ui/tarnwick_ui.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::block {

class TUVABlock;

namespace ui {

// Modal results, as the block constants give them.
constexpr int mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;

// What Escape picks among the buttons: Cancel, else No, else OK, else mrCancel.
int EscapeAnswer(int buttons);
// "Yes/No": the buttons' names in the dialog's order.
std::string ButtonNames(int buttons);
// "Yes", "Cancel" ...: the name of a modal result.
std::string AnswerName(int modalResult);

// Raises an argument error naming the first byte of a text for a window that is no UTF-8 (a
// script without a character set read as UTF-8 though written in another): never shown garbled.
void CheckWindowText(std::string_view text, std::string_view what);
// type -1: a plain message box with the caption given. The modal result.
int Message(TUVABlock* block, const std::string& caption, const std::string& text, int type, int buttons);
// The edited text when confirmed.
std::optional<std::string> Input(TUVABlock* block, const std::string& caption, const std::string& prompt,
                                 const std::string& initial);
// The plugin, loaded on first use; nullptr when there is none or no display.
const TarnwickUi* Plugin();

// Reports a window that could not open, in the documented form.
void ReportUnshown(TUVABlock* block, const std::string& caption, const std::string& text, const std::string& buttons,
                   const std::string& answer);

}  // namespace ui
}  // namespace tarnwick::block
