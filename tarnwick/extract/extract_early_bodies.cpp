// Procedures under views over views. Firebird 3 re-creates the domains of a procedure's output
// parameters on ALTER PROCEDURE, and refuses that once a view reads a view over the procedure
// ("cannot delete DOMAIN RDB$n"). Such a procedure gets its real body among the views: after the
// views it reads, before the views over the views that read it, as early as it can. The view
// recreate script drops the views over such a procedure before it switches the body off. A package
// whose procedure such views read is handled alike: its body is made among the views, and the
// recreate script drops the views over it before it drops the body.
//
// The same domains reach further: a view column over a procedure's output has the procedure's own
// parameter domain until the procedure gets its real head, and a routine typed by that column
// (TYPE OF COLUMN) takes that domain too. The real head drops the domain: Firebird 3 refuses that
// once a view reads it through the typed routine, and the typed routine would be left with a dropped
// domain. So a typed routine's real head always follows the real head of the routine it is typed
// through: among the views (a routine there brings the other with it) and in the bodies after the
// triggers (ExtractRoutineBodies), packages (whose headers and bodies re-create their domains) alike.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace tarnwick {

namespace {
constexpr const char* kCRLF = "\r\n";

// What a procedure's body may use among the views: relations, procedures and functions (as stubs
// so far), exceptions, domains, character sets, generators and collations are all written before,
// and so are package headers, all a call into a package needs. Indices come after the rows.
bool WrittenBeforeViews(std::int64_t dependencyType) {
    switch (dependencyType) {
        case 0: case 1: case 5: case 7: case 9: case 11: case 14: case 15: case 17: return true;
        default: return false;
    }
}

// What must come first for each node, and its place when several are ready (lowest first).
struct Ranked {
    std::size_t rank;
    std::vector<std::size_t> needs;
};

// The nodes in an order that puts each after what it needs; nodes on a loop, or after one, are left out.
std::vector<std::size_t> RankedOrder(const std::vector<Ranked>& nodes) {
    std::vector<bool> done(nodes.size(), false);
    std::vector<std::size_t> order;
    for (;;) {
        std::size_t best = nodes.size();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (done[i] || (best < nodes.size() && nodes[best].rank <= nodes[i].rank)) continue;
            bool ready = true;
            for (const std::size_t n : nodes[i].needs) ready = ready && done[n];
            if (ready) best = i;
        }
        if (best == nodes.size()) return order;
        done[best] = true;
        order.push_back(best);
    }
}

struct Early {
    std::set<std::string> before;    // views over the views that read the procedure
    std::set<std::string> after;     // views the procedure reads
    std::set<std::string> indices;   // indices its PLANs name
    std::size_t firstReader = std::numeric_limits<std::size_t>::max();
    std::string lateReason;          // why it stays after the triggers
};
}  // namespace

