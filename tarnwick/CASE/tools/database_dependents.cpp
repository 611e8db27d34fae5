// What calls an object the model's script leaves out is left out too, and named: otherwise the
// script would create it and fail (a view over a PSQL function, a procedure over a view that is
// not generated ...).
#include "tarnwick/CASE/tools/database_model.h"

#include "fbapi/statement.h"
#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/note_view.h"
#include "tarnwick/CASE/stored_source.h"
#include "tarnwick/CASE/table.h"
#include "tarnwick/engine/text_routines.h"

#include <cctype>
#include <map>
#include <set>
#include <tuple>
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
        long long type;  // 1 view, 2 trigger, 3 computed column, 5 procedure, 6 check, 7 domain check
        std::string table, column;  // a computed column's (names may hold dots)
    };
    // A computed column's own domain and a check's trigger, as the dependencies name them.
    std::map<std::string, std::pair<std::string, std::string>> computed;  // RDB$n -> table, column
    std::map<std::string, std::pair<std::string, int>> checks;            // trigger -> table, check's place
    {
        fbapi::Statement q(tr, "SELECT RF.RDB$FIELD_SOURCE, RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME FROM RDB$RELATION_FIELDS RF "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                               // a view's column shares its table column's domain
                               "WHERE F.RDB$COMPUTED_BLR IS NOT NULL AND R.RDB$VIEW_BLR IS NULL "
                               "AND COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0", false);
        q.execute(tr);
        while (q.fetch()) computed[Trim(q.getText(0))] = {Trim(q.getText(1)), Trim(q.getText(2))};
    }
    {
        // In the order the model reads its checks: by table, then by constraint name.
        fbapi::Statement q(tr, "SELECT RC.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_NAME, CC.RDB$TRIGGER_NAME "
                               "FROM RDB$RELATION_CONSTRAINTS RC JOIN RDB$CHECK_CONSTRAINTS CC "
                               "ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                               "WHERE RC.RDB$CONSTRAINT_TYPE = 'CHECK' ORDER BY 1, 2", false);
        q.execute(tr);
        std::string table, constraint;
        int place = -1;
        while (q.fetch()) {
            const std::string t = Trim(q.getText(0)), c = Trim(q.getText(1));
            if (t != table) place = -1;
            if (t != table || c != constraint) ++place;
            table = t;
            constraint = c;
            checks[Trim(q.getText(2))] = {t, place};
        }
    }
    std::vector<Dependency> deps;
    {
        // a packaged routine is named by its package, the object left out; a column read names
        // the column too, which may be left out alone
        fbapi::Statement q(tr, "SELECT DISTINCT RDB$DEPENDENT_NAME, COALESCE(RDB$PACKAGE_NAME, RDB$DEPENDED_ON_NAME), "
                               "RDB$DEPENDENT_TYPE, RDB$DEPENDED_ON_TYPE, RDB$FIELD_NAME "
                               "FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_TYPE IN (1, 2, 3, 5) "
                               "AND RDB$DEPENDED_ON_TYPE IN (0, 1, 5, 15, 18, 19)", false);
        q.execute(tr);
        while (q.fetch()) {
            std::string dependent = Trim(q.getText(0)), table, column;
            long long type = q.getInt64(2);
            if (type == 3) {
                const auto c = computed.find(dependent);
                if (c == computed.end()) {
                    // a domain's own: its check
                    if (dependent.starts_with("RDB$")) continue;
                    type = 7;
                } else {
                    std::tie(table, column) = c->second;
                    dependent = table + "." + column;
                }
            } else if (type == 2 && checks.contains(dependent)) {
                type = 6;
            }
            const std::string on = Trim(q.getText(1));
            deps.push_back({dependent, on, type, table, column});
            const long long onType = q.getInt64(3);
            if ((onType == 0 || onType == 1) && !q.isNull(4))
                deps.push_back({dependent, on + "." + Trim(q.getText(4)), type, table, column});
        }
    }
    // Firebird 3 records no dependency of a view on a function it calls: the text tells.
    struct Function {
        std::string package, name, on;  // as called, what is left out
    };
    std::vector<Function> functions;
    for (const auto& [name, kind] : out)
        if (kind == "function ") functions.push_back({{}, name, name});
    {
        fbapi::Statement q(tr, "SELECT RDB$PACKAGE_NAME, RDB$FUNCTION_NAME FROM RDB$FUNCTIONS "
                               "WHERE RDB$PACKAGE_NAME IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0", false);
        q.execute(tr);
        while (q.fetch()) functions.push_back({Trim(q.getText(0)), Trim(q.getText(1)), Trim(q.getText(0))});
    }
    auto textCalls = [&](const std::string& dependent, const std::string& text, long long type) {
        for (const auto& f : functions)
            if (CallsName(text, f.package, f.name)) deps.push_back({dependent, f.on, type, {}, {}});
    };
    for (const auto& v : doc.GetViewList()) textCalls(v.object->Name, v.object->Body, 1);
    for (auto& p : doc.Procedures.items) textCalls(p->Name, p->Source, 5);
    for (const auto& t : doc.GetTriggerList()) textCalls(t.object->Name, t.object->Body, 2);
    for (auto& d : doc.Domains.items) textCalls(d->Name, d->Check, 7);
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
            if (d.type == 7) {
                // the domain stays, and with it every column of that type: its check alone goes
                for (auto& x : doc.Domains.items)
                    if (x->Name == d.dependent && !x->Check.empty()) {
                        x->Check.clear();
                        if (warn)
                            warn("the check of domain " + x->Name + " uses the " + on->second + d.on + "; it is not generated");
                    }
            } else if (d.type == 3) {
                // the column alone: the table and its other columns stay
                for (const auto& t : doc.GetTableList()) {
                    if (t.object->Name != d.table) continue;
                    for (auto& f : t.object->Fields.items)
                        if (f->Name == d.column)
                            again |= leaveOut(f->Generate, d.dependent, "column ",
                                              "the computed column " + d.dependent + " uses the " + on->second + d.on +
                                                  "; it is not generated");
                }
            } else if (d.type == 6) {
                const auto& [table, place] = checks[d.dependent];
                for (const auto& t : doc.GetTableList())
                    if (t.object->Name == table && place < static_cast<int>(t.object->Checks.items.size()))
                        leaveOut(t.object->Checks.items[place]->Generate, d.dependent, "check ",
                                 "a check of table " + table + " uses the " + on->second + d.on + "; it is not generated");
            } else if (d.type == 5) {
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
