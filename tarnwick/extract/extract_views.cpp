// Views in dependency order, and the view recreate script: the bodies of dependent procedures
// and table triggers switched off, dependent checks dropped, the views (with every view built
// on them) dropped and created again, then everything restored in reverse order.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/reg_expr.h"
#include "tarnwick/engine/text_routines.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace tarnwick {

namespace {
// Turns the selected views into script text, in one of two ways. ExtractViews settles the order,
// reads each view's columns and source into viewSources_, and hands over to
// WriteViewsAndEarlyBodies or, with eopRecreateScript, to WriteRecreateScript. In the second case
// AddDependentViews must run first, since it widens the view list that every later step filters
// by. The lists in lists_ double as work lists: the recreate script refills the trigger and
// procedure lists before each writer it calls, so the order of those assignments matters as much
// as the order of the calls.
constexpr const char* kCRLF = "\r\n";

// Both halves give (reader, view read). The first finds views over views. The second finds
// relations with a column whose domain (dependent type 3, a computed column) reads a view, so the
// first name can be a table.
const char* kViewPairs =
    "select distinct d1.rdb$dependent_name, v1.rdb$view_name\r\nfrom rdb$dependencies d1, rdb$view_relations v1\r\n"
    "where (d1.rdb$dependent_type = 1) and\r\n(d1.rdb$depended_on_name = v1.rdb$view_name)\r\n%UNION%\r\n"
    "select distinct f2.rdb$relation_name, d2.rdb$depended_on_name\r\n"
    "from rdb$dependencies d2, rdb$relation_fields f2, Rdb$View_Relations vv\r\n"
    "where (d2.rdb$dependent_type = 3) and\r\n(d2.rdb$dependent_name = f2.rdb$field_source)\r\n"
    "and (vv.rdb$view_name = d2.rdb$depended_on_name)";

// Each half is already distinct in itself, so the word passed only decides whether a pair found by
// both halves comes once ("union") or twice ("union all"). The 7 is the length of the marker and
// has to change with it.
std::string ViewPairsSql(const char* unionWord) {
    std::string sql = kViewPairs;
    sql.replace(sql.find("%UNION%"), 7, unionWord);
    return sql;
}
}  // namespace

