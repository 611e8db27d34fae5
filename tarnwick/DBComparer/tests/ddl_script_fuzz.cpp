// Fuzz target: a DDL script read into a container by the script reader (parsed, its column
// privileges grouped, linked, its bodies parsed), dumped, and its tables written for each kind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/DBComparer/script_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick::dbc;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TDBStructure s;
    s.Objs.IBServerOptions.IBCompareOptions.IgnoreUVAObjects = size % 2 == 0;
    TIBScriptExtract reader;
    reader.DBStructure = &s;
    // Bytes that are not UTF-8 read in a named single-byte set, else as the script names them.
    if (size % 3 == 0) reader.CharacterSet = "WIN1251";
    reader.ExtractTexts({{"fuzz.sql", text}});
    DumpStructure(s.Objs);
    for (const auto& [k, t] : s.Objs.Tables) t->GetDDL();
    // The other kinds' table texts, with the attributes a script may state.
    for (const TDatabaseType kind : {TDatabaseType::dbMySQL, TDatabaseType::dbOracle, TDatabaseType::dbPostgreSQL}) {
        s.Objs.DatabaseType = kind;
        for (const auto& [k, t] : s.Objs.Tables) t->GetDDL();
    }
    for (const auto& [k, p] : s.Objs.Procedures) p->GetDDL();
    return 0;
}
