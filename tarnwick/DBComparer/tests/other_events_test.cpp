// Sybase ASA events: their schedule and CREATE EVENT texts, and the run's event phases that
// create the master's new events, re-create changed ones and drop those the master lacks.
#include <gtest/gtest.h>

#include "tarnwick/DBComparer/comparer.h"
#include "tarnwick/DBComparer/tests/compare_run.h"

namespace tarnwick::dbc {
namespace {

using enum TDatabaseType;
using Lines = std::vector<std::string>;

// The list owns the event through a unique_ptr, so the raw pointer handed back stays good while
// more events are added. Events keep the order of the calls, and the tests below rely on that when
// they compare whole lists of statements.
TEvtData* AddEvent(TObjs& objs, const std::string& name) {
    auto e = std::make_unique<TEvtData>(&objs);
    e->Name = name;
    objs.Other.Events.push_back(std::move(e));
    return objs.Other.Events.back().get();
}

TEST(ComparerEvents, ScheduleText) {
    TObjs objs;
    objs.DatabaseType = dbSybaseASA;
    TEvtData* e = AddEvent(objs, "Nightly");
    struct Case {
        TEvtSdlData s;
        std::string text;
    };
    // Builds a schedule inside the initializer of the const table, so a row names just the fields
    // that differ from a fresh TEvtSdlData.
    auto sdl = [](auto&& set) {
        TEvtSdlData s;
        set(s);
        return s;
    };
    const Case cases[] = {
        {sdl([](TEvtSdlData&) {}), "SCHEDULE"},
        {sdl([](TEvtSdlData& s) {
             s.ScheduleName = "night";
             s.StartTime = "01:00";
         }),
         "SCHEDULE night START TIME '01:00'"},
        {sdl([](TEvtSdlData& s) {
             // A start with an end becomes BETWEEN, where a start alone gave START TIME. When
             // several intervals are set the larger unit wins: 2 hours and 30 minutes give EVERY 2
             // HOURS, and the minutes are dropped.
             s.StartTime = "08:00";
             s.EndTime = "18:00";
             s.EveryHours = 2;
             s.EveryMinutes = 30;
         }),
         "SCHEDULE BETWEEN '08:00' AND '18:00' EVERY 2 HOURS"},
        {sdl([](TEvtSdlData& s) { s.EveryMinutes = 15; }), "SCHEDULE EVERY 15 MINUTES"},
        {sdl([](TEvtSdlData& s) { s.EverySeconds = 5; }), "SCHEDULE EVERY 5 SECONDS"},
        {sdl([](TEvtSdlData& s) {
             // Bit n of the mask is day n + 1 of the month: 5 is binary 101, so bits 0 and 2 give
             // days 1 and 3.
             s.DayMask = 5;
             s.StartDate = "2024-01-31";
         }),
         "SCHEDULE ON(1, 3) START DATE '2024-01-31'"},
        // The sign bit stands for day 0, the month's last day.
        {sdl([](TEvtSdlData& s) { s.DayMask = static_cast<std::int32_t>(0x80000000u | (1u << 30)); }),
         "SCHEDULE ON(0, 31)"},
        // A quoted name and a time with an apostrophe stay one name and one literal.
        {sdl([](TEvtSdlData& s) {
             // A name that needs quotes is also put in upper case, so select becomes "SELECT",
             // while the plain name night above keeps its case.
             s.ScheduleName = "select";
             s.StartTime = "1'2";
         }),
         "SCHEDULE \"SELECT\" START TIME '1''2'"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.s.ScheduleText(*e), c.text);
}

TEST(ComparerEvents, CreateText) {
    TObjs objs;
    objs.DatabaseType = dbSybaseASA;
    TEvtData* e = AddEvent(objs, "Nightly");
    // An event with just a name has no TYPE, WHERE, SCHEDULE or HANDLER part, but its state is
    // still written.
    EXPECT_EQ(e->GetDDL(), "CREATE EVENT Nightly\n ENABLE");
    e->EventType = "Connect";
    e->WhereCondition = "event_condition('IdleTime') > 60";
    // The first schedule is filled at once and its reference dropped before the second is added;
    // only the last reference is kept for later use.
    e->AddSchedule().StartTime = "01:00";
    TEvtSdlData& second = e->AddSchedule();
    second.ScheduleName = "noon";
    second.EveryHours = 12;
    e->Enabled = false;
    e->Location = "CONSOLIDATED";
    e->Source = "BEGIN\n  MESSAGE 'x';\nEND";
    // Schedules are joined by a comma, one to a line. The location follows the state on the same
    // line, and the source is placed after HANDLER unchanged.
    EXPECT_EQ(e->GetDDL(),
              "CREATE EVENT Nightly\n TYPE Connect\n WHERE event_condition('IdleTime') > 60\n"
              " SCHEDULE START TIME '01:00',\n SCHEDULE noon EVERY 12 HOURS\n DISABLE AT CONSOLIDATED\n"
              "HANDLER\nBEGIN\n  MESSAGE 'x';\nEND");
    EXPECT_EQ(e->DropText(), "DROP EVENT Nightly");
    // AddSchedule sets the schedule's link back to its event.
    EXPECT_EQ(second.Event, e);
}

TEST(ComparerEvents, PhasesCreateAlterDrop) {
    TDBStructure master, target;
    for (TDBStructure* s : {&master, &target}) s->Objs.DatabaseType = dbSybaseASA;
    TEvtData* made = AddEvent(master.Objs, "E_NEW");
    made->Description = "new one";
    made->Source = "BEGIN END";
    AddEvent(master.Objs, "E_SAME")->Source = "BEGIN END";
    AddEvent(target.Objs, "e_same")->Source = "BEGIN END";  // names match whatever their case
    TEvtData* changed = AddEvent(master.Objs, "E_CHG");
    changed->Source = "BEGIN MESSAGE 'new'; END";
    // Both sides have the same description, yet it is written again after the change: the event is
    // dropped and created anew, so its comment must be restored.
    changed->Description = "kept";
    TEvtData* old = AddEvent(target.Objs, "E_CHG");
    old->Source = "BEGIN MESSAGE 'old'; END";
    old->Description = "kept";
    // Only the description differs here, so the alter phase writes the comment and leaves the
    // event in place.
    TEvtData* described = AddEvent(master.Objs, "E_DESC");
    described->Description = "now said";
    AddEvent(target.Objs, "E_DESC");
    AddEvent(target.Objs, "E_GONE");
    // A phase opens with its header and closes with a line break entry. E_SAME must appear in none
    // of them.
    EXPECT_EQ(testing::RunCompare(master, target, true),
              (Lines{"/* Create event... */", "CREATE EVENT E_NEW\n ENABLE\nHANDLER\nBEGIN END",
                     "COMMENT ON EVENT E_NEW IS\n'new one'", "\n",
                     "/* Alter event... */", "DROP EVENT E_CHG", "CREATE EVENT E_CHG\n ENABLE\nHANDLER\nBEGIN MESSAGE 'new'; END",
                     "COMMENT ON EVENT E_CHG IS\n'kept'", "COMMENT ON EVENT E_DESC IS\n'now said'", "\n",
                     "/* Drop event... */", "DROP EVENT E_GONE", "\n"}));
    // The same pair again: nothing is left over from the last run.
    EXPECT_EQ(master.Objs.Other.Events.front()->Counterpart, nullptr);
    // Without descriptions in the compare set, none is written.
    TDBStructure m2, t2;
    for (TDBStructure* s : {&m2, &t2}) s->Objs.DatabaseType = dbSybaseASA;
    // The description is the sole difference between the two sides, so with descriptions switched
    // off no event statement may remain.
    AddEvent(m2.Objs, "E")->Description = "d";
    AddEvent(t2.Objs, "E");
    TIBSQLExec exec;
    TDBComparer cmp;
    cmp.DBStructureMaster = &m2;
    cmp.DBStructureTarget = &t2;
    cmp.SQLExec = &exec;
    // CompareObjects holds one bit per object kind; this clears the description bit and leaves the
    // rest as they were. It has to happen before Compare.
    cmp.CompareObjects &= ~(1u << coDescription);
    cmp.Compare();
    for (const auto& st : exec.Statements()) EXPECT_EQ(st->Text.find("EVENT"), std::string::npos) << st->Text;
}

TEST(ComparerEvents, FirebirdHasNone) {
    TDBStructure master, target;
    // Both structures keep their default kind and hold no events. The search is for lower-case
    // "event", as the phase headers spell it, so even an empty phase that printed its header would
    // fail.
    const Lines texts = testing::RunCompare(master, target, true);
    for (const std::string& t : texts) EXPECT_EQ(t.find("event"), std::string::npos) << t;
}

}  // namespace
}  // namespace tarnwick::dbc