// Widens lists_[ekView] in place until nothing more depends on it, and returns the routines and
// views that need the special drop order. For example, with view A selected, procedure P reading
// A, view V reading P and view W reading V: P is pulled in because W reads V, V joins the list as
// P's reader, and the next round adds W. The result holds P under procedures and V and W under
// views. Without W, P would not be pulled in and V would stay out of the list.
TpFIBExtract::UnderViews TpFIBExtract::AddDependentViews() {
    std::vector<std::pair<std::string, std::string>> pairs;   // (dependent, depended on)
    // The pairs also name tables whose computed columns read a view: those are no views to drop.
    std::vector<std::string> allViews;
    {
        Query q(*this, "select rdb$relation_name from rdb$relations where rdb$view_blr is not null");
        while (q.Next()) allViews.push_back(q.Str(0));
    }
    {
        Query q(*this, ViewPairsSql("union"));
        while (q.Next())
            if (IndexOfExact(allViews, q.Str(0)) >= 0) pairs.emplace_back(q.Str(0), q.Str(1));
    }
    UnderViews under;
    // (reader, what it reads) of a dependency query; with onlyViews, only pairs whose second is a view.
    auto readPairs = [&](const std::string& columns, const std::string& where, bool onlyViews) {
        // The second column is the caller's choice, so the same query serves for routine names and
        // package names. The onlyViews test is needed where the dependency types (0, 1) let tables
        // through as well as views.
        std::vector<std::pair<std::string, std::string>> found;
        Query q(*this, "select distinct rdb$dependent_name, " + columns + " from rdb$dependencies\r\nwhere " + where);
        while (q.Next())
            if (!onlyViews || IndexOfExact(allViews, q.Str(1)) >= 0) found.emplace_back(q.Str(0), q.Str(1));
        return found;
    };
    const auto procedureReads = readPairs(
        "rdb$depended_on_name",
        "(rdb$dependent_type = 5) and (rdb$depended_on_type in (0, 1)) and (rdb$package_name is null)", true);
    // The second name here is a procedure, so onlyViews has to be false: the test against allViews
    // would throw these pairs away.
    const auto viewReads = readPairs(
        "rdb$depended_on_name", "(rdb$dependent_type = 1) and (rdb$depended_on_type = 5) and (rdb$package_name is null)",
        false);
    // Packages alike: a body reading the views, and views reading the package's procedures.
    std::vector<std::pair<std::string, std::string>> packageReads, viewPackageReads;
    // When systemTablesReadOnly_ is false both package lists stay empty, and the package half of
    // the search below finds nothing.
    if (systemTablesReadOnly_) {
        packageReads = readPairs("rdb$depended_on_name", "(rdb$dependent_type = 19) and (rdb$depended_on_type in (0, 1))",
                                 true);
        viewPackageReads = readPairs(
            "rdb$package_name",
            "(rdb$dependent_type = 1) and (rdb$depended_on_type = 5) and (rdb$package_name is not null)", false);
    }
    CommitRead();
    // The loop below erases pairs as it uses them. The full set is kept because readByView and the
    // later growth of under.views still need the erased ones.
    const auto allPairs = pairs;
    auto readByView = [&](const std::string& view) {
        return std::any_of(allPairs.begin(), allPairs.end(), [&](const auto& p) { return p.second == view; });
    };
    auto& views = lists_[ekView];
    // Each round first closes the list over views on views, then looks for routines that this
    // makes relevant. Readers of those routines may have dependents of their own, hence another
    // round.
    for (;;) {
        // The list grows while it is walked, so views added here are visited in the same pass.
        // That is why the loop goes by index and rereads the size.
        for (std::size_t i = 0; i < views.size(); ++i) {
            // A copy, not a reference: AddOnce can make the vector reallocate while this name is
            // still being compared.
            const std::string view = views[i];
            for (auto it = pairs.begin(); it != pairs.end();) {
                if (it->second != view) {
                    ++it;
                    continue;
                }
                AddOnce(views, it->first);
                it = pairs.erase(it);
            }
        }
        // A procedure (or package) that reads the views and that a view over a view reads: its readers go too.
        auto pull = [&](const std::vector<std::pair<std::string, std::string>>& reads,
                        const std::vector<std::pair<std::string, std::string>>& readers, std::set<std::string>& found) {
            bool added = false;
            for (const auto& [routine, view] : reads) {
                // A routine is taken up once, however many of the views it reads. This also ends
                // the outer loop, since found can only grow up to the number of routines.
                if (found.count(routine) || IndexOfExact(views, view) < 0) continue;
                // A routine qualifies only if at least one of its reader views is itself read by
                // another relation in allPairs.
                const bool overViews = std::any_of(readers.begin(), readers.end(), [&, &name = routine](const auto& r) {
                    return r.second == name && readByView(r.first);
                });
                if (!overViews) continue;
                found.insert(routine);
                // Once the routine qualifies, all its reader views are taken, including those that
                // nothing else reads.
                for (const auto& [reader, read] : readers)
                    if (read == routine) {
                        AddOnce(views, reader);
                        under.views.insert(reader);
                    }
                added = true;
            }
            return added;
        };
        // The result is stored before the package search so that both searches run in every round.
        // Testing them in one short-circuited expression could skip the packages when a procedure
        // was found.
        const bool procedures = pull(procedureReads, viewReads, under.procedures);
        if (!pull(packageReads, viewPackageReads, under.packages) && !procedures) break;
    }
    // With the readers go the views over them.
    for (bool grown = !under.views.empty(); grown;) {
        // Repeats until a pass adds nothing, because a pair may come before the one that brings in
        // the view it reads. The insert stands before "|| grown" so that it is carried out even
        // when grown is already true.
        grown = false;
        for (const auto& [dependent, read] : allPairs)
            if (under.views.count(read) && IndexOfExact(views, dependent) >= 0)
                grown = under.views.insert(dependent).second || grown;
    }
    // The four lists returned are cut down to pairs with both ends among the chosen names, so that
    // a user of them meets no view or routine outside this script.
    for (const auto& r : procedureReads)
        if (under.procedures.count(r.first) && IndexOfExact(views, r.second) >= 0) under.procedureReads.push_back(r);
    for (const auto& r : viewReads)
        if (under.views.count(r.first) && under.procedures.count(r.second)) under.viewReads.push_back(r);
    for (const auto& r : packageReads)
        if (under.packages.count(r.first) && IndexOfExact(views, r.second) >= 0) under.packageReads.push_back(r);
    for (const auto& r : viewPackageReads)
        if (under.views.count(r.first) && under.packages.count(r.second)) under.viewPackageReads.push_back(r);
    return under;
}

