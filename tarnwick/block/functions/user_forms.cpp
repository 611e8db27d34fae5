// The uvac_uf_ functions: HTML user forms kept as the block's handles, each with its window of
// the plugin (user_interface.h). Without a window to show them in (no display, no plugin) a form
// keeps its page and answers as if dismissed: a modal show gives mrCancel, a modeless one NULL (no
// link was clicked), attribute reads NULL or their Default; each show is reported as
// "Form: <caption> [modal] -> 2". A handle that is no form makes every function do nothing and
// give its default result.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/handles.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/functions/user_interface.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/event_pump.h"
#include "tarnwick/block/runtime/var_value.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/text_routines.h"

#include <atomic>
#include <memory>

namespace tarnwick::block {

namespace {

// A form's handler block and what reaches it from the plugin's GUI thread: followed links and the
// end of a modal show, both handed to the block thread's event pump.
struct FormHandler {
    std::unique_ptr<CallbackBlock> block;
    std::shared_ptr<EventPump> pump;
    std::int32_t form = 0;
    std::atomic<int> closedWith{-1};
    std::weak_ptr<FormHandler> self;  // posted work finds a handler that is gone by it

    // GUI thread.
    static void OnLink(void* context, const char* text) {
        auto* handler = static_cast<FormHandler*>(context);
        handler->pump->Post([weak = handler->self, link = std::string(text)] {
            if (auto h = weak.lock()) h->Run(link);
        });
    }
    static void OnClose(void* context, int result) {
        auto* self = static_cast<FormHandler*>(context);
        self->closedWith = result;
        self->pump->Wake();
    }

    // The block's thread: the form as the first input, the link as the second.
    void Run(const std::string& link) {
        block->Notify([&](VarValue& first) {
            first.setValue(Value::int32(form));
            const std::vector<TVar*> inputs = block->Block()->GetInputParams();
            if (inputs.size() > 1) block->Block()->Value(*inputs[1]).setValue(Value::text(link));
        });
    }
};

class UserForm final : public data::HandleObject {
public:
    static constexpr const char* kKind = "user form";
    UserForm() : ui_(ui::Plugin()), window_(ui_ ? ui_->form_create() : nullptr) {}
    ~UserForm() override {
        if (window_) ui_->form_free(window_);  // no handler call comes after this
    }
    UserForm(const UserForm&) = delete;
    UserForm& operator=(const UserForm&) = delete;

