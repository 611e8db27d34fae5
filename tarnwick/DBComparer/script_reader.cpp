#include "tarnwick/DBComparer/script_reader.h"

#include <glob.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "tarnwick/DBComparer/body_parser.h"
#include "tarnwick/DBComparer/ib_parser.h"
#include "tarnwick/DBComparer/script_charset.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

std::vector<std::string> ExpandMask(const std::string& mask) {
    glob_t g{};
    std::vector<std::string> files;
    if (glob(mask.c_str(), 0, nullptr, &g) == 0)
        for (std::size_t i = 0; i < g.gl_pathc; ++i) files.emplace_back(g.gl_pathv[i]);
    globfree(&g);
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

// The database keeps a column privilege one row a column and privilege, reads them in column order
// and makes one grant of the rows that follow each other with one privilege: a script's column
// privileges are grouped the same way, so that a grant reads alike on both sides.
void GroupColumnGrants(TObjs& objs) {
    struct Row {
        const TGntData* from;
        std::string column;
        char letter;
        int bit;
    };
    static const std::pair<int, char> kLetters[] = {{priv::Select, 'S'}, {priv::Insert, 'I'}, {priv::Update, 'U'},
                                                    {priv::Delete, 'D'}, {priv::References, 'R'}};
    std::vector<const TGntData*> held;
    std::vector<Row> rows;
    for (const auto& [k, g] : objs.Grants) {
        if (g->Columns.empty()) continue;
        held.push_back(g.get());
        for (const auto& [bit, letter] : kLetters)
            if (g->Privileges & bit)
                for (const std::string& c : g->Columns) rows.push_back({g.get(), c, letter, bit});
    }
    if (rows.empty()) return;
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.from->Grantee, a.from->GrantObject, a.from->Grantor, a.column, a.letter) <
               std::tie(b.from->Grantee, b.from->GrantObject, b.from->Grantor, b.column, b.letter);
    });
    std::vector<std::unique_ptr<TGntData>> grouped;
    for (const Row& r : rows) {
        TGntData* cur = grouped.empty() ? nullptr : grouped.back().get();
        if (cur && cur->Grantee == r.from->Grantee && cur->GrantObject == r.from->GrantObject &&
            cur->GrantOption == r.from->GrantOption && cur->Grantor == r.from->Grantor && cur->Privileges == r.bit) {
            if (std::find(cur->Columns.begin(), cur->Columns.end(), r.column) == cur->Columns.end())
                cur->Columns.push_back(r.column);
            continue;
        }
        grouped.push_back(r.from->ColumnGrant(r.bit, {r.column}));
    }
    for (const TGntData* g : held) objs.Grants.Remove(g);
    for (auto& g : grouped) objs.AddGrant(std::move(g));
}

// The database keeps no collation that is its character set's default (isql-fb -x writes none): a
// script's COLLATE naming that default reads as none too.
void DropDefaultCollations(TObjs& objs) {
    objs.ForEachObject([&objs](TDbObj* o) {
        if (!o || o->ObjectKind != ok::Field) return;
        auto* f = static_cast<TFldData*>(o);
        // Of the database's set while that is not known: settled later.
        if (f->Collation.empty() || (f->CharSet.empty() && objs.DBCharSetUnknown)) return;
        const std::string set = UpperCase(f->CharSet.empty() ? objs.IBServerOptions.DBCharSet() : f->CharSet);
        const auto it = objs.CharsetDefaultCollations.find(set);
        if (UpperCase(f->Collation) == (it == objs.CharsetDefaultCollations.end() ? set : UpperCase(it->second)))
            f->Collation.clear();
    });
}

}  // namespace

void SettleScriptCharsets(TObjs& master, TObjs& target) {
    const auto unknown = [](const TObjs& o) { return o.SourceKind == 2 && o.DBCharSetUnknown; };
    const bool both = unknown(master) && unknown(target);
    for (TObjs* script : {&master, &target}) {
        if (!unknown(*script)) continue;
        // Two such scripts keep what SET NAMES says (the comparer writes its own scripts so).
        const TObjs& other = script == &master ? target : master;
        if (!both) script->IBServerOptions.SetDBCharSet(other.IBServerOptions.DBCharSet());
        script->DBCharSetUnknown = false;
        const std::string& set = script->IBServerOptions.DBCharSet();
        const std::string own = set.empty() ? "NONE" : set;
        script->ForEachObject([&own](TDbObj* o) {
            if (!o || o->ObjectKind != ok::Field) return;
            auto* f = static_cast<TFldData*>(o);
            if (SameText(f->CharSet, own)) f->CharSet.clear();
        });
        DropDefaultCollations(*script);
    }
}

