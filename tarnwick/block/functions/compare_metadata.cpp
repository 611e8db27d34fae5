// uvac_CompareMetadata: the schema of a master (an existing DDL script file, or a Firebird
// connection of the block) compared with a target's, and the script that makes the target's
// schema equal to the master's written to a file. A side that cannot be read completely ends the
// call (no script); the comparer's own messages are errors of the block that leave it running.
#include "tarnwick/block/functions/compare_metadata.h"

#include "aside/aside_file.h"
#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/db_reader.h"
#include "tarnwick/DBComparer/script_charset.h"
#include "tarnwick/DBComparer/script_reader.h"
#include "tarnwick/DBComparer/target_server.h"
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/engine_database.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/text_routines.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace tarnwick::block {

namespace {

using namespace tarnwick::dbc;

[[noreturn]] void Fail(const std::string& message) { throw BlockError(BlockError::Kind::Argument, message); }

std::string TextOrEmpty(const Value& v) { return v.isNull() ? std::string() : toText(v); }

bool IsExistingFile(const std::string& name) {
    if (name.empty() || name.size() >= 4096) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// Firebird 3 unless the caller names an older server; FB30 and FB3X name Firebird 3 itself.
TIBSQLServerVersionType ServerVersion(const std::string& value, TIBSQLServerVersionType otherwise) {
    static constexpr std::pair<const char*, TIBSQLServerVersionType> kVersions[] = {
        {"IB4X", st_InterBase_4x}, {"IB5X", st_InterBase_5x}, {"IB6X", st_InterBase_6x},
        {"IB7X", st_InterBase_7x}, {"IB75", st_InterBase_75}, {"FB1X", st_FireBird_1x},
        {"FB15", st_FireBird_15},  {"FB2X", st_Firebird_25},  {"FB20", st_Firebird_20},
        {"FB21", st_Firebird_21},  {"FB25", st_Firebird_25},  {"YA1X", st_Yaffil_1x},
        {"FB30", st_Firebird_30},  {"FB3X", st_Firebird_30}};
    const std::string v = UpperCase(Trim(value));
    for (const auto& [name, version] : kVersions)
        if (v == name) return version;
    return otherwise;
}

struct KindOption {
    const char* name;
    std::vector<TCmpObjType> kinds;
};

// One side as the call found it.
struct Side {
    const char* label = "";
    std::string file;                      // an existing script file
    data::BlockConnection* connection = nullptr;
};

Side Resolve(CallContext& c, std::size_t arg, const char* label) {
    Side side;
    side.label = label;
    const Value& v = c.arg(arg);
    if (!v.isNull() && !v.isNumber() && IsExistingFile(toText(v))) {
        side.file = toText(v);
        return side;
    }
    data::BlockConnection* conn = v.isNull() ? nullptr : data::DataOf(c.block).Handles().find<data::BlockConnection>(v);
    if (!conn || !conn->IsFirebird() || !conn->Database() || !conn->Database()->Connected())
        Fail(std::string(label) + ": " + TextOrEmpty(v) +
             " is neither an existing script file nor a Firebird connection of the block; nothing compared");
    side.connection = conn;
    return side;
}

// Reads a side completely or ends the call with its first message.
void Extract(const Side& side, TDBStructure& structure, TIBServerOptions& server,
             const std::function<void(const std::string&)>& log, const std::string& scriptCharset) {
    TMsgManager messages;
    bool ok = false;
    if (!side.file.empty()) {
        TIBScriptExtract reader;
        reader.ScriptFiles = {side.file};
        reader.CharacterSet = scriptCharset;
        reader.DBStructure = &structure;
        reader.ServerVersion = server.SQLServerVersion;
        ok = reader.ExtractDatabase();
        messages.AddFrom(&reader.Messages);
        // A script is taken as a Firebird 3 database.
        structure.Objs.IBServerOptions.DatabaseOptions.ODSMajor = 12;
    } else {
        TDBCConnection conn(side.connection->Database()->Handle().params());
        TIBDBExtract reader;
        reader.DBCConnection = &conn;
        reader.DBStructure = &structure;
        reader.OnLogNextLine = log;
        ok = reader.ExtractDatabase();
        messages.AddFrom(&reader.Messages);
        conn.Disconnect();
    }
    structure.Objs.IBServerOptions.SQLServerVersion = server.SQLServerVersion;
    if (!ok || messages.HasErrors()) {
        std::string first = "the reading stopped";
        for (const TMsgData& m : messages.Items())
            if (m.Kind == TMsgManager::kError) {
                first = TMsgManager::Format(m);
                break;
            }
        Fail(std::string(side.label) + " not read: " + first + "; nothing compared");
    }
}

// The script goes to a temporary file beside ScriptFile that then takes its name: a failure
// leaves an earlier file whole.
void WriteScript(const std::string& fileName, const std::string& text) {
    if (Trim(fileName).empty()) Fail("ScriptFile is empty");
    try {
        aside::WriteWholeFile(fileName, text);
    } catch (const aside::FileError& e) {
        Fail("Cannot write the script file " + fileName + ": " + e.Reason());
    }
}

// ScriptCharset=NAME: the character set the script sides are written in, whatever they name (an
// isql-fb -x -ch script of a NONE database names none).
std::string ScriptCharsetOption(const std::string& text) {
    TMyStringList list;
    list.SetOptionsText(text);
    std::string charset;
    for (std::size_t i = 0; i < list.Count(); ++i)
        if (SameText(Trim(TMyStringList::NameOf(list[i])), "ScriptCharset"))
            charset = UpperCase(Trim(TMyStringList::ValueOf(list[i])));
    if (!charset.empty() && !ScriptRecodeSet(charset)) Fail("ScriptCharset: the character set " + charset + " is unknown");
    return charset;
}

void uvac_CompareMetadata(CallContext& c) {
    const std::string scriptFile = TextOrEmpty(c.arg(2));
    const std::string scriptCharset = ScriptCharsetOption(TextOrEmpty(c.arg(3)));
    TDBComparer cmp;
    cmp.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionMode::udDescribe;
    cmp.Options.FldCharsetCompare = true;
    ApplyCompareMetadataOptions(TextOrEmpty(c.arg(3)), cmp);

    std::optional<CallbackBlock> callback;
    if (!Trim(TextOrEmpty(c.arg(4))).empty()) callback.emplace(*c.block, TextOrEmpty(c.arg(4)));
    const std::function<void(const std::string&)> log = [&callback](const std::string& line) {
        if (callback) callback->Notify(Value::text(line));
    };

    const Side master = Resolve(c, 0, "Master database");
    const Side target = Resolve(c, 1, "Target database");
    TDBStructure masterStructure, targetStructure;
    Extract(target, targetStructure, cmp.IBServerOptions, log, scriptCharset);
    // One server for reading a master script and for writing: the target database's (one of ODS 12
    // is Firebird 3 whatever is named).
    if (target.file.empty()) cmp.IBServerOptions.SQLServerVersion = TargetServer(targetStructure.Objs);
    targetStructure.Objs.IBServerOptions.SQLServerVersion = cmp.IBServerOptions.SQLServerVersion;
    Extract(master, masterStructure, cmp.IBServerOptions, log, scriptCharset);
    if (!target.file.empty()) targetStructure.Objs.ConnectionOptions.DatabaseName.clear();

    TIBSQLExec exec;
    cmp.DBStructureMaster = &masterStructure;
    cmp.DBStructureTarget = &targetStructure;
    cmp.SQLExec = &exec;
    cmp.OnLogNextLine = log;
    cmp.OnErrorMessage = [&c](const std::string& message) {
        if (c.block) c.block->ReportRuntimeError(EUVABlockError(message, c.block->CurrentStatement, {}));
    };
    cmp.Compare();
    WriteScript(scriptFile, exec.GetScriptText());
}

constexpr BodyEntry kBodies[] = {
    {"uvac_CompareMetadata", uvac_CompareMetadata},
};

}  // namespace

void ApplyCompareMetadataOptions(const std::string& text, TDBComparer& cmp) {
    if (Trim(text).empty()) return;
    TMyStringList list;
    list.SetOptionsText(text);
    for (std::size_t i = 0; i < list.Count(); ++i)
        if (SameText(Trim(TMyStringList::NameOf(list[i])), "ServerVersion"))
            cmp.IBServerOptions.SQLServerVersion =
                ServerVersion(TMyStringList::ValueOf(list[i]), cmp.IBServerOptions.SQLServerVersion);
    static const KindOption kKinds[] = {
        {"Domains", {coDomain}},       {"UDFs", {coFunction}},         {"Generators", {coGenerator}},
        {"Exceptions", {coException}}, {"Tables", {coTable}},          {"Views", {coView}},
        {"Procedures", {coProcedure}}, {"Triggers", {coTrigger}},      {"Indices", {coIndex}},
        {"Roles", {coRole}},           {"Grants", {coGrant, coRoleGrant, coUserGrant, coObjGrant}},
        {"RoleGrants", {coRoleGrant}}, {"UserGrants", {coUserGrant}}, {"ObjectGrants", {coObjGrant}},
        {"PrimaryKeys", {coPrimaryKey}}, {"ForeignKeys", {coForeignKey}}, {"Uniques", {coUnique}},
        {"Checks", {coCheck}},         {"Descriptions", {coDescription}}};
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::string item = Trim(list[i]);
        const bool hasValue = item.find('=') != std::string::npos;
        const std::string name = Trim(TMyStringList::NameOf(item));
        for (const KindOption& k : kKinds) {
            const bool omit = (!hasValue && SameText(item, std::string("Omit") + k.name)) ||
                              (hasValue && SameText(name, k.name) && TMyStringList::ValueOf(item) == "0");
            if (!omit) continue;
            for (TCmpObjType bit : k.kinds) cmp.CompareObjects &= ~(TCmpObjSetType{1} << bit);
        }
    }
}

std::span<const BodyEntry> compareMetadataBodies() { return kBodies; }

}  // namespace tarnwick::block
