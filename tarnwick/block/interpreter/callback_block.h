#pragma once
// A block text that a built-in function takes as a callback or progress block (CallbackBlock,
// ProgressBlock, HandlerBlock arguments). One object serves one call of the built-in:
//
//   CallbackBlock progress(*call.block, text);     // parsed once, here
//   progress.Notify(Value::int32(rows));           // once per event
//   progress.Notify(message, code);                // text as the value, code as element 1
//
// - A text that is blank after trimming gives no block; a text that does not parse is never
//   run. Notify is then a no-op, so callers need not test Runs() first.
// - Each notification resets the block for a run, stores the event's data unchanged in its first
//   input parameter (when it has one), and executes it. Text values reaching the block have their
//   passwords masked (MaskPasswords), whatever the caller handed in.
// - The block inherits the caller's progress event and runs on the caller's current connection
//   (its DEFAULT connection is the caller's for the span of the notification).
// - Run-time errors of the callback are its own: they are recorded in its error list
//   (LastError) and do not end the calling function, unless the caller asked for
//   RaiseErrors::Yes, in which case an error the callback did not handle is raised in the caller.
#include "tarnwick/block/interpreter/block.h"

#include <functional>
#include <memory>
#include <string>

namespace tarnwick::block {

class CallbackBlock {
public:
    enum class RaiseErrors { No, Yes };

    CallbackBlock(TUVABlock& caller, const std::string& text, RaiseErrors raise = RaiseErrors::No);
    ~CallbackBlock();
    CallbackBlock(const CallbackBlock&) = delete;
    CallbackBlock& operator=(const CallbackBlock&) = delete;

    // Whether a block was given and it parsed.
    bool Runs() const { return block_ != nullptr && parsed_; }

    // The first input parameter receives the value.
    void Notify(const Value& value);
    // The first input parameter receives the message as its value and the code as element 1.
    void Notify(const std::string& message, int code);
    // The caller fills the first input parameter (called only when there is one); texts in it are
    // masked afterwards.
    void Notify(const std::function<void(VarValue& firstInput)>& fill);

    // The block itself (nullptr when none was given), e.g. for CopyInputsByName.
    TUVABlock* Block() { return block_.get(); }
    // The callback's last recorded run-time error, or nullptr.
    const TUVABlockError* LastError() const { return block_ ? block_->LastError() : nullptr; }

private:
    TUVABlock& caller_;
    std::unique_ptr<TUVABlock> block_;
    bool parsed_ = false;
    RaiseErrors raise_;
};

}  // namespace tarnwick::block
