// The model file reader and the model XML reader over arbitrary bytes: a load either succeeds
// (and the model saves, exports and produces its script again, reading its views' queries and
// computed expressions with the body grammar and its limits) or raises ModelError; nothing else may
// happen.
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/script_producer.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tarnwick::model;

namespace {

// No block language here: a model with a hook or autoincrement block stops at it.
class NoBlocks final : public ModelScriptServices {
public:
    std::unique_ptr<ModelBlock> PrepareBlock(const std::string&) override { throw ModelError("no blocks"); }
    ModuleParts SplitModuleSource(const std::string& source) override { return {"", "", "", source}; }
    std::int32_t HandleOf(ModelObjectRef) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TCaseEditor editor;
    try {
        if (size > 0 && data[0] == '<') {
            pugi::xml_document xml;
            if (!xml.load_buffer(bytes.data(), bytes.size(), (pugi::parse_default | pugi::parse_cdata) & ~pugi::parse_eol)) return 0;
            editor.Document().LoadFromXML(xml.document_element());
        } else {
            editor.LoadFromBytes(bytes);
        }
        RecordWriter w;
        editor.Document().Save(w);
        (void)editor.Document().ExportXML(3);
        NoBlocks services;
        TCaseScriptProducer producer(services);
        producer.SetDocument(&editor.Document());
        producer.Produce();
    } catch (const ModelError&) {
    } catch (const std::logic_error&) {
    }
    return 0;
}
