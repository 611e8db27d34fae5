// Procedures under views over views. Firebird 3 re-creates the domains of a procedure's output
// parameters on ALTER PROCEDURE, and refuses that once a view reads a view over the procedure
// ("cannot delete DOMAIN RDB$n"). Such a procedure gets its real body among the views: after the
// views it reads, before the views over the views that read it, as early as it can.
#include "tarnwick/extract/extractor.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <set>

namespace tarnwick {

namespace {
constexpr const char* kCRLF = "\r\n";

// What a procedure's body may use among the views: relations, procedures and functions (as stubs
// so far), exceptions, domains, character sets, generators and collations are all written before.
// Indices and packages come after the views.
bool WrittenBeforeViews(std::int64_t dependencyType) {
    switch (dependencyType) {
        case 0: case 1: case 5: case 7: case 9: case 11: case 14: case 15: case 17: return true;
        default: return false;
    }
}

struct Early {
    std::set<std::string> before;   // views over the views that read the procedure
    std::set<std::string> after;    // views the procedure reads
    std::size_t firstReader = std::numeric_limits<std::size_t>::max();
    bool possible = true;
};
}  // namespace

std::vector<TpFIBExtract::ViewStep> TpFIBExtract::ViewsAndEarlyBodies(
    const std::vector<std::string>& views, const std::vector<std::pair<std::string, std::string>>& viewPairs) {
    std::vector<ViewStep> plain;
    for (const auto& v : views) plain.push_back({v, false});
    // Per-object files stand alone, and without a head no ALTER can be written.
    if (views.size() < 2 || procSources_.empty() || FilePerObject || recreateMode_ || Has(eopCreateProcsOnly) ||
        Has(eopBodyOnly))
        return plain;
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < views.size(); ++i) position.emplace(views[i], i);
    std::map<std::string, std::set<std::string>> viewReads;   // among the selected views
    for (const auto& [dependent, used] : viewPairs)
        if (dependent != used && position.count(dependent) && position.count(used)) viewReads[dependent].insert(used);

    std::map<std::string, std::set<std::string>> readers;   // procedure -> selected views reading it
    {
        Query q(*this, "select distinct rdb$dependent_name, rdb$depended_on_name from rdb$dependencies\r\n"
                       "where (rdb$dependent_type = 1) and (rdb$depended_on_type = 5)");
        while (q.Next())
            if (position.count(q.Str(0)) && procSources_.count(q.Str(1))) readers[q.Str(1)].insert(q.Str(0));
    }
    std::map<std::string, Early> early;
    for (const auto& [procedure, direct] : readers) {
        Early e;
        for (const auto& [view, reads] : viewReads)
            for (const auto& r : reads)
                if (direct.count(r)) e.before.insert(view);
        if (e.before.empty()) continue;
        for (const auto& r : direct) e.firstReader = std::min(e.firstReader, position[r]);
        early.emplace(procedure, std::move(e));
    }
    if (early.empty()) {
        CommitRead();
        return plain;
    }
    std::set<std::string> computedLater;   // tables whose computed columns are made after the views
    for (const auto& c : pendingComputed_) computedLater.insert(c.table);
    {
        Query q(*this, "select rdb$dependent_name, rdb$depended_on_name, rdb$depended_on_type from rdb$dependencies\r\n"
                       "where (rdb$dependent_type = 5) and (rdb$package_name is null)");
        while (q.Next()) {
            const auto it = early.find(q.Str(0));
            if (it == early.end()) continue;
            const std::string used = q.Str(1);
            const std::int64_t type = q.Int(2);
            if (!WrittenBeforeViews(type) || computedLater.count(used)) it->second.possible = false;
            else if (position.count(used)) it->second.after.insert(used);
        }
    }
    CommitRead();
    for (auto it = early.begin(); it != early.end();) it = it->second.possible ? std::next(it) : early.erase(it);

    // The views keep their order but for the views that wait for a body; a body goes just before
    // its first reader when what it reads is written by then. A body that reads what must wait for
    // it (through other bodies) stays with the others after the triggers.
    while (!early.empty()) {
        struct Node {
            ViewStep step;
            std::size_t rank;
            std::vector<std::size_t> needs;
        };
        std::vector<Node> nodes;
        for (std::size_t i = 0; i < views.size(); ++i) nodes.push_back({{views[i], false}, 2 * i + 1, {}});
        for (const auto& [procedure, e] : early) {
            const std::size_t at = nodes.size();
            nodes.push_back({{procedure, true}, 2 * e.firstReader, {}});
            for (const auto& v : e.after) nodes[at].needs.push_back(position[v]);
            for (const auto& v : e.before) nodes[position[v]].needs.push_back(at);
        }
        for (std::size_t i = 0; i < views.size(); ++i)
            for (const auto& r : viewReads[views[i]]) nodes[i].needs.push_back(position[r]);
        std::vector<bool> done(nodes.size(), false);
        std::vector<ViewStep> steps;
        for (;;) {
            std::size_t best = nodes.size();
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                if (done[i] || (best < nodes.size() && nodes[best].rank <= nodes[i].rank)) continue;
                bool ready = true;
                for (const std::size_t n : nodes[i].needs) ready = ready && done[n];
                if (ready) best = i;
            }
            if (best == nodes.size()) break;
            done[best] = true;
            steps.push_back(nodes[best].step);
        }
        if (steps.size() == nodes.size()) return steps;
        bool dropped = false;
        for (std::size_t i = views.size(); i < nodes.size(); ++i)
            if (!done[i]) dropped = early.erase(nodes[i].step.name) > 0 || dropped;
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
            const auto it = procSources_.find(step.name);
            bodies += ProcedureBodyStatement(it->second);
            // Written: the bodies pass after the triggers leaves it out.
            procSources_.erase(it);
            continue;
        }
        flushBodies();
        const auto it = viewSources_.find(step.name);
        if (it == viewSources_.end()) continue;
        if (FilePerObject) WriteObjectFile(it->second.body, step.name, false, "view");
        else Write(it->second.body);
    }
    flushBodies();
}

}  // namespace tarnwick