    void SetData(std::string text) {
        if (window_) ui::CheckWindowText(text, "page");
        data_ = std::move(text);
        if (window_) ui_->form_set_html(window_, data_.c_str());
    }
    const std::string& Data() const { return data_; }
    // The window, or nullptr when forms cannot be shown.
    void* Window() const { return window_; }
    const TarnwickUi& Ui() const { return *ui_; }
    std::string caption;
    // Posted work refers to it weakly: it lives as long as the form (or its next show).
    std::shared_ptr<FormHandler> handler;

private:
    const TarnwickUi* ui_;
    void* window_;
    std::string data_;
};

// A text of the plugin, freed with its function.
Value PluginText(const TarnwickUi& ui, char* text) {
    if (!text) return Value();
    Value v = Value::text(text);
    ui.free_text(text);
    return v;
}

data::HandleTable& Handles(CallContext& c) { return data::DataOf(c.block).Handles(); }

UserForm* FormOf(CallContext& c) { return Handles(c).find<UserForm>(c.arg(0)); }

void uvac_uf_CreateForm(CallContext& c) {
    c.result = Value();
    auto form = std::make_unique<UserForm>();
    UserForm& f = *form;
    c.result = Value::int32(Handles(c).add(std::move(form)));
    f.SetData(c.arg(0).isNull() ? std::string() : toText(c.arg(0)));
}

void uvac_uf_SetFormData(CallContext& c) {
    c.result = Value();
    if (UserForm* f = FormOf(c)) f->SetData(c.arg(1).isNull() ? std::string() : toText(c.arg(1)));
}

void uvac_uf_GetFormData(CallContext& c) {
    c.result = Value();
    if (UserForm* f = FormOf(c)) c.result = Value::text(f->Data());
}

void uvac_uf_ShowForm(CallContext& c) {
    UserForm* f = FormOf(c);
    if (!f) return;
    const std::string options = c.arg(1).isNull() ? std::string() : toText(c.arg(1));
    bool modal = false;
    int place[4] = {-1, -1, -1, -1};  // left, top, width, height: -1 keeps the current one
    if (!options.empty()) {
        TMyStringList list;
        list.SetOptionsText(options);
        if (list.IndexOfName("Caption") >= 0) f->caption = list.Value("Caption");
        for (const std::string& item : list.Items())
            if (SameText(Trim(item), "ShowModal")) modal = true;
        if (list.IndexOfName("ShowModal") >= 0 && Trim(list.Value("ShowModal")) == "1") modal = true;
        const char* names[] = {"Left", "Top", "Width", "Height"};
        for (int i = 0; i < 4; ++i) place[i] = list.ReadInteger(names[i], -1);
    }
    if (void* window = f->Window()) {
        ui::CheckWindowText(f->caption, "caption");
        const Value handlerText = c.arg(2);
        if (!options.empty() && !handlerText.isNull() && c.block) {
            // Links go to the handler block, run by this thread's pump while it waits.
            auto handler = std::make_shared<FormHandler>();
            handler->self = handler;
            handler->block = std::make_unique<CallbackBlock>(*c.block, toText(handlerText));
            handler->pump = EventPump::ForThisThread();
            handler->form = f->handle();
            FormHandler& h = *handler;
            f->Ui().form_show(window, f->caption.c_str(), place[0], place[1], place[2], place[3], modal,
                              &FormHandler::OnLink, &FormHandler::OnClose, &h);
            f->handler = std::move(handler);  // the previous show's handler is gone from the window now
            if (!modal) {
                c.result = PluginText(f->Ui(), f->Ui().form_link(window));
                return;
            }
            h.pump->RunUntil([&h] { return h.closedWith >= 0; }, EventPump::Clock::duration::max() / 2);
            c.result = Value::int32(h.closedWith);
            return;
        }
        const int answer = f->Ui().form_show(window, f->caption.c_str(), place[0], place[1], place[2], place[3], modal,
                                             nullptr, nullptr, nullptr);
        f->handler.reset();
        c.result = modal ? Value::int32(answer) : PluginText(f->Ui(), f->Ui().form_link(window));
        return;
    }
    ui::ReportUnshown(c.block, "Form", f->caption, modal ? "modal" : "modeless", modal ? "2" : "NULL");
    c.result = modal ? Value::int32(ui::mrCancel) : Value();
}

void uvac_uf_CloseForm(CallContext& c) {
    c.result = Value();
    c.result = c.arg(1);
    UserForm* f = FormOf(c);
    if (!f || !f->Window()) return;
    f->Ui().form_close(f->Window(), c.arg(1).isNull() ? -1 : toInt32(c.arg(1)));
}

void uvac_uf_FreeForm(CallContext& c) {
    c.result = Value();
    if (UserForm* f = FormOf(c)) Handles(c).releaseAnywhere(f->handle());
}

// The getters: the attribute of the last matching element; fallback when none matches.
void GetAttribute(CallContext& c, Value fallback) {
    c.result = fallback;
    UserForm* f = FormOf(c);
    if (!f || !f->Window()) return;
    const std::string attribute = UpperCase(toText(c.arg(2)));
    const std::string element = toText(c.arg(1));
    char* value = nullptr;
    if (f->Ui().form_get_attribute(f->Window(), element.c_str(), attribute.c_str(), &value))
        c.result = PluginText(f->Ui(), value);
}

void uvac_uf_GetElementAttribute(CallContext& c) { GetAttribute(c, Value()); }
void uvac_uf_GetElementAttributeDef(CallContext& c) { GetAttribute(c, c.arg(4)); }

void uvac_uf_SetElementAttribute(CallContext& c) {
    c.result = Value();
    UserForm* f = FormOf(c);
    if (!f || !f->Window()) return;
    const std::string value = c.arg(3).isNull() ? std::string() : toText(c.arg(3));
    const std::string attribute = UpperCase(toText(c.arg(2)));
    f->Ui().form_set_attribute(f->Window(), toText(c.arg(1)).c_str(), attribute.c_str(), value.c_str());
}

void uvac_uf_ExecScript(CallContext& c) {
    c.result = Value();
    UserForm* f = FormOf(c);
    if (!f || !f->Window()) return;
    f->Ui().form_exec_script(f->Window(), toText(c.arg(1)).c_str());
}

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
