// The uvac_uf_ functions: HTML user forms kept as the block's handles. Without a window to show
// them in (no display, no plugin) a form keeps its page and answers as if dismissed: a modal show
// gives mrCancel, a modeless one NULL (no link was clicked), attribute reads NULL or their
// Default; each show is reported as "Form: <caption> [modal] -> 2". A handle that is no form makes
// every function do nothing and give its default result.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/handles.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/functions/user_interface.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/text_routines.h"

#include <memory>

namespace tarnwick::block {

namespace {

class UserForm final : public data::HandleObject {
public:
    static constexpr const char* kKind = "user form";
    std::string data;
    std::string caption;
};

data::HandleTable& Handles(CallContext& c) { return data::DataOf(c.block).Handles(); }

UserForm* FormOf(CallContext& c) { return Handles(c).find<UserForm>(c.arg(0)); }

void uvac_uf_CreateForm(CallContext& c) {
    c.result = Value();
    auto form = std::make_unique<UserForm>();
    UserForm& f = *form;
    c.result = Value::int32(Handles(c).add(std::move(form)));
    f.data = c.arg(0).isNull() ? std::string() : toText(c.arg(0));
}

void uvac_uf_SetFormData(CallContext& c) {
    c.result = Value();
    if (UserForm* f = FormOf(c)) f->data = c.arg(1).isNull() ? std::string() : toText(c.arg(1));
}

void uvac_uf_GetFormData(CallContext& c) {
    c.result = Value();
    if (UserForm* f = FormOf(c)) c.result = Value::text(f->data);
}

void uvac_uf_ShowForm(CallContext& c) {
    UserForm* f = FormOf(c);
    if (!f) return;
    const std::string options = c.arg(1).isNull() ? std::string() : toText(c.arg(1));
    bool modal = false;
    if (!options.empty()) {
        TMyStringList list;
        list.SetOptionsText(options);
        if (list.IndexOfName("Caption") >= 0) f->caption = list.Value("Caption");
        for (const std::string& item : list.Items())
            if (SameText(Trim(item), "ShowModal")) modal = true;
        if (list.IndexOfName("ShowModal") >= 0 && Trim(list.Value("ShowModal")) == "1") modal = true;
    }
    ui::ReportUnshown(c.block, "Form", f->caption, modal ? "modal" : "modeless", modal ? "2" : "NULL");
    c.result = modal ? Value::int32(ui::mrCancel) : Value();
}

void uvac_uf_CloseForm(CallContext& c) {
    c.result = Value();
    c.result = c.arg(1);
}

void uvac_uf_FreeForm(CallContext& c) {
    c.result = Value();
    if (UserForm* f = FormOf(c)) Handles(c).releaseAnywhere(f->handle());
}

void uvac_uf_GetElementAttribute(CallContext& c) { c.result = Value(); }
void uvac_uf_GetElementAttributeDef(CallContext& c) { c.result = c.arg(4); }
void uvac_uf_SetElementAttribute(CallContext& c) { c.result = Value(); }
void uvac_uf_ExecScript(CallContext& c) { c.result = Value(); }

constexpr BodyEntry kBodies[] = {
    {"uvac_uf_CloseForm", uvac_uf_CloseForm},
    {"uvac_uf_CreateForm", uvac_uf_CreateForm},
    {"uvac_uf_ExecScript", uvac_uf_ExecScript},
    {"uvac_uf_FreeForm", uvac_uf_FreeForm},
    {"uvac_uf_GetElementAttribute", uvac_uf_GetElementAttribute},
    {"uvac_uf_GetElementAttributeDef", uvac_uf_GetElementAttributeDef},
    {"uvac_uf_GetFormData", uvac_uf_GetFormData},
    {"uvac_uf_SetElementAttribute", uvac_uf_SetElementAttribute},
    {"uvac_uf_SetFormData", uvac_uf_SetFormData},
    {"uvac_uf_ShowForm", uvac_uf_ShowForm},
};

}  // namespace

std::span<const BodyEntry> userFormBodies() { return kBodies; }

}  // namespace tarnwick::block