bool TIBScriptExtract::ExtractDatabase() {
    Messages.Clear();
    auto error = [this](const std::string& text) {
        Messages.Add(text, TMsgManager::kError);
        if (OnErrorMessage) OnErrorMessage(text);
    };
    if (!DBStructure) {
        error("DBStructure not assigned. (TIBScriptExtract) ");
        return false;
    }
    std::vector<std::string> files;
    std::vector<std::string> unmatched;
    for (const std::string& mask : ScriptFiles) {
        const std::vector<std::string> found = ExpandMask(mask);
        if (found.empty()) unmatched.push_back(mask);
        files.insert(files.end(), found.begin(), found.end());
    }
    if (files.empty()) {
        error("ScriptFileName(s) is empty. (TIBScriptExtract) ");
        return false;
    }
    // A master read without one of its files would have its objects dropped from the target.
    for (const std::string& name : unmatched) error("File not found: " + name);
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const std::string& f : files) {
        std::error_code ec;
        if (!std::filesystem::exists(f, ec)) {
            error("File not found: " + f);
            continue;
        }
        std::ifstream in(f, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        if (!in || std::filesystem::is_directory(f, ec)) {
            error("Script not load: " + f);
            continue;
        }
        scripts.emplace_back(f, text.str());
    }
    if (Messages.HasErrors()) return false;
    return ExtractTexts(scripts);
}

bool TIBScriptExtract::ExtractTexts(const std::vector<std::pair<std::string, std::string>>& scripts) {
    if (!DBStructure) {
        Messages.Add("DBStructure not assigned. (TIBScriptExtract) ", TMsgManager::kError);
        return false;
    }
    TObjs& objs = DBStructure->Objs;
    DBStructure->Clear();
    objs.SourceKind = 2;
    objs.DatabaseType = TDatabaseType::dbInterBase;
    objs.IBServerOptions.SQLServerVersion = ServerVersion;
    TIbParser parser(&objs);
    parser.OnLogNextLine = OnLogNextLine;
    parser.OnProgressUpdate = OnProgressUpdate;
    for (const auto& [name, text] : scripts) {
        const NamedCharset named = CharacterSet.empty() ? ScriptCharsetOf(text) : NamedCharset{CharacterSet, false};
        std::string utf8;
        try {
            const bool recoded = ScriptRecodeSet(named.name).value_or(0) != 0;
            utf8 = ScriptToUtf8(recoded ? ExceptionMessagesAsFileBytes(text) : text, named.name, named.ofDatabase);
        } catch (const std::runtime_error& e) {
            // A name misread would have its object dropped and made again: the script is not read.
            // A script that names no set is read as its bytes stand (NONE).
            Messages.AddAt("Script not read in its character set " + (named.name.empty() ? "NONE" : named.name) +
                               ": " + e.what(),
                           name, 0, 0,
                           TMsgManager::kError);
            continue;
        }
        parser.ClientCharset = ScriptRecodeSet(named.name).value_or(0) == 0 ? "" : named.name;
        parser.ParseScript(IntroducedAsFileBytes(utf8, parser.ClientCharset), name);
    }
    Messages.AddFrom(&parser.Messages);
    if (!Messages.HasErrors()) {
        if (objs.IBServerOptions.IBCompareOptions.IgnoreUVAObjects) objs.RemoveUVAObjects();
        GroupColumnGrants(objs);
        DropDefaultCollations(objs);
        parser.LinkDependencies();
        TMsgManager bodies;
        LinkAllBodies(objs, bodies);
        // The bodies are read kind by kind: their messages go in the order the scripts hold them,
        // so the first one named is the first malformed body of the script.
        std::vector<TMsgData> found = bodies.Items();
        auto place = [&scripts](const TMsgData& m) {
            std::size_t file = 0;
            while (file < scripts.size() && scripts[file].first != m.Source) ++file;
            return std::make_tuple(file, m.Line, m.Column);
        };
        std::stable_sort(found.begin(), found.end(),
                         [&place](const TMsgData& a, const TMsgData& b) { return place(a) < place(b); });
        for (const TMsgData& m : found) Messages.AddAt(m.Text, m.Source, m.Column, m.Line, m.Kind);
    }
    // As a parser reports: the first error is the one shown, the rest are in Messages.
    for (const auto& m : Messages.Items())
        if (m.Kind == TMsgManager::kError) {
            if (OnErrorMessage) OnErrorMessage(TMsgManager::Format(m));
            break;
        }
    return !Messages.HasErrors();
}

}  // namespace tarnwick::dbc
