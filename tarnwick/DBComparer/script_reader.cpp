#include "tarnwick/DBComparer/script_reader.h"

#include <glob.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tarnwick/DBComparer/body_parser.h"
#include "tarnwick/DBComparer/ib_parser.h"

namespace tarnwick::dbc {

std::vector<std::string> ExpandMask(const std::string& mask) {
    if (mask.find_first_of("*?[") == std::string::npos) return {mask};
    glob_t g{};
    std::vector<std::string> files;
    if (glob(mask.c_str(), 0, nullptr, &g) == 0)
        for (std::size_t i = 0; i < g.gl_pathc; ++i) files.emplace_back(g.gl_pathv[i]);
    globfree(&g);
    std::sort(files.begin(), files.end());
    return files;
}

bool TIBScriptExtract::ExtractDatabase() {
    std::vector<std::pair<std::string, std::string>> scripts;
    Messages.Clear();
    for (const std::string& mask : ScriptFiles) {
        const std::vector<std::string> files = ExpandMask(mask);
        if (files.empty()) Messages.Add("No script file matches " + mask, TMsgManager::kError);
        for (const std::string& f : files) {
            std::ifstream in(f, std::ios::binary);
            if (!in) {
                Messages.Add("Cannot read the script file " + f, TMsgManager::kError);
                continue;
            }
            std::ostringstream text;
            text << in.rdbuf();
            scripts.emplace_back(f, text.str());
        }
    }
    if (Messages.HasErrors()) {
        for (const auto& m : Messages.Items())
            if (OnErrorMessage) OnErrorMessage(m.Text);
        return false;
    }
    return ExtractTexts(scripts);
}

bool TIBScriptExtract::ExtractTexts(const std::vector<std::pair<std::string, std::string>>& scripts) {
    if (!DBStructure) {
        Messages.Add("TIBScriptExtract.ExtractDatabase(): DBStructure not assigned.", TMsgManager::kError);
        return false;
    }
    TObjs& objs = DBStructure->Objs;
    DBStructure->Clear();
    objs.SourceKind = 2;
    objs.DatabaseType = TDatabaseType::dbInterBase;
    TIbParser parser(&objs);
    parser.OnLogNextLine = OnLogNextLine;
    for (const auto& [name, text] : scripts) parser.ParseScript(text, name);
    Messages.AddFrom(&parser.Messages);
    if (!parser.Messages.HasErrors()) {
        parser.LinkDependencies();
        TMsgManager bodies;
        LinkAllBodies(objs, bodies);
        Messages.AddFrom(&bodies);
    }
    for (const auto& m : Messages.Items())
        if (m.Kind == TMsgManager::kError && OnErrorMessage) OnErrorMessage(TMsgManager::Format(m));
    return !Messages.HasErrors();
}

}  // namespace tarnwick::dbc
