// What calls an object the model's script leaves out is left out too, and named: otherwise the
// script would create it and fail (a view over a PSQL function, a procedure over a view that is
// not generated ...).
#include "tarnwick/CASE/tools/database_model.h"

#include "fbapi/statement.h"
#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/stored_source.h"
#include "tarnwick/engine/text_routines.h"

#include <cctype>
#include <map>
#include <set>
#include <vector>

namespace tarnwick::model {

void LeaveOutDependents(const fbapi::Transaction& tr, TDocument& doc, const std::function<void(const std::string&)>& warn) {
    // The objects left out, by catalog name, with the words a warning names them by.
    std::map<std::string, std::string> out;
    {
        fbapi::Statement q(tr, "SELECT RDB$FUNCTION_NAME, 'function ' FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                               "AND RDB$PACKAGE_NAME IS NULL UNION ALL SELECT RDB$PACKAGE_NAME, 'package ' FROM RDB$PACKAGES "
                               "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0", false);
        q.execute(tr);
        // The UNION pads 'package ' to the length of 'function '.
        while (q.fetch()) out[Trim(q.getText(0))] = Trim(q.getText(1)) + " ";
    }
    for (auto& p : doc.Procedures.items)
        if (!p->Generate) out[p->Name] = "procedure ";
    for (const auto& v : doc.GetViewList())
        if (!v.object->Generate) out[v.object->Name] = "view ";

    struct Dependency {
        std::string dependent, on;
        long long type;  // 1 view, 2 trigger, 5 procedure
    };
    std::vector<Dependency> deps;
    {
        // a packaged routine is named by its package, the object left out
        fbapi::Statement q(tr, "SELECT DISTINCT RDB$DEPENDENT_NAME, COALESCE(RDB$PACKAGE_NAME, RDB$DEPENDED_ON_NAME), "
                               "RDB$DEPENDENT_TYPE "
                               "FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_TYPE IN (1, 2, 5) "
                               "AND RDB$DEPENDED_ON_TYPE IN (0, 1, 5, 15, 18, 19)", false);
        q.execute(tr);
        while (q.fetch()) deps.push_back({Trim(q.getText(0)), Trim(q.getText(1)), q.getInt64(2)});
    }
    // Firebird 3 records no dependency of a view on a function it calls: the text tells.
    std::vector<std::pair<std::string, std::string>> functions;  // as called, what is left out
    for (const auto& [name, kind] : out)
        if (kind == "function ") functions.emplace_back(name, name);
    {
        fbapi::Statement q(tr, "SELECT RDB$PACKAGE_NAME, RDB$FUNCTION_NAME FROM RDB$FUNCTIONS "
                               "WHERE RDB$PACKAGE_NAME IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0", false);
        q.execute(tr);
        while (q.fetch()) functions.emplace_back(Trim(q.getText(0)) + "." + Trim(q.getText(1)), Trim(q.getText(0)));
    }
    auto textCalls = [&](const std::string& dependent, const std::string& text, long long type) {
        for (const auto& [call, on] : functions)
            if (CallsName(text, call)) deps.push_back({dependent, on, type});
    };
    for (const auto& v : doc.GetViewList()) textCalls(v.object->Name, v.object->Body, 1);
    for (auto& p : doc.Procedures.items) textCalls(p->Name, p->Source, 5);
    for (const auto& t : doc.GetTriggerList()) textCalls(t.object->Name, t.object->Body, 2);
    auto leaveOut = [&](bool& generate, const std::string& name, const std::string& kind, const std::string& text) {
        if (!generate) return false;
        generate = false;
        out[name] = kind;
        if (warn) warn(text);
        return true;
    };
    for (bool again = true; again;) {
        again = false;
        for (const Dependency& d : deps) {
            const auto on = out.find(d.on);
            if (on == out.end() || out.count(d.dependent)) continue;
            const std::string why = d.dependent + " uses the " + on->second + d.on + "; it is not generated";
            if (d.type == 5) {
                for (auto& p : doc.Procedures.items)
                    if (p->Name == d.dependent) again |= leaveOut(p->Generate, p->Name, "procedure ", why);
            } else if (d.type == 1) {
                for (const auto& v : doc.GetViewList()) {
                    if (v.object->Name != d.dependent || !leaveOut(v.object->Generate, v.object->Name, "view ", why)) continue;
                    again = true;
                    // its triggers cannot be created without it
                    for (auto& t : v.object->Triggers.items)
                        leaveOut(t->Generate, t->Name, "trigger ",
                                 "the trigger " + t->Name + " of " + v.object->Name + " is not generated: its view is not");
                }
            } else {
                for (const auto& t : doc.GetTriggerList())
                    if (t.object->Name == d.dependent) again |= leaveOut(t.object->Generate, t.object->Name, "trigger ", why);
            }
        }
    }
}

}  // namespace tarnwick::model