// The order of the list is settled before the texts are read, but the texts are read by name and
// kept in a map. The output order therefore comes from the list and the pairs, not from the query.
void TpFIBExtract::ExtractViews() {
    auto& views = lists_[ekView];
    UnderViews under;
    if (Has(eopRecreateScript)) {
        Progress(101, "Analyzing dependencies of views...");
        under = AddDependentViews();
    }
    std::vector<std::pair<std::string, std::string>> pairs;   // (view, relation it reads)
    // With one view or none there is nothing to order, and pairs stays empty for the writers
    // called below.
    if (views.size() > 1) {
        if (!Has(eopRecreateScript)) {
            // In the order the database made them: the replayed catalogue then lists them as the source's does.
            std::map<std::string, std::int64_t> made;
            {
                Query q(*this, "select rdb$relation_name, rdb$relation_id from rdb$relations where rdb$view_blr is not null");
                while (q.Next()) made[q.Str(0)] = q.Int(1);
            }
            // A lower relation id comes first: ids 130 for A and 128 for B give B, A. A name not
            // found in the catalogue counts as INT64_MAX and goes to the end, where the stable
            // sort leaves such names in their given order.
            std::stable_sort(views.begin(), views.end(), [&](const std::string& a, const std::string& b) {
                const auto ia = made.find(a), ib = made.find(b);
                return (ia == made.end() ? INT64_MAX : ia->second) < (ib == made.end() ? INT64_MAX : ib->second);
            });
        }
        {
            Query q(*this, ViewPairsSql("union all"));
            while (q.Next()) pairs.emplace_back(q.Str(0), q.Str(1));
        }
        CommitRead();
        // Runs after the sort by id, so that dependencies have the last word where the two orders
        // disagree.
        OrderByDependencies(views, pairs);
    }
    viewSources_.clear();
    const std::string filter = InFilter(views, "r.rdb$relation_name");
    if (Has(eopIncludeComments) && !Has(eopBodyOnly)) Write(SectionComment("Views"));
    {
        // One row per view column, sorted by view and position, so the rows of one view are
        // adjacent and a change of name marks the end of the previous view. Views without a stored
        // source give no rows and so get no text.
        Query q(*this, "select r.rdb$relation_name,\r\nr.rdb$view_source,\r\nrf.rdb$field_name,\r\nrf.rdb$field_position\r\n"
                       "from rdb$relations r\r\n"
                       "left join rdb$relation_fields rf on r.rdb$relation_name = rf.rdb$relation_name\r\n"
                       "where (not (rdb$view_source is null)) and\r\n" +
                           filter + "\r\norder by r.rdb$relation_name, rf.rdb$field_position");
        std::string name, source, columns;
        bool open = false;
        // Closes the view whose rows have just ended, using name, source and columns as they
        // stand. It must run before those are overwritten for the next view, and once more after
        // the last row.
        auto finish = [&] {
            std::string text;
            if (Has(eopIncludeComments)) text += std::string(kCRLF) + "/* View: " + Quote(name) + " */" + kCRLF;
            // With eopBodyOnly the head and the closing semicolon are both left out, and only the
            // source remains, after the name comment if comments are on.
            if (!Has(eopBodyOnly))
                text += std::string("CREATE ") + (UseCreateOrAlter && Has(eopAlterViewEnabled) ? "OR ALTER " : "") +
                        "VIEW " + Quote(name) + "(" + kCRLF + columns + ")" + kCRLF + "AS";
            text += source;
            if (!Has(eopBodyOnly)) text += std::string(kCRLF) + ";" + kCRLF + kCRLF + kCRLF;
            viewSources_[name] = ObjectSource{true, {}, {}, text, false, {}};
            // Views that a routine's parameter is typed through get a second text as ALTER VIEW.
            // It carries the full head even with eopBodyOnly, and no terminator.
            if (std::any_of(typedViews_.begin(), typedViews_.end(), [&](const TypedView& t) { return t.view == name; }))
                viewAgain_[name] = "ALTER VIEW " + Quote(name) + "(" + kCRLF + columns + ")" + kCRLF + "AS" + source;
            Fire(OnBeforeExtractMetaObject, ekView, name);
        };
        while (q.Next()) {
            const std::string n = q.Str(0);
            if (!open || n != name) {
                if (open) finish();
                open = true;
                name = n;
                columns.clear();
                Fire(OnAfterExtractMetaObject, ekView, name);
                // A source that ends in a bare "with check", in any case, gets the full "WITH
                // CHECK OPTION". One that already ends in OPTION does not match, because the
                // pattern is tied to the end of the text. The line break put in front separates
                // the source from the AS before it.
                source = std::string(kCRLF) +
                         CachedRegExpr(R"((?i)WITH[\x01-\x20]+CHECK[\x01-\x20]*$)").ReplaceAll(Trim(q.Raw(1)),
                                                                                               "WITH CHECK OPTION");
            }
            // The left join gives a row with a null column name for a view that has no column
            // rows. The view is still opened above, but adds nothing to its column list.
            if (q.IsNull(2)) continue;
            // The comma is written before a column rather than after it, so the last one needs no
            // trimming. The test for an empty list prevents a leading comma when the first
            // position is above 0.
            if (q.Int(3) > 0 && !columns.empty()) columns += std::string(",") + kCRLF;
            columns += "    " + Quote(q.Str(2));
        }
        if (open) finish();
    }
    CommitRead();
    if (Has(eopRecreateScript)) {
        WriteRecreateScript(pairs, under);
    } else {
        WriteViewsAndEarlyBodies(views, pairs);
    }
    viewSources_.clear();
}

