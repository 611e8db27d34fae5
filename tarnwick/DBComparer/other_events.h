#pragma once
// Sybase ASA events (scheduled or system events) with their schedules, and the phases that
// create, alter and drop them at the end of a run. No reader here fills them: a Firebird
// database has no events, so on Firebird the phases find nothing to do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/DBComparer/db_obj.h"
#include "tarnwick/DBComparer/sql_exec.h"

namespace tarnwick::dbc {

class TEvtData;

// One SCHEDULE clause of an event.
struct TEvtSdlData {
    const TEvtData* Event = nullptr;
    std::string ScheduleName;
    std::string StartTime, EndTime, StartDate;  // as the server takes them inside apostrophes
    std::int32_t EveryHours = 0, EveryMinutes = 0, EverySeconds = 0;
    std::int32_t DayMask = 0;  // bit n-1 for day n of the month; the sign bit for day 0
    std::string ScheduleText(const TDbObj& quoter) const;
};

// The handler is the object's Source.
class TEvtData : public TDbObj {
public:
    explicit TEvtData(TObjs* objs) : TDbObj(objs, ok::NotSet) {}
    std::vector<TEvtSdlData> Schedules;
    std::string Location;  // AT ...
    bool Enabled = true;
    std::string EventType, WhereCondition;
    const char* KindName() const override { return "EVENT"; }
    std::string GetDDL() const override { return "CREATE EVENT " + GetQuotedName() + Clauses(); }
    // Everything after the name: what tells two events of one name apart.
    std::string Clauses() const;
    std::string DropText() const { return "DROP EVENT " + GetQuotedName(); }
    TEvtSdlData& AddSchedule() {
        Schedules.emplace_back().Event = this;
        return Schedules.back();
    }
};

using TEvtList = std::vector<std::unique_ptr<TEvtData>>;

// Counterparts by name, letter case ignored.
void MatchEvents(TEvtList& master, TEvtList& target);
// Create the master's new events, re-create changed ones, drop those the master lacks; each
// group under its comment, descriptions when `descriptions` is set.
void EventPhases(TIBSQLExec& exec, TEvtList& master, TEvtList& target, bool descriptions);

}  // namespace tarnwick::dbc
