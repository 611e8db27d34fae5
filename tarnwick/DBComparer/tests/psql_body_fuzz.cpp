// Fuzz target: one object text read by the body grammar, as each kind of object keeps it (the
// first byte chooses the kind), with a collector that takes every name it hands over, then
// linked against a small structure as a script master's body is.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/DBComparer/body_parser.h"
#include "tarnwick/DBComparer/ib_parser.h"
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
// Tables, a view, a procedure, an index, a generator, an exception and external functions
// for the names of the input to meet.
tarnwick::dbc::TDBStructure& Structure() {
    using namespace tarnwick::dbc;
    static TDBStructure s;
    static bool read = [] {
        TIbParser parser(&s.Objs);
        parser.ParseScript(
            "SET SQL DIALECT 3;\nCREATE DOMAIN D AS INTEGER;\nCREATE TABLE T (ID INTEGER, X INTEGER, Y D);\n"
            "CREATE TABLE U (ID INTEGER, M INTEGER);\nCREATE TABLE \"Mixed\" (\"Id\" INTEGER);\n"
            "CREATE INDEX IX ON T (X);\nCREATE GENERATOR G;\nCREATE EXCEPTION E 'e';\n"
            "DECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'f' MODULE_NAME 'm';\n"
            "DECLARE EXTERNAL FUNCTION ABS INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'a' MODULE_NAME 'm';\n"
            "CREATE VIEW V AS SELECT ID, X FROM T;\nSET TERM ^ ;\n"
            "CREATE PROCEDURE SP RETURNS (R INTEGER) AS BEGIN SUSPEND; END^\n"
            "CREATE FUNCTION PF (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END^\n"
            "CREATE PACKAGE PK AS BEGIN FUNCTION G RETURNS INTEGER; END^\nSET TERM ; ^\n",
            "fuzz.sql");
        parser.LinkDependencies();
        return true;
    }();
    (void)read;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick::dbc;
    if (size == 0) return 0;
    BodyText body;
    body.Kind = static_cast<BodyKind>(data[0] % 5);
    body.Text.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    body.ScriptName = "fuzz.sql";
    body.Prefix = "Procedure P: ";
    body.Version = Structure().Objs.IBServerOptions.SQLServerVersion;
    Names names;
    TMsgManager messages;
    const bool ok = ParseBody(body, names, messages);
    if (ok && names.depth != 0) __builtin_trap();  // a text read whole closes every scope it opened
    if (!ok && !messages.HasErrors()) __builtin_trap();  // a refusal always says why
    TObjs& objs = Structure().Objs;
    std::unique_ptr<TDbObj> owner;
    TDbObj* relation = objs.FindTable("T");
    switch (body.Kind) {
        case BodyKind::Procedure: owner = std::make_unique<TPrcData>(&objs); relation = nullptr; break;
        case BodyKind::Trigger: owner = std::make_unique<TTrgData>(&objs); break;
        case BodyKind::View: owner = std::make_unique<TViwData>(&objs); relation = nullptr; break;
        case BodyKind::Expression: owner = std::make_unique<TFldData>(&objs); break;
        case BodyKind::Package: owner = std::make_unique<TFbPkgData>(&objs); relation = nullptr; break;
    }
    owner->Name = "OWNER";
    TMsgManager linkMessages;
    if (LinkBody(objs, {owner.get(), relation, body.Text, "fuzz.sql", 1, 1}, linkMessages) != ok) __builtin_trap();
    if (!ok && !owner->DependsOn.empty()) __builtin_trap();  // a refused text links nothing
    UnlinkDependencies(owner.get());
    return 0;
}
