// EXECUTE UVABLOCK name (arguments) RETURNING_VALUES (variables) and CREATE UVABLOCK name inside
// a block: the block variable called name holds the nested block's text.
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/interpreter/control_flow.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/statement_eval.h"

namespace tarnwick::block {

namespace {

// An array variable's elements and names as one value, so that assigning it copies them all.
Value ElementsOf(const VarValue& var) {
    // Reads each slot by position and takes the keys along, so the copy keeps its order and names.
    ArrayValue array;
    for (std::size_t i = 0; i < var.slotCount(); ++i) array.items.push_back(var.getElementAt(static_cast<std::int64_t>(i)));
    array.names = var.elementKeys();
    return Value::array(std::move(array));
}

[[noreturn]] void ListIndexError(std::size_t index, const TUVAProcStatement& s) {
    throw EUVABlockError("List index out of bounds (" + std::to_string(index) + ")", &s, s.Text);
}

}  // namespace

// Runs the text held by a block variable as a block of its own, in fixed order: prepare or reset
// it, plug in the connection, assign the arguments, execute, copy the results back, then report an
// error.
void ControlFlow::NestedBlock(TUVABlock& block, TUVAProcStatement& s) {
    const TVar* source = block.Parsed()->FindVarExact(s.Name);
    if (!source) throw EUVABlockError("Cannot find UVABlock: " + s.Name, &s, s.Text);
    VarValue& sourceValue = block.Value(*source);
    const std::string text = sourceValue.value().isNull() ? std::string() : toText(sourceValue.value());

    // Kept per statement and name, so a statement inside a loop parses its text on the first pass
    // and afterwards only resets the block while the text is unchanged.
    auto& slot = block.nested_[{&s, s.Name}];
    if (!slot) {
        slot = std::make_unique<TUVABlock>();
        slot->Dialect = block.Dialect;
        slot->Parent = &block;
        slot->SetText(text);
        slot->Prepare();
        slot->OnProgress = [&block](TUVABlock&, const std::string& message) { block.ReportProgress(message); };
    } else if (sourceValue.Changed) {
        slot->SetText(text);
        slot->Reprepare();
    } else {
        slot->ResetForRun();
    }
    sourceValue.Changed = false;
    TUVABlock& nested = *slot;
    if (!nested.IsPrepared()) throw EUVABlockError("Cannot execute UVABlock: " + s.Name, &s, s.Text);

    TUVABlockConnection* own = block.GetCurrentConnection();
    // Stays plugged until the function ends and is unplugged on the error paths as well.
    ConnectionPlug plug(nested.GetCurrentConnection(), own ? own->Database : nullptr,
                        own ? own->Transaction : nullptr);
    {
        std::vector<ArgItem> args = EvaluateStatementArgs(s, block.Eval());
        const std::vector<TVar*> inputs = nested.GetInputParams();
        for (std::size_t i = 0; i < args.size(); ++i) {
            // More arguments than input parameters is an error; fewer are accepted, and the
            // remaining inputs are not assigned here.
            if (i >= inputs.size()) ListIndexError(i, s);
            const VarValue* from = args[i].source;
            // A variable with two or more slots is passed as a whole array; with fewer, only the
            // argument's single value is.
            nested.Value(*inputs[i]).assign(from && from->slotCount() >= 2 ? ElementsOf(*from) : args[i].value);
        }
    }
    nested.Execute();
    // Results are copied before the error check, so the caller's variables are assigned even when
    // the nested block failed.
    const std::vector<TVar*> outputs = nested.GetOutputParams();
    for (std::size_t i = 0; i < s.Targets.size(); ++i) {
        if (i >= outputs.size()) ListIndexError(i, s);
        if (s.Targets[i]) block.Value(*s.Targets[i]).assign(nested.Value(*outputs[i]).value());
    }
    // An error still pending in the nested block is raised here as an error of the calling
    // statement, which lets the outer block handle it.
    if (nested.ErrorPending() && nested.LastError())
        throw EUVABlockError(nested.LastError()->Message, &s, s.Text);
    block.GoOn(s);
}

}  // namespace tarnwick::block
