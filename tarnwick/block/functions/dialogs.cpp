// The dialogs of blocks: uvac_ShowMessage, uvac_MessageDlg, uvac_InputQuery and, in debug mode,
// uvac_DebugMessage. Windows come from the plugin (user_interface.h); without it each answers as
// if dismissed and reports its text.
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/functions/user_interface.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/parse_context.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/var_value.h"
#include "tarnwick/engine/text_routines.h"

#include <cerrno>

namespace tarnwick::block {

namespace {

constexpr int kPlainBox = -1;

// The caption of a dialog type; a custom dialog has the host program's name, as an application
// title would be.
std::string TypeCaption(int type) {
    switch (type) {
        case 0: return "Warning";
        case 1: return "Error";
        case 2: return "Information";
        case 3: return "Confirmation";
        default: return program_invocation_short_name;
    }
}

void uvac_ShowMessage(CallContext& c) {
    c.result = Value();
    ui::Message(c.block, "UVABlock Message", toText(c.arg(0)), kPlainBox, 4);
}

void uvac_MessageDlg(CallContext& c) {
    c.result = Value();
    const int buttons = toInt32(c.arg(2)) & 0x7FF;
    const int type = toInt32(c.arg(1));
    const std::string text = toText(c.arg(0));
    if (type < 0 || type > 4)
        throw BlockError(BlockError::Kind::Argument,
                         "uvac_MessageDlg: " + std::to_string(type) + " is no dialog type (0 to 4)");
    c.result = Value::int32(ui::Message(c.block, TypeCaption(type), text, type, buttons));
}

void uvac_InputQuery(CallContext& c) {
    c.result = Value();
    VarValue& var = c.requireVar(2, "uvac_InputQuery");
    const std::string prompt = toText(c.arg(1));
    const std::string caption = toText(c.arg(0));
    const std::string initial = var.value().isNull() ? std::string() : toText(var.value());
    std::optional<std::string> edited = ui::Input(c.block, caption, prompt, initial);
    if (edited) var.assign(Value::text(std::move(*edited)));
    c.result = Value::boolean(edited.has_value());
}

void uvac_DebugMessage(CallContext& c) {
    c.result = Value();
    if (!c.block || !c.block->Parsed() || !(c.block->Parsed()->Options & bo::Debug)) return;
    std::string text;
    for (std::size_t i = 0; i < c.count(); ++i)
        text += (c.arg(i).isNull() ? std::string("<NULL>") : toText(c.arg(i))) + "\r\n";
    ui::Message(c.block, program_invocation_short_name, Trim(text), kPlainBox, 4);
}

constexpr BodyEntry kBodies[] = {
    {"uvac_DebugMessage", uvac_DebugMessage},
    {"uvac_InputQuery", uvac_InputQuery},
    {"uvac_MessageDlg", uvac_MessageDlg},
    {"uvac_ShowMessage", uvac_ShowMessage},
};

}  // namespace

std::span<const BodyEntry> dialogBodies() { return kBodies; }

}  // namespace tarnwick::block