// Writes the whole script in a fixed order. Everything is read from the catalogue before the first
// statement is written, because the later steps work from these lists. Objects that read the views
// are then neutralised, the views dropped and made again, and the readers restored. Grants and
// descriptions come last, since Firebird removes them together with a dropped view.
void TpFIBExtract::WriteRecreateScript(const std::vector<std::pair<std::string, std::string>>& viewPairs,
                                       const UnderViews& under) {
    auto& views = lists_[ekView];
    auto& triggers = lists_[ekTrigger];
    auto& procs = lists_[ekProcedure];
    const std::string five = "     ";

    Progress(101, "Extracting triggers for updatable views...");
    // Any trigger selection made earlier is replaced here by the user triggers of the listed
    // views. Those triggers disappear when their views are dropped and so have to be created
    // again.
    triggers.clear();
    {
        Query q(*this, "select t.rdb$trigger_name, r.rdb$relation_name\r\nfrom rdb$triggers t\r\n"
                       "left join rdb$relations r on (t.rdb$relation_name = r.rdb$relation_name)\r\n"
                       "where ((t.rdb$system_flag = 0) or (t.rdb$system_flag is null)) and (r.rdb$view_blr is not null)");
        while (q.Next())
            if (IndexOfExact(views, q.Str(1)) >= 0) AddOnce(triggers, q.Str(0));
    }
    Progress(101, triggers.empty() ? five + "No triggers for selected views found."
                                   : five + std::to_string(triggers.size()) +
                                         " triggers for selected views will be recreated.");

    Progress(102, "Extracting dependent procedures/triggers...");
    std::vector<std::string> tableTriggers, procList, viewTriggersReading;
    {
        Query q(*this, "SELECT D1.RDB$DEPENDENT_NAME, D1.RDB$DEPENDENT_TYPE, D1.RDB$DEPENDED_ON_NAME\r\n"
                       "FROM RDB$DEPENDENCIES D1\r\n"
                       "LEFT JOIN RDB$RELATIONS R1 ON ((D1.RDB$DEPENDED_ON_NAME = R1.RDB$RELATION_NAME) AND "
                       "(NOT (R1.RDB$VIEW_BLR IS NULL)))\r\n"
                       "WHERE (D1.RDB$DEPENDED_ON_TYPE IN (1, 0)) AND (D1.RDB$DEPENDENT_TYPE IN (2, 5))  AND "
                       "(R1.RDB$RELATION_NAME IS NOT NULL) AND (D1.RDB$PACKAGE_NAME IS NULL)");
        while (q.Next()) {
            const std::string dependent = q.Str(0);
            // Firebird names the triggers behind check constraints CHECK_ and a number, such as
            // CHECK_12. They are passed over here because their constraints are dropped and added
            // as a whole further down.
            if (IndexOfExact(views, q.Str(2)) < 0 || CachedRegExpr(R"(^CHECK\_[0-9]+$)").Matches(dependent)) continue;
            if (q.Int(1) == 2) {
                // At this point triggers holds exactly the triggers of the listed views, so
                // membership tells the two groups apart: one that is not in it outlives the views
                // and can be switched off and on by ALTER.
                if (IndexOfExact(triggers, dependent) < 0) AddOnce(tableTriggers, dependent);
                else AddOnce(viewTriggersReading, dependent);
            } else {
                AddOnce(procList, dependent);
            }
        }
    }
    Progress(101, five + std::to_string(tableTriggers.size()) + " table triggers and " +
                      std::to_string(procList.size()) + " procedures will be recreated.");
    RecreateDependents others;
    ReadRecreateDependents(others);
    // Adds to tableTriggers, so it has to come before that list becomes the work list. It also
    // needs the package names that the call above has read.
    AddDdlTriggersOverPackages(others, under.packages, tableTriggers);
    CommitRead();
    if (!others.functions.empty() || !others.packages.empty() || !others.computedOff.empty())
        Progress(101, five + std::to_string(others.functions.size()) + " functions, " +
                          std::to_string(others.packages.size()) + " package bodies and " +
                          std::to_string(others.computedOff.size()) + " computed columns will be recreated.");

    Progress(103, "Extracting dependent check constraints...");
    std::vector<std::string> drops, adds, seen;
    {
        // A check constraint has one trigger for insert and one for update with the same source;
        // type 1 (before insert) picks just one of them.
        Query q(*this, "SELECT A.RDB$CONSTRAINT_NAME,\r\nA.RDB$RELATION_NAME,\r\nC.RDB$TRIGGER_SOURCE,\r\n"
                       "D.RDB$DEPENDED_ON_NAME\r\n"
                       "FROM RDB$RELATION_CONSTRAINTS A, RDB$CHECK_CONSTRAINTS B, RDB$TRIGGERS C, RDB$DEPENDENCIES D\r\n"
                       "WHERE (A.RDB$CONSTRAINT_TYPE = 'CHECK') AND\r\n(A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME) AND\r\n"
                       "(B.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME) AND\r\n(C.RDB$TRIGGER_TYPE = 1) AND\r\n"
                       "(D.RDB$DEPENDENT_NAME = C.RDB$TRIGGER_NAME)\r\nORDER BY A.RDB$RELATION_NAME, A.RDB$CONSTRAINT_NAME");
        while (q.Next()) {
            if (IndexOfExact(views, q.Str(3)) < 0) continue;
            const std::string name = q.Str(0);
            // The dependency table has a row for each column read, so a check that uses two
            // columns of a view comes back more than once. Without this test its DROP would be
            // written twice and the second would fail.
            if (IndexOfExact(seen, name) >= 0) continue;
            seen.push_back(name);
            const std::string table = Quote(q.Str(1));
            drops.push_back("ALTER TABLE " + table + " DROP CONSTRAINT " + Quote(name) + ";");
            adds.push_back("ALTER TABLE " + table + " ADD CONSTRAINT " + Quote(name) + kCRLF + EndLine(q.Raw(2)) + ";");
        }
    }
    CommitRead();
    Progress(101, drops.empty() ? five + "No dependent check constraints found."
                                : five + std::to_string(drops.size()) + " check constraints will be recreated.");

    // Stays on until the views are made again, so it covers the switching off, the drops and the
    // new views. It is turned off before the real bodies are written.
    recreateMode_ = true;
    // The view texts in viewSources_ were built before this call, so the change affects only
    // statements put together from here on.
    UseCreateOrAlter = false;
    // A copy, because triggers refers to the shared list, which is about to be given the table
    // triggers. The view triggers are put back near the end.
    const std::vector<std::string> viewTriggers = triggers;
    // A view's trigger that reads another of the views holds that one until its own view is dropped,
    // which may come later: it goes first (it is made again with the others).
    for (const auto& t : viewTriggersReading) Write("DROP TRIGGER " + Quote(t) + ";" + kCRLF + kCRLF);
    triggers = tableTriggers;
    if (!triggers.empty()) {
        Progress(104, "Deactivating dependent table triggers (ALTER TRIGGER with commented body)...");
        ExtractTriggers(1);
        ReconnectAfterEventTriggers();
        Progress(104, five + std::to_string(triggers.size()) + " table triggers deactivated.");
    }
    // The shared list is set to the dependent procedures for the stubs here and the bodies later.
    // procList itself stays intact, as it is needed after procs has been cleared.
    procs = procList;
    if (!procs.empty()) {
        Progress(104, "Deactivating dependent procedures (ALTER PROCEDURE with commented body)...");
        // The procedures passed are held back: their bodies can be switched off only once the
        // views over them are gone, which DropViewsOverProcedures sees to.
        ExtractProcedureStubs(under.procedures);
        Progress(104, five + std::to_string(procs.size()) + " procedures deactivated.");
    }
    SwitchOffDependents(others, under.packages);
    if (!drops.empty()) {
        Progress(106, "Dropping check constraints...");
        for (const auto& s : drops) Write(s + kCRLF + kCRLF);
        Progress(106, five + std::to_string(drops.size()) + " check constraints dropped.");
    }
    // Needed only if something was altered or dropped above. At this point triggers still holds
    // the table triggers, including any DDL triggers added to them, which are the ones already
    // switched off.
    if (!procs.empty() || !others.functions.empty() || !others.packages.empty() || !others.computedOff.empty() ||
        !others.dropsBefore.empty() || !drops.empty())
        ReconnectAfterDdlTriggers(triggers);
    Progress(106, "Dropping views...");
    // These views go first. That is possible because under.views also contains every listed view
    // built on them, so no view dropped later still reads one of them.
    DropViewsOverProcedures(views, viewPairs, under);
    // The list has each view after those it reads, so walking it backwards drops readers first:
    // for A and B over A, B goes and then A.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (!under.views.count(*it)) Write("DROP VIEW " + Quote(*it) + ";" + kCRLF + kCRLF);
    Progress(106, five + std::to_string(views.size()) + " views dropped.");
    Progress(106, "Creating views...");
    // With the bodies of the procedures under views over views, before those views.
    WriteViewsAndEarlyBodies(views, viewPairs);
    Progress(106, five + std::to_string(views.size()) + " views recreated.");
    // The checks name the views in their conditions, so they can be added only now that the views
    // exist again.
    if (!adds.empty()) {
        Progress(106, "Restoring dependent check constraints...");
        for (const auto& s : adds) Write(s + kCRLF + kCRLF);
        Progress(106, five + std::to_string(adds.size()) + " check constraints restored.");
    }
    // From here on the real bodies are written, so the mode has to end before
    // ExtractProcedureBodies is called.
    recreateMode_ = false;
    UseCreateOrAlter = false;
    if (!procs.empty()) {
        Progress(106, "Restoring dependent procedures...");
        ExtractProcedureBodies();
        Progress(106, five + std::to_string(procs.size()) + " procedures restored.");
        procs.clear();
    }
    RestoreDependents(others);
    // Runs after all the routines have their real bodies back, and uses procList because procs is
    // already empty.
    RewriteRoutinesTypedOver(procList, others);
    // The table triggers were altered and never dropped, so they are restored by ALTER. The flag
    // must be off again before the view triggers, which no longer exist and have to be created.
    AlterTriggersOnly = true;
    if (!triggers.empty()) {
        Progress(106, "Activating dependent table triggers...");
        ExtractTriggers(0);
        Progress(106, five + std::to_string(triggers.size()) + " triggers activated.");
    }
    AlterTriggersOnly = false;
    triggers = viewTriggers;
    if (!triggers.empty()) {
        Progress(106, "Restoring triggers for updatable views...");
        ExtractTriggers(0);
        Progress(106, five + std::to_string(triggers.size()) + " triggers restored.");
    }
    // Set to zero so that the count reported below covers only the descriptions written by this
    // step.
    descriptionsWritten_ = 0;
    Progress(106, "Restoring object descriptions...");
    if (Has(eopExtractDescriptions))
        for (int kind : {ekView, ekTrigger, ekFieldDescription, ekViewFieldDescription}) ExtractDescriptions(kind);
    Progress(106, descriptionsWritten_ == 0 ? std::string("There are no descriptions to restore.")
                                            : five + std::to_string(descriptionsWritten_) +
                                                  " object descriptions restored.");
    // Descriptions written as updates of the system tables are ordinary data changes, so they are
    // committed before the grants follow.
    if (Has(eopDescAsUpdate)) Write(std::string("COMMIT WORK;") + kCRLF + kCRLF);
    Progress(106, "Restoring privileges...");
    ExtractPrivileges();
    Progress(106, "Done.");
}

}  // namespace tarnwick