std::vector<TpFIBExtract::ViewStep> TpFIBExtract::ViewsAndEarlyBodies(
    const std::vector<std::string>& views, const std::vector<std::pair<std::string, std::string>>& viewPairs) {
    std::vector<ViewStep> plain;
    for (const auto& v : views) plain.push_back({v, false, {}, false});
    // Per-object files stand alone, and without a head no ALTER can be written.
    if (views.size() < 2 || (procSources_.empty() && packageSources_.empty()) || FilePerObject ||
        Has(eopCreateProcsOnly) || Has(eopBodyOnly))
        return plain;
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < views.size(); ++i) position.emplace(views[i], i);
    std::map<std::string, std::set<std::string>> viewReads;   // among the selected views
    for (const auto& [dependent, used] : viewPairs)
        if (dependent != used && position.count(dependent) && position.count(used)) viewReads[dependent].insert(used);

    // A routine is a standalone procedure (false, name) or a package with a body to write (true, name).
    using Routine = std::pair<bool, std::string>;
    auto hasBody = [&](const std::string& package) {
        const auto it = packageSources_.find(package);
        return it != packageSources_.end() && !it->second.body.empty();
    };
    std::map<Routine, std::set<std::string>> readers;   // routine -> selected views reading it
    {
        Query q(*this, "select distinct rdb$dependent_name, rdb$depended_on_name, rdb$package_name from rdb$dependencies\r\n"
                       "where (rdb$dependent_type = 1) and (rdb$depended_on_type = 5)");
        while (q.Next()) {
            if (!position.count(q.Str(0))) continue;
            if (q.IsNull(2) && procSources_.count(q.Str(1))) readers[{false, q.Str(1)}].insert(q.Str(0));
            else if (!q.IsNull(2) && hasBody(q.Str(2))) readers[{true, q.Str(2)}].insert(q.Str(0));
        }
    }
    std::map<Routine, Early> early;
    for (const auto& [routine, direct] : readers) {
        Early e;
        for (const auto& [view, reads] : viewReads)
            for (const auto& r : reads)
                if (direct.count(r)) e.before.insert(view);
        if (e.before.empty()) continue;
        for (const auto& r : direct) e.firstReader = std::min(e.firstReader, position[r]);
        early.emplace(routine, std::move(e));
    }
    // (typed, first) among the routines that may come here: a routine among the views typed by a view
    // column over first's output brings first's real head here too, before its own.
    auto asRoutine = [](const RoutineRef& r) { return Routine(r.first == rkPackage, r.second); };
    auto mayComeHere = [&](const RoutineRef& r) {
        return r.first == rkPackage ? hasBody(r.second) : r.first == rkProcedure && procSources_.count(r.second) > 0;
    };
    std::vector<std::pair<Routine, Routine>> typedPairs;
    for (const auto& [typed, first] : typedThrough_)
        if (typed != first && mayComeHere(typed) && mayComeHere(first))
            typedPairs.emplace_back(asRoutine(typed), asRoutine(first));
    for (bool grown = !early.empty(); grown;) {
        grown = false;
        for (const auto& [typed, first] : typedPairs) {
            if (!early.count(typed) || early.count(first)) continue;
            Early e;
            if (const auto it = readers.find(first); it != readers.end())
                for (const auto& r : it->second) e.firstReader = std::min(e.firstReader, position[r]);
            e.firstReader = std::min(e.firstReader, early.at(typed).firstReader);
            early.emplace(first, std::move(e));
            grown = true;
        }
    }
    if (early.empty()) {
        CommitRead();
        return plain;
    }
    std::set<std::string> computedLater, lateKeys;   // tables whose computed columns are made after the views
    for (const auto& c : pendingComputed_) {
        computedLater.insert(c.table);
        lateKeys.insert(c.key);
    }
    {
        // A package's header counts only when it waits for the views (TYPE OF COLUMN of a view column):
        // it is then altered to its real text just before the body.
        Query q(*this, "select rdb$dependent_name, rdb$depended_on_name, rdb$depended_on_type, rdb$dependent_type,\r\n"
                       "rdb$field_name\r\n"
                       "from rdb$dependencies\r\n"
                       "where ((rdb$dependent_type = 5) and (rdb$package_name is null)) or (rdb$dependent_type in (18, 19))");
        while (q.Next()) {
            const bool package = q.Int(3) != 5;
            const auto it = early.find({package, q.Str(0)});
            if (it == early.end()) continue;
            if (q.Int(3) == 18 && packageSources_.at(q.Str(0)).stubHead.empty()) continue;
            const std::string used = q.Str(1);
            const std::int64_t type = q.Int(2);
            Early& e = it->second;
            // The recreate script drops nothing such a body could use before it is back.
            // Only the late columns themselves wait: another column of the table (a TYPE OF COLUMN)
            // stands from the start, and so does the table itself (Firebird adds a row without a
            // column to every read, and one reading the late column, SELECT * too, names it).
            const bool late = computedLater.count(used) && !q.IsNull(4) && lateKeys.count(ComputedKey(used, q.Str(4)));
            if (recreateMode_ || (WrittenBeforeViews(type) && !late)) {
                if (position.count(used)) e.after.insert(used);
            } else if (type == 10) {
                e.indices.insert(used);
            } else if (e.lateReason.empty()) {
                e.lateReason = WrittenBeforeViews(type) ? "it reads table " + Quote(used) +
                                                              ", whose computed columns are made after the views"
                                                        : "it uses " + Quote(used) + ", made after the views";
            }
        }
    }
    // A plain index of a table can as well be made before the rows: the body gets it first.
    std::map<std::string, IndexText> plainIndices;
    if (Has(eopExtractIndices) &&
        std::any_of(early.begin(), early.end(), [](const auto& e) { return !e.second.indices.empty(); }))
        for (IndexText& ix : ReadIndices())
            if (!ix.expression && !ix.late && !ix.text.empty() && !computedLater.count(ix.table))
                plainIndices.emplace(ix.name, std::move(ix));
    CommitRead();
    auto keepLate = [&](const Routine& routine, const std::string& reason) {
        (routine.first ? latePackageNotes_ : lateBodyNotes_)[routine.second] = reason;
    };
    for (auto it = early.begin(); it != early.end();) {
        for (const auto& ix : it->second.indices)
            if (!plainIndices.count(ix) && it->second.lateReason.empty())
                it->second.lateReason = "it uses index " + Quote(ix) + ", made after the views";
        if (it->second.lateReason.empty()) {
            ++it;
            continue;
        }
        // One brought here only by a routine typed through it has no views over views to explain.
        if (!it->second.before.empty()) keepLate(it->first, it->second.lateReason);
        it = early.erase(it);
    }
    // A routine typed through another whose real head stays after the triggers stays there too, after it.
    auto settle = [&] {
        for (bool dropped = true; dropped;) {
            dropped = false;
            for (const auto& [typed, first] : typedPairs) {
                if (!early.count(typed) || early.count(first)) continue;
                if (!early.at(typed).before.empty())
                    keepLate(typed, "it is typed by a view column over " + Quote(first.second) +
                                        ", whose real head stays after the triggers");
                early.erase(typed);
                dropped = true;
            }
        }
    };

    // The views keep their order but for the views that wait for a body; a body goes just before
    // its first reader when what it reads is written by then. A body that reads what must wait for
    // it (through other bodies) stays with the others after the triggers.
    for (;;) {
        settle();
        if (early.empty()) break;
        std::vector<ViewStep> steps;
        std::vector<Routine> routines;
        std::vector<Ranked> nodes;
        for (std::size_t i = 0; i < views.size(); ++i) {
            steps.push_back({views[i], false, {}, false});
            routines.push_back({false, views[i]});
            nodes.push_back({2 * i + 1, {}});
        }
        for (const auto& [routine, e] : early) {
            const std::size_t at = nodes.size();
            steps.push_back({routine.second, true, {}, routine.first});
            routines.push_back(routine);
            for (const auto& ix : e.indices) steps.back().indices.push_back(plainIndices.at(ix));
            nodes.push_back({2 * e.firstReader, {}});
            for (const auto& v : e.after) nodes[at].needs.push_back(position[v]);
            for (const auto& v : e.before) nodes[position[v]].needs.push_back(at);
        }
        for (std::size_t i = 0; i < views.size(); ++i)
            for (const auto& r : viewReads[views[i]]) nodes[i].needs.push_back(position[r]);
        for (const auto& [typed, first] : typedPairs) {
            const auto t = std::find(routines.begin() + static_cast<std::ptrdiff_t>(views.size()), routines.end(), typed);
            const auto f = std::find(routines.begin() + static_cast<std::ptrdiff_t>(views.size()), routines.end(), first);
            if (t != routines.end() && f != routines.end())
                nodes[static_cast<std::size_t>(t - routines.begin())].needs.push_back(
                    static_cast<std::size_t>(f - routines.begin()));
        }
        const std::vector<std::size_t> order = RankedOrder(nodes);
        if (order.size() == nodes.size()) {
            std::vector<ViewStep> ordered;
            for (const std::size_t i : order) ordered.push_back(steps[i]);
            return ordered;
        }
        std::vector<bool> done(nodes.size(), false);
        for (const std::size_t i : order) done[i] = true;
        bool dropped = false;
        for (std::size_t i = views.size(); i < nodes.size(); ++i) {
            if (done[i] || !early.count(routines[i])) continue;
            if (!early.at(routines[i]).before.empty()) keepLate(routines[i], "it reads views that wait for it");
            early.erase(routines[i]);
            dropped = true;
        }
        if (!dropped) break;
    }
    return plain;
}

