/*
 * Runs a block text as a callback of another block. The constructor parses the text once; both
 * short forms of Notify pass a filling function to the general one, which resets the block, fills
 * and masks its first input, lends it the caller's connection and executes it. The caller must
 * outlive the object, which keeps a reference to it.
 */
#include "tarnwick/block/interpreter/callback_block.h"

#include "tarnwick/engine/script_error.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::block {

namespace {

void MaskTexts(VarValue& var) {
    const std::size_t n = var.elementLength();
    for (std::size_t i = 0; i < n; ++i) {
        // Element 0 is the variable's own value, so it is read and written through value and
        // setValue. Texts that masking leaves alone are not stored again.
        const Value* v = i == 0 ? &var.value() : var.elementAt(i);
        if (!v || v->type() != ValueType::Text) continue;
        std::string masked = MaskPasswords(v->asText());
        if (masked == v->asText()) continue;
        if (i == 0) var.setValue(Value::text(std::move(masked)));
        else var.setElementAt(static_cast<std::int64_t>(i), Value::text(std::move(masked)));
    }
}

}  // namespace

CallbackBlock::CallbackBlock(TUVABlock& caller, const std::string& text, RaiseErrors raise)
    : caller_(caller), raise_(raise) {
    if (Trim(text).empty()) return;
    block_ = std::make_unique<TUVABlock>();
    block_->Dialect = caller.Dialect;
    block_->OnProgress = [&caller](TUVABlock&, const std::string& message) { caller.ReportProgress(message); };
    block_->SetText(text);
    block_->Prepare();
    parsed_ = block_->IsPrepared();
}

CallbackBlock::~CallbackBlock() = default;

void CallbackBlock::Notify(const Value& value) {
    Notify([&value](VarValue& input) { input.setValue(value); });
}

void CallbackBlock::Notify(const std::string& message, int code) {
    Notify([&](VarValue& input) {
        input.setValue(Value::text(message));
        input.setElementAt(1, Value::int32(code));
    });
}

void CallbackBlock::Notify(const std::function<void(VarValue& firstInput)>& fill) {
    if (!Runs()) return;
    block_->ResetForRun();
    // The reset can leave the block unprepared, and then nothing is run.
    if (!block_->IsPrepared()) return;
    const std::vector<TVar*> inputs = block_->GetInputParams();
    if (!inputs.empty()) {
        VarValue& first = block_->Value(*inputs.front());
        fill(first);
        // Masking follows the fill, so it also covers texts that the caller's own function stored.
        MaskTexts(first);
    }
    TUVABlockConnection* own = caller_.GetCurrentConnection();
    {
        ConnectionPlug plug(block_->GetCurrentConnection(), own ? own->Database : nullptr,
                            own ? own->Transaction : nullptr);
        block_->Execute();
    }
    // Checked after the plug's scope has ended, so the connection is already unplugged when this
    // throws.
    if (raise_ == RaiseErrors::Yes && block_->ErrorPending() && block_->LastError())
        throw EUVABlockError(block_->LastError()->Message, nullptr, {});
}

}  // namespace tarnwick::block
