/*
 * Turns a model file into a script file on behalf of a running block, and lets the model's own
 * blocks read model objects through handles. uvac_CreateModelScript loads the model, opens the
 * output, has the producer build the text with the help of BlockServices, then writes and commits
 * it. During production the services put handles into the calling block's table and run the
 * model's blocks as children of that block, and ReadProperty resolves such a handle back to its
 * object. The handles go when the services object dies, so none may be kept past the call.
 */
#include "tarnwick/block/functions/model_script.h"

#include "aside/aside_file.h"
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/script_producer.h"
#include "tarnwick/block/code_formatter.h"
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/interpreter/block_error.h"
#include "tarnwick/block/interpreter/connection.h"
#include "tarnwick/block/parse.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/text_routines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarnwick::block {

namespace {

// A model object as the producer hands it to a block: valid while the producer runs.
class ModelObjectHandle final : public data::OwnedObject {
public:
    static constexpr const char* kKind = "model object";
    explicit ModelObjectHandle(model::ModelObjectRef ref) : Ref(ref) {}
    model::ModelObjectRef Ref;
};

// An alternative of the variant other than text or boolean comes out as NULL.
Value ToValue(const model::PropertyValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return Value::text(*s);
    if (const auto* b = std::get_if<bool>(&v)) return Value::boolean(*b);
    return Value();
}

// Goes from the handle through the block's table to the object. Each step that finds nothing gives
// NULL instead of an error: no block, no block data, or a handle that leads to no model object.
Value ReadProperty(TUVABlock* block, const Value& handle, const std::string& property) {
    if (!block) return Value();
    data::BlockData* d = nullptr;
    try {
        d = &data::DataOf(block);
    } catch (const BlockError&) {
        return Value();
    }
    auto* object = d->Handles().find<ModelObjectHandle>(handle);
    if (!object) return Value();
    if (auto* item = std::get_if<model::TCCollectionItem*>(&object->Ref)) return ToValue((*item)->GetPropertyValue(property));
    if (auto* table = std::get_if<model::TCaseTable*>(&object->Ref)) return ToValue((*table)->GetPropertyValue(property));
    return Value();  // the document answers no property
}

// Prefers the first parse error that is not a warning, then the block's last error, then a fixed
// phrase, so the caller has a reason to show even when the block recorded none.
std::string ParseMessage(TUVABlock& b) {
    if (const TParseContext* p = b.Parsed())
        for (const TParserError& e : p->Errors.Items())
            if (!e.Warning) return GetParserMessage(e);
    if (const TUVABlockError* e = b.LastError()) return e->Message;
    return "it does not parse";
}

// One of the model's blocks, run as a child of the calling block.
class ModelBlockRun final : public model::ModelBlock {
public:
    // Parses in the constructor, so an object that exists holds a prepared block and settled
    // parameter counts. The caller is held by reference here and in the progress callback, and
    // must outlive this object.
    ModelBlockRun(TUVABlock& caller, const std::string& text, const char* what) : caller_(caller), what_(what) {
        block_ = std::make_unique<TUVABlock>();
        block_->Dialect = caller.Dialect;
        block_->Parent = &caller;  // its lookups of handles reach the caller's table
        block_->OnProgress = [&caller](TUVABlock&, const std::string& message) { caller.ReportProgress(message); };
        block_->SetText(text);
        try {
            block_->Prepare();
        } catch (const std::exception& e) {
            throw BlockError(BlockError::Kind::Operation, std::string("The model's ") + what + " does not parse: " + e.what());
        }
        // A failure may show only as a block left unprepared, without an exception, so this second
        // check raises the same kind of error with the parser's own message.
        if (!block_->IsPrepared())
            throw BlockError(BlockError::Kind::Operation,
                             std::string("The model's ") + what + " does not parse: " + ParseMessage(*block_));
        inputs_ = block_->GetInputParams().size();
        outputs_ = block_->GetOutputParams().size();
    }

