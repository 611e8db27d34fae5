// Fuzz target: one object text read by the body grammar, as each kind of object keeps it (the
// first byte chooses the kind), with a collector that takes every name it hands over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tarnwick/DBComparer/psql_parser.h"

namespace {
struct Names : tarnwick::dbc::TBodyUses {
    std::size_t depth = 0, count = 0;
    void OpenScope() override { ++depth; }
    void CloseScope() override {
        if (depth == 0) __builtin_trap();  // scopes come in pairs
        --depth;
    }
    void Relation(const tarnwick::dbc::BodyName& n, const tarnwick::dbc::BodyName& a) override {
        count += n.Text.size() + a.Text.size();
    }
    void Column(const tarnwick::dbc::BodyName& q, const tarnwick::dbc::BodyName& c) override {
        count += q.Text.size() + c.Text.size();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick::dbc;
    if (size == 0) return 0;
    BodyText body;
    body.Kind = static_cast<BodyKind>(data[0] % 4);
    body.Text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    body.ScriptName = "fuzz.sql";
    body.Prefix = "Procedure P: ";
    Names names;
    TMsgManager messages;
    const bool ok = ParseBody(body, names, messages);
    if (ok && names.depth != 0) __builtin_trap();  // a text read whole closes every scope it opened
    if (!ok && !messages.HasErrors()) __builtin_trap();  // a refusal always says why
    return 0;
}