void TpFIBExtract::WriteViewsAndEarlyBodies(const std::vector<std::string>& views,
                                            const std::vector<std::pair<std::string, std::string>>& viewPairs) {
    const std::vector<ViewStep> steps = ViewsAndEarlyBodies(views, viewPairs);
    std::string bodies;
    auto flushBodies = [&] {
        if (bodies.empty()) return;
        if (Has(eopDontUseSetTerm)) Write(bodies);
        else Write(std::string(kCRLF) + "SET TERM ^ ;" + kCRLF + kCRLF + bodies + "SET TERM ; ^" + kCRLF + kCRLF);
        bodies.clear();
    };
    for (const ViewStep& step : steps) {
        if (step.procedure) {
            for (const IndexText& ix : step.indices) {
                if (!earlyIndices_.insert(ix.name).second) continue;
                flushBodies();
                Fire(OnAfterExtractMetaObject, ekIndex, ix.name);
                Write(std::string(kCRLF) + ix.text + kCRLF);
                Fire(OnBeforeExtractMetaObject, ekIndex, ix.name);
            }
            if (step.package) {
                ObjectSource& s = packageSources_.at(step.name);
                if (!s.stubHead.empty()) bodies += EndLine(AlteredPackageHeader(step.name, s.head)) + Terminator() + kCRLF + kCRLF;
                bodies += EndLine(PackageBodyStatement(step.name, s)) + Terminator() + kCRLF + kCRLF + kCRLF;
                // Written: the passes after the views leave it out.
                s.stubHead.clear();
                s.body.clear();
                continue;
            }
            const auto it = procSources_.find(step.name);
            bodies += ProcedureBodyStatement(it->second);
            // Written: the bodies pass after the triggers leaves it out.
            procSources_.erase(it);
            continue;
        }
        flushBodies();
        const auto it = viewSources_.find(step.name);
        if (it == viewSources_.end()) continue;
        if (FilePerObject && !recreateMode_) WriteObjectFile(it->second.body, step.name, false, "view");
        else Write(it->second.body);
    }
    flushBodies();
}

