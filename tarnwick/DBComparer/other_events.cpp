/*
 * Writes the statements that turn the target's events into the master's: new ones created, changed
 * ones dropped and created again, surplus ones dropped. MatchEvents has to run first, because
 * EventPhases tells these cases apart by the Counterpart pointers it sets, and clears them when
 * done. Change is judged by comparing the clause text of both sides, the same text the CREATE
 * statement is built from. Each statement goes to the executor in the order it has to run, and the
 * Exists flags are kept in step with it.
 */
#include "tarnwick/DBComparer/other_events.h"

#include "tarnwick/DBComparer/reserved_words.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

// The schedule has no quoting rules of its own, so its event passes itself in as quoter.
std::string TEvtSdlData::ScheduleText(const TDbObj& quoter) const {
    std::string r = "SCHEDULE";
    if (!ScheduleName.empty()) r += " " + quoter.QuoteName(ScheduleName);
    // An end time is written only together with a start time; without one neither branch applies.
    if (!StartTime.empty() && !EndTime.empty())
        r += " BETWEEN " + QuoteLiteral(StartTime) + " AND " + QuoteLiteral(EndTime);
    else if (!StartTime.empty())
        r += " START TIME " + QuoteLiteral(StartTime);
    // One EVERY clause at most, the largest unit winning: with 2 hours and 30 minutes set, the
    // text says EVERY 2 HOURS.
    if (EveryHours != 0) r += " EVERY " + std::to_string(EveryHours) + " HOURS";
    else if (EveryMinutes != 0) r += " EVERY " + std::to_string(EveryMinutes) + " MINUTES";
    else if (EverySeconds != 0) r += " EVERY " + std::to_string(EverySeconds) + " SECONDS";
    if (DayMask != 0) {
        std::string days = DayMask < 0 ? "0" : "";
        // Day n is tested at bit n-1, so a mask of 5 (bits 0 and 2) gives ON(1, 3). The sign bit
        // is day 0, handled before the loop, and the cast to unsigned keeps it from being smeared
        // over the other bits by the shift.
        for (int day = 1; day <= 31; ++day)
            if ((static_cast<std::uint32_t>(DayMask) >> (day - 1)) & 1u) days += (days.empty() ? "" : ", ") + std::to_string(day);
        r += " ON(" + days + ")";
    }
    if (!StartDate.empty()) r += " START DATE " + QuoteLiteral(StartDate);
    return r;
}

// EventPhases compares this text between the two sides, so whatever is written here also decides
// whether an event is re-created. The order of the schedules counts too.
std::string TEvtData::Clauses() const {
    std::string r;
    if (!EventType.empty()) r += "\n TYPE " + EventType;
    if (!WhereCondition.empty()) r += "\n WHERE " + WhereCondition;
    for (std::size_t i = 0; i < Schedules.size(); ++i) r += (i ? ",\n " : "\n ") + Schedules[i].ScheduleText(*this);
    r += Enabled ? "\n ENABLE" : "\n DISABLE";
    if (!Location.empty()) r += " AT " + Location;
    if (!Source.empty()) r += "\nHANDLER\n" + Source;
    return r;
}

namespace {

void Create(TIBSQLExec& exec, TEvtData& e) {
    exec.AddStatement({e.GetDDL(), StmtKind::Statement, {}, {}, act::Create, ot::None, e.Name});
    // EventPhases reads this flag later in the same run, so it follows the statement just queued.
    e.SetExists(true);
}

void Drop(TIBSQLExec& exec, TEvtData& e) {
    exec.AddStatement({e.DropText(), StmtKind::Statement, {}, {}, act::Drop, ot::None, e.Name});
    e.SetExists(false);
}

void Describe(TIBSQLExec& exec, const TEvtData& e) {
    // NULL clears the comment on the server, which is what a master without a description asks
    // for.
    const std::string text = e.Description.empty() ? std::string("NULL") : QuoteLiteral(e.Description);
    exec.AddStatement({"COMMENT ON EVENT " + e.GetQuotedName() + " IS\n" + text, StmtKind::Description, {}, {},
                       act::Alter, ot::None, e.Name});
}

// Writes the group's comment before its first statement and an empty line after its last.
class Group {
public:
    Group(TIBSQLExec& exec, const char* comment) : exec_(exec), comment_(comment) {}
    ~Group() {
        if (any_) exec_.AddComment("\n");
    }
    // A copy would run the destructor a second time and write the closing empty line twice.
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    void Start() {
        if (!any_) exec_.AddComment(comment_);
        any_ = true;
    }

private:
    TIBSQLExec& exec_;
    const char* comment_;
    bool any_ = false;
};

}  // namespace

void MatchEvents(TEvtList& master, TEvtList& target) {
    // Old pairings have to go before the search, which takes a set Counterpart to mean that the
    // target is already used.
    for (auto& t : target) t->Counterpart = nullptr;
    for (auto& m : master) {
        m->Counterpart = nullptr;
        for (auto& t : target)
            if (!t->Counterpart && SameText(t->Name, m->Name)) {
                // Both sides are linked and the search stops, so a target serves one master event
                // even if names repeat.
                m->Counterpart = t.get();
                t->Counterpart = m.get();
                break;
            }
    }
}

void EventPhases(TIBSQLExec& exec, TEvtList& master, TEvtList& target, bool descriptions) {
    {
        // The block ends the group's life here, so its closing line comes before the next group's
        // comment.
        Group group(exec, "/* Create event... */");
        for (auto& m : master) {
            // A counterpart that no longer exists on the server counts as missing, so its event is
            // created anew.
            if (m->Counterpart && m->Counterpart->Exists) continue;
            group.Start();
            Create(exec, *m);
            if (descriptions && !m->Description.empty()) Describe(exec, *m);
        }
    }
    {
        Group group(exec, "/* Alter event... */");
        for (auto& m : master) {
            // The cast holds because MatchEvents takes counterparts from a TEvtList.
            auto* t = static_cast<TEvtData*>(m->Counterpart);
            if (!t || !t->Exists) continue;  // a counterpart gone was created above
            // Names match whatever their letter case, as Sybase ASA takes them.
            const bool recreate = m->Clauses() != t->Clauses();
            // With equal descriptions and a changed schedule, the second half still asks for the
            // comment, since the drop removes it.
            const bool describe = descriptions && (m->Description != t->Description || (recreate && !m->Description.empty()));
            if (!recreate && !describe) continue;
            group.Start();
            if (recreate) {
                // Both statements use the same event name, so the old one has to go first.
                Drop(exec, *t);
                Create(exec, *m);
            }
            // A re-created event has lost its comment: the master's is written again.
            if (describe) Describe(exec, *m);
        }
    }
    {
        Group group(exec, "/* Drop event... */");
        for (auto& t : target) {
            // Paired targets were dealt with above, and one already gone needs no DROP.
            if (t->Counterpart || !t->Exists) continue;
            group.Start();
            Drop(exec, *t);
        }
    }
    // The lists keep no pointers into the other side once the run is over.
    for (TEvtList* list : {&master, &target})
        for (auto& e : *list) e->Counterpart = nullptr;
}

}  // namespace tarnwick::dbc