    int InputCount() const override { return static_cast<int>(inputs_); }
    int OutputCount() const override { return static_cast<int>(outputs_); }

    void Run(const std::vector<std::variant<std::string, std::int32_t>>& values) override {
        block_->ResetForRun();
        const std::vector<TVar*> inputs = block_->GetInputParams();
        // Values go to inputs by position and the shorter list ends the loop: of three values for
        // two inputs the third is ignored, and an input without a value keeps what ResetForRun
        // left in it.
        for (std::size_t i = 0; i < values.size() && i < inputs.size(); ++i) {
            VarValue& v = block_->Value(*inputs[i]);
            if (const auto* s = std::get_if<std::string>(&values[i])) v.setValue(Value::text(*s));
            else v.setValue(Value::int32(std::get<std::int32_t>(values[i])));
        }
        TUVABlockConnection* own = caller_.GetCurrentConnection();
        {
            // The inner scope ends the plug as soon as Execute returns or throws, before the error
            // is looked at. A caller without a connection plugs in two null pointers.
            ConnectionPlug plug(block_->GetCurrentConnection(), own ? own->Database : nullptr, own ? own->Transaction : nullptr);
            block_->Execute();
        }
        // An error that Execute leaves pending becomes an exception here, so the caller does not
        // go on to read outputs as if the run had succeeded.
        if (block_->ErrorPending() && block_->LastError())
            throw BlockError(BlockError::Kind::Operation,
                             std::string("The model's ") + what_ + " failed: " + block_->LastError()->Message);
    }

    // An index outside the outputs and an output that is NULL both give nullopt, so the caller
    // cannot tell them apart. With two outputs, index 2 gives nullopt.
    std::optional<std::string> Output(int index) const override {
        const std::vector<TVar*> outputs = block_->GetOutputParams();
        if (index < 0 || static_cast<std::size_t>(index) >= outputs.size()) return std::nullopt;
        const Value& v = block_->Value(*outputs[static_cast<std::size_t>(index)]).value();
        if (v.isNull()) return std::nullopt;
        return toText(v);
    }

private:
    TUVABlock& caller_;
    // A bare pointer, so the text must outlive this object; PrepareBlock passes string literals.
    const char* what_;
    std::unique_ptr<TUVABlock> block_;
    std::size_t inputs_ = 0, outputs_ = 0;
};

// What the producer needs of the block language, for one call of uvac_CreateModelScript.
class BlockServices final : public model::ModelScriptServices {
public:
    explicit BlockServices(TUVABlock& caller) : caller_(caller), handles_(data::DataOf(&caller).Handles()) {}
    // Also runs when the producer throws, so handles to model objects do not stay in the caller's
    // table after a failed call.
    ~BlockServices() override {
        for (std::int32_t h : issued_) handles_.remove(h);
    }

    std::unique_ptr<model::ModelBlock> PrepareBlock(const std::string& text) override {
        // The kind of block is told by comparing its text with hookText, which must therefore be
        // set before the producer runs. The choice affects nothing but the wording of errors.
        const char* what = text == hookText ? "hook block" : "autoincrement block";
        return std::make_unique<ModelBlockRun>(caller_, text, what);
    }

    model::ModuleParts SplitModuleSource(const std::string& source) override {
        // Without block:: the name would find this method instead of the free function.
        const ModuleSourceParts p = block::SplitModuleSource(source);
        return {p.parameters, p.returns, p.declarations, p.body};
    }

    // Wraps the object anew on each call, even one handed out before, and records the number for
    // the destructor.
    std::int32_t HandleOf(model::ModelObjectRef object) override {
        const std::int32_t h = handles_.add(std::make_unique<ModelObjectHandle>(object));
        issued_.push_back(h);
        return h;
    }