void TpFIBExtract::DropViewsOverProcedures(const std::vector<std::string>& views,
                                           const std::vector<std::pair<std::string, std::string>>& viewPairs,
                                           const UnderViews& under) {
    if (under.views.empty()) return;
    // A view goes after the views that read it and after the switched-off bodies of the procedures
    // that read it; a body is switched off once the views that read the procedure are gone.
    std::vector<ViewStep> steps;
    std::vector<Ranked> nodes;
    std::map<std::string, std::size_t> viewAt, procedureAt;
    for (std::size_t i = views.size(); i-- > 0;)
        if (under.views.count(views[i])) {
            viewAt[views[i]] = steps.size();
            steps.push_back({views[i], false, {}, false});
            nodes.push_back({views.size() - i, {}});
        }
    for (const auto& p : under.procedures)
        if (procSources_.count(p)) {
            procedureAt[p] = steps.size();
            steps.push_back({p, true, {}, false});
            nodes.push_back({0, {}});
        }
    std::map<std::string, std::size_t> packageAt;
    for (const auto& p : under.packages)
        if (packageSources_.count(p)) {
            packageAt[p] = steps.size();
            steps.push_back({p, true, {}, true});
            nodes.push_back({0, {}});
        }
    for (const auto& [reader, read] : viewPairs)
        if (viewAt.count(reader) && viewAt.count(read) && reader != read)
            nodes[viewAt[read]].needs.push_back(viewAt[reader]);
    for (const auto& [procedure, view] : under.procedureReads)
        if (procedureAt.count(procedure) && viewAt.count(view))
            nodes[viewAt[view]].needs.push_back(procedureAt[procedure]);
    // Firebird refuses the switching off only while a view stands on a view over the procedure:
    // a view over it that no view reads may go after it (the body may read that view).
    std::set<std::string> readByViews;
    for (const auto& [reader, read] : viewPairs)
        if (reader != read) readByViews.insert(read);
    for (const auto& [view, procedure] : under.viewReads)
        if (procedureAt.count(procedure) && viewAt.count(view) && readByViews.count(view))
            nodes[procedureAt[procedure]].needs.push_back(viewAt[view]);
    for (const auto& [package, view] : under.packageReads)
        if (packageAt.count(package) && viewAt.count(view)) nodes[viewAt[view]].needs.push_back(packageAt[package]);
    for (const auto& [view, package] : under.viewPackageReads)
        if (packageAt.count(package) && viewAt.count(view)) nodes[packageAt[package]].needs.push_back(viewAt[view]);
    std::vector<std::size_t> order = RankedOrder(nodes);
    // A loop cannot be dropped in any order: the rest as they stand, for the server to report.
    std::vector<bool> done(nodes.size(), false);
    for (const std::size_t i : order) done[i] = true;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (!done[i]) order.push_back(i);
    std::vector<std::string> stubs;
    for (const std::size_t i : order) {
        if (steps[i].package) {
            // A header naming the views' columns takes their types until the views are back.
            WritePsqlTexts(stubs);
            stubs.clear();
            const ObjectSource& s = packageSources_.at(steps[i].name);
            Write("DROP PACKAGE BODY " + Quote(steps[i].name) + ";" + kCRLF + kCRLF);
            if (!s.stubHead.empty()) stubs.push_back(AlteredPackageHeader(steps[i].name, s.stubHead));
            continue;
        }
        if (steps[i].procedure) {
            stubs.push_back(SwitchedOffProcedure(procSources_.at(steps[i].name)));
            continue;
        }
        WritePsqlTexts(stubs);
        stubs.clear();
        Write("DROP VIEW " + Quote(steps[i].name) + ";" + kCRLF + kCRLF);
    }
    WritePsqlTexts(stubs);
}