    std::string hookText;

private:
    TUVABlock& caller_;
    data::HandleTable& handles_;
    std::vector<std::int32_t> issued_;
};

// Refuses NULL only; an empty string goes through to the caller.
std::string RequireText(const Value& v, const char* name) {
    if (v.isNull()) throw BlockError(BlockError::Kind::Conversion, std::string("uvac_CreateModelScript: ") + name + " is NULL");
    return toText(v);
}

// A temporary file beside the script (aside::AsideFile), put in place once the script is complete;
// removed on every other path.
class ScriptFile {
public:
    // The function try block also catches a FileError from constructing file_, which a try inside
    // the body could not. The handler uses the parameter target because the members are already
    // destroyed when it runs.
    explicit ScriptFile(const std::string& target) try : target_(target), file_(target) {
        // Called for its effect, with the result unused: a FileError raised here is reported as a
        // failure to create the file, before any script is produced.
        file_.Fd();
    } catch (const aside::FileError& e) {
        throw BlockError(BlockError::Kind::Operation, "Cannot create the script file " + target + ": " + e.Reason());
    }
    void Write(const std::string& text) { Guarded([&] { file_.Write(text); }); }
    void Commit() { Guarded([&] { file_.Commit(); }); }

private:
    template <typename F>
    void Guarded(F&& f) {
        try {
            f();
        } catch (const aside::FileError& e) {
            throw BlockError(BlockError::Kind::Operation, "Cannot write the script file " + target_ + ": " + e.Reason());
        }
    }
    std::string target_;
    aside::AsideFile file_;
};

// Checks the arguments before touching a file. The text is written only after Produce has
// returned, so a model that fails to load or to produce never reaches Commit. On success the
// result stays the empty text set at the start.
void uvac_CreateModelScript(CallContext& c) {
    c.result = Value::text("");
    const std::string modelFile = RequireText(c.arg(0), "ModelFile");
    const std::string scriptFile = RequireText(c.arg(1), "ScriptFile");
    if (c.arg(2).isNull()) throw BlockError(BlockError::Kind::Conversion, "uvac_CreateModelScript: Options is NULL");
    const std::int64_t options = toInt64(c.arg(2));
    if (!c.block) throw BlockError(BlockError::Kind::Operation, "uvac_CreateModelScript needs a running block");
    TUVABlock& block = *c.block;

    model::TCaseEditor editor;
    editor.OnWarning = [&block](const std::string& w) { block.ReportProgress(w); };
    try {
        editor.LoadModelFile(modelFile);
    } catch (const model::ModelError& e) {
        throw BlockError(BlockError::Kind::Operation, std::string("uvac_CreateModelScript: ") + e.what());
    }
    ScriptFile out(scriptFile);
    // Declared after editor because locals die in reverse order: the handles are withdrawn while
    // the document they point into still exists.
    BlockServices services(block);
    services.hookText = editor.Document().HookBlock;
    model::TCaseScriptProducer producer(services);
    producer.SetDocument(&editor.Document());
    // Only the two lowest bits of the options count: 7 gives 3, and 4 gives 0.
    producer.Flags = static_cast<std::uint8_t>(options & 3);
    producer.OnWarning = [&block](const std::string& w) { block.ReportProgress(w); };
    try {
        producer.Produce();
    } catch (const model::ModelError& e) {
        throw BlockError(BlockError::Kind::Operation, std::string("uvac_CreateModelScript: ") + e.what());
    } catch (const ECodeFormatterError& e) {
        throw BlockError(BlockError::Kind::Operation,
                         std::string("uvac_CreateModelScript: a procedure source has no body: ") + e.what());
    }
    out.Write(producer.ResultText);
    out.Commit();
}

const BodyEntry kBodies[] = {
    {"uvac_CreateModelScript", uvac_CreateModelScript},
};

}  // namespace

std::span<const BodyEntry> modelScriptBodies() {
    // Asking for the bodies also installs the property reader; a repeated call just sets the same
    // pointer again.
    SetModelObjectPropertyReader(ReadProperty);
    return kBodies;
}

}  // namespace tarnwick::block