std::vector<std::pair<TpFIBExtract::RoutineRef, TpFIBExtract::RoutineRef>> TpFIBExtract::ReadTypedThroughViews() {
    std::vector<std::pair<RoutineRef, RoutineRef>> pairs;
    typedViews_.clear();
    viewAgain_.clear();
    if (!systemTablesReadOnly_) return pairs;
    // Where each view column comes from: (relation or procedure, its kind, package, its column).
    struct Source {
        std::string name, package, field;
        std::int64_t type = 0;   // 0 table, 1 view, 2 procedure
    };
    std::map<std::pair<std::string, std::string>, Source> sources;
    {
        Query q(*this, "select rf.rdb$relation_name, rf.rdb$field_name, vr.rdb$relation_name, vr.rdb$context_type,\r\n"
                       "vr.rdb$package_name, rf.rdb$base_field\r\n"
                       "from rdb$relation_fields rf\r\n"
                       "join rdb$view_relations vr on (vr.rdb$view_name = rf.rdb$relation_name) and "
                       "(vr.rdb$view_context = rf.rdb$view_context)\r\n"
                       "where rf.rdb$base_field is not null");
        while (q.Next()) sources[{q.Str(0), q.Str(1)}] = Source{q.Str(2), q.Str(4), q.Str(5), q.Int(3)};
    }
    // The routine whose output parameter a view column is, through views over views.
    auto origin = [&](std::string view, std::string column) -> std::optional<RoutineRef> {
        for (std::size_t depth = 0; depth <= sources.size(); ++depth) {
            const auto it = sources.find({view, column});
            if (it == sources.end()) return std::nullopt;
            const Source& s = it->second;
            if (s.type == 2) return s.package.empty() ? RoutineRef(rkProcedure, s.name) : RoutineRef(rkPackage, s.package);
            if (s.type != 1) return std::nullopt;
            view = s.name;
            column = s.field;
        }
        return std::nullopt;
    };
    Query q(*this, "select rdb$procedure_name, rdb$package_name, rdb$relation_name, rdb$field_name, 0\r\n"
                   "from rdb$procedure_parameters where rdb$relation_name is not null\r\n"
                   "union all\r\n"
                   "select rdb$function_name, rdb$package_name, rdb$relation_name, rdb$field_name, 1\r\n"
                   "from rdb$function_arguments where rdb$relation_name is not null");
    while (q.Next()) {
        const auto first = origin(q.Str(2), q.Str(3));
        if (!first) continue;
        const RoutineRef typed = q.IsNull(1) ? RoutineRef(q.Int(4) == 1 ? rkFunction : rkProcedure, q.Str(0))
                                             : RoutineRef(rkPackage, q.Str(1));
        if (typed != *first) typedViews_.push_back({typed, q.Str(2), *first});
        const std::pair<RoutineRef, RoutineRef> pair(typed, *first);
        if (typed != *first && std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
    }
    return pairs;
}

std::vector<std::string> TpFIBExtract::ViewsAgain(const RoutineRef& typed) {
    // Firebird keeps a view's columns as the connection first read them: a body or check that read the
    // view before first's real head leaves typed's parameter on a domain the ALTER PROCEDURE dropped.
    // The view made again (same text) is read afresh.
    std::vector<std::string> texts;
    if (FilePerObject || recreateMode_ || Has(eopBodyOnly)) return texts;
    for (const auto& t : typedViews_) {
        if (t.typed != typed || RoutinePending(t.first)) continue;
        const auto it = viewAgain_.find(t.view);
        if (it == viewAgain_.end() || it->second.empty()) continue;
        texts.push_back(it->second);
        it->second.clear();   // once is enough: the connection reads it afresh from here on
    }
    return texts;
}

bool TpFIBExtract::RoutinePending(const RoutineRef& r) const {
    switch (r.first) {
        case rkProcedure: return procSources_.count(r.second) > 0;
        case rkFunction: {
            const auto it = functionSources_.find(r.second);
            return it != functionSources_.end() && it->second.external.empty();
        }
        default: {
            const auto it = packageSources_.find(r.second);
            return it != packageSources_.end() && (!it->second.body.empty() || !it->second.stubHead.empty());
        }
    }
}

void TpFIBExtract::ExtractRoutineBodies() {
    // Procedures, functions, then packages, as each list orders them; a routine typed through another
    // moves after it.
    std::vector<RoutineRef> steps;
    for (const auto& name : lists_[ekProcedure])
        if (procSources_.count(name) && std::find(steps.begin(), steps.end(), RoutineRef(rkProcedure, name)) == steps.end())
            steps.emplace_back(rkProcedure, name);
    for (const auto& name : lists_[ekUDF])
        if (functionSources_.count(name) && std::find(steps.begin(), steps.end(), RoutineRef(rkFunction, name)) == steps.end())
            steps.emplace_back(rkFunction, name);
    for (const auto& [name, s] : packageSources_) steps.emplace_back(rkPackage, name);
    std::vector<Ranked> nodes;
    for (std::size_t i = 0; i < steps.size(); ++i) nodes.push_back({i, {}});
    for (const auto& [typed, first] : typedThrough_) {
        const auto t = std::find(steps.begin(), steps.end(), typed);
        const auto f = std::find(steps.begin(), steps.end(), first);
        if (t != steps.end() && f != steps.end() && t != f)
            nodes[static_cast<std::size_t>(t - steps.begin())].needs.push_back(static_cast<std::size_t>(f - steps.begin()));
    }
    std::vector<std::size_t> order = RankedOrder(nodes);
    // A loop (which no database the server made holds) keeps the list's order for the rest.
    std::vector<bool> done(steps.size(), false);
    for (const std::size_t i : order) done[i] = true;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (!done[i]) order.push_back(i);
    // Runs of one kind, each written as its own section.
    for (std::size_t at = 0; at < order.size();) {
        const int kind = steps[order[at]].first;
        std::vector<std::string> names;
        for (; at < order.size() && steps[order[at]].first == kind; ++at) names.push_back(steps[order[at]].second);
        if (kind == rkProcedure) ExtractProcedureBodies(&names);
        else if (kind == rkFunction) ExtractFunctionBodies(&names);
        else ExtractPackageBodies(&names);
    }
    procSources_.clear();
    functionSources_.clear();
    packageSources_.clear();
}

}  // namespace tarnwick
