// Triggers in three sections: database event triggers, triggers of updatable views (a stub at
// once, the real body in a second pass) and table triggers. Recreate phase 1 switches the
// bodies of table triggers off for the view recreate script.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick {

namespace {
// Writes triggers as script text, with database event, view and table triggers handled by
// ExtractTriggers and DDL triggers by ExtractDdlTriggers. The rows of ExtractTriggers go to
// TriggerText, DisabledTrigger and SwitchedOffTrigger, which read them by column number, so its
// select list and those numbers must change together. In a plain script a view trigger is first
// created with a dummy body and gets its real one in a second pass. Phase 1 writes switched-off
// bodies for database and table triggers. Statements end in ^ unless eopDontUseSetTerm is set,
// which is why SET TERM lines surround the run.
constexpr const char* kCRLF = "\r\n";

// Firebird 3's DDL trigger events by bit of RDB$TRIGGER_TYPE (bits 13 to 15 mark the trigger kind).
const char* const kDdlEvents[48] = {
    nullptr, "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "CREATE PROCEDURE", "ALTER PROCEDURE", "DROP PROCEDURE",
    "CREATE FUNCTION", "ALTER FUNCTION", "DROP FUNCTION", "CREATE TRIGGER", "ALTER TRIGGER", "DROP TRIGGER",
    nullptr, nullptr, nullptr, "CREATE EXCEPTION", "ALTER EXCEPTION", "DROP EXCEPTION", "CREATE VIEW", "ALTER VIEW",
    "DROP VIEW", "CREATE DOMAIN", "ALTER DOMAIN", "DROP DOMAIN", "CREATE ROLE", "ALTER ROLE", "DROP ROLE",
    "CREATE INDEX", "ALTER INDEX", "DROP INDEX", "CREATE SEQUENCE", "ALTER SEQUENCE", "DROP SEQUENCE", "CREATE USER",
    "ALTER USER", "DROP USER", "CREATE COLLATION", "DROP COLLATION", "ALTER CHARACTER SET", "CREATE PACKAGE",
    "ALTER PACKAGE", "DROP PACKAGE", "CREATE PACKAGE BODY", "DROP PACKAGE BODY", "CREATE MAPPING", "ALTER MAPPING",
    "DROP MAPPING"};

// A table or view trigger's phase and events in the order its author wrote them (AFTER DELETE OR INSERT):
// RDB$TRIGGER_TYPE keeps that order, two bits an event; database triggers as the engine names them.
std::string RelationTriggerTypeText(std::int64_t type) {
    // Database event types lie above this range.
    if (type < 1 || type > 127) return GetTriggerTypeText(type);
    // Adding 1 before halving removes the phase: 13 and 14 both give 7. The lowest two bits of 7
    // are 3, DELETE, and the next two are 1, INSERT, so 13 reads BEFORE DELETE OR INSERT and 14
    // AFTER DELETE OR INSERT.
    const std::int64_t slots = (type + 1) / 2;
    static const char* const names[4] = {nullptr, "INSERT", "UPDATE", "DELETE"};
    std::string text = (type % 2 != 0) ? "BEFORE " : "AFTER ";
    bool first = true;
    for (int g = 0; g < 3; ++g) {
        const char* name = names[(slots >> (2 * g)) & 3];
        // A slot of 0 is unused, as in a trigger with a single event.
        if (!name) continue;
        text += std::string(first ? "" : " OR ") + name;
        first = false;
    }
    return text;
}

// The lowest bit means AFTER here, the reverse of table triggers, where an odd number is BEFORE.
// For example, 16390 is 16384 + 4 + 2 and reads BEFORE CREATE TABLE OR ALTER TABLE.
std::string DdlTriggerTypeText(std::uint64_t type) {
    std::string text = (type & 1) ? "AFTER " : "BEFORE ";
    // The phase and kind bits are cleared so that they do not count as events.
    const std::uint64_t events = type & ~std::uint64_t{1} & ~(std::uint64_t{7} << 13);
    // With all event bits set the short form replaces the long list of names.
    if (events == (0x7FFFFFFFFFFFFFFFull & ~std::uint64_t{1} & ~(std::uint64_t{3} << 13)) ||
        events == (0x7FFFFFFFFFFFFFFFull & ~std::uint64_t{1} & ~(std::uint64_t{7} << 13)))
        return text + "ANY DDL STATEMENT";
    bool first = true;
    for (int bit = 1; bit < 48; ++bit) {
        if (!(events & (std::uint64_t{1} << bit)) || !kDdlEvents[bit]) continue;
        text += std::string(first ? "" : " OR ") + kDdlEvents[bit];
        first = false;
    }
    return text;
}

// Lets the terminator follow directly on the last word of a statement. Text made up of blanks and
// breaks alone comes back empty.
std::string TrimTrailingBreaks(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n' || s.back() == '\t')) s.pop_back();
    return s;
}
}  // namespace

// Turns the current row into a full statement. The source is passed in rather than read from the
// row, so that a caller can give a dummy body instead. alterForm writes only the prefix and name
// before the body, which leaves phase, state and position as the database has them.
std::string TpFIBExtract::TriggerText(Query& q, const std::string& prefix, const std::string& source, bool alterForm) {
    const std::string name = q.Str(0);
    const std::string table = q.Str(2);
    std::string text = std::string(kCRLF) + kCRLF;
    if (Has(eopIncludeComments) && !Has(eopBodyOnly)) text += "/* Trigger: " + Quote(name) + " */" + kCRLF;
    // A single object's script begins with the statement itself, without the leading breaks and
    // the comment.
    if (Has(eopSingleObject)) text.clear();
    if (!Has(eopBodyOnly)) {
        text += prefix + Quote(name);
        if (!table.empty()) text += " FOR " + Quote(table);
        // Only an inactive flag of 1 selects the second state.
        text += std::string(kCRLF) + kTriggerStates[q.Int(5) == 1 ? 1 : 0] + " " + RelationTriggerTypeText(q.Int(4)) +
                " POSITION " + std::to_string(q.Int(3)) + kCRLF;
    }
    // This assignment throws away the header built above, including the FOR clause.
    if (alterForm) text = std::string(kCRLF) + kCRLF + prefix + Quote(name) + kCRLF;
    text += Expand(source);
    // A single object or a bare body gets no terminator, except in a recreate script, where
    // further statements follow.
    if ((!Has(eopSingleObject) && !Has(eopBodyOnly)) || Has(eopRecreateScript))
        text = EndLine(TrimTrailingBreaks(text)) + (Has(eopDontUseSetTerm) ? std::string(";") : std::string(kCRLF) + "^");
    return text;
}

// Keeps the trigger's own code but has BodySwitch disable it, so the source is still there to be
// switched on again. BodySwitch is handed the whole ALTER TRIGGER statement, not just the body.
std::string TpFIBExtract::DisabledTrigger(Query& q) {
    // Without the formatter the method throws before any text for this trigger is made.
    if (!BodySwitch) throw EExtractError("The view recreate script needs the code formatter.");
    const std::string text = std::string(kCRLF) + kCRLF + "ALTER TRIGGER " + Quote(q.Str(0)) + kCRLF + Expand(q.Raw(1));
    return EndLine(TrimTrailingBreaks(BodySwitch->DisableTriggerBody(text))) +
           (Has(eopDontUseSetTerm) ? std::string(";") : std::string(kCRLF) + "^");
}

// Outside recreateMode_ the body is replaced by one that names no table or view. The ALTER form
// keeps the trigger itself in place.
std::string TpFIBExtract::SwitchedOffTrigger(Query& q) {
    if (recreateMode_) return DisabledTrigger(q);
    return TriggerText(q, "ALTER TRIGGER ",
                       std::string("AS") + kCRLF + "BEGIN" + kCRLF + "  POST_EVENT 'DUMMY_EVENT';" + kCRLF + "END", true);
}

// Runs one query per section, each over the same base statement with one more condition. Phase 1
// switches bodies off, and other values write the real ones.
void TpFIBExtract::ExtractTriggers(int phase) {
    auto& triggers = lists_[ekTrigger];
    // A list of 50 names or more is not put into the SQL; all triggers are then read, and the
    // Selected test in each loop does the choosing.
    const std::string filter = triggers.size() < 50 ? InFilter(triggers, "t.rdb$trigger_name") : std::string();
    const bool comments = Has(eopIncludeComments) && !Has(eopBodyOnly);
    if (comments) Write(SectionComment("Triggers"));
    const bool dontSetTerm = Has(eopDontUseSetTerm);
    const bool anyOff = Has(eopBodyOnly) || Has(eopSingleObject) || FilePerObject || dontSetTerm;
    // A recreate script needs SET TERM even with one file per object, a single object or bodies
    // only; eopDontUseSetTerm still rules it out.
    const bool setTerm = !anyOff || (Has(eopRecreateScript) && !dontSetTerm);
    if (setTerm) Write(std::string(kCRLF) + "SET TERM ^ ;" + kCRLF + kCRLF);
    // The mask 24576 covers bits 13 and 14, and a result of 16384 marks a DDL trigger. A database
    // event trigger with 8192 passes the test.
    std::string base = std::string("select t.rdb$trigger_name,") + kCRLF + "t.rdb$trigger_source," + kCRLF +
                       "t.rdb$relation_name," + kCRLF + "t.rdb$trigger_sequence," + kCRLF + "t.rdb$trigger_type," +
                       kCRLF + "t.rdb$trigger_inactive," + kCRLF + "r.rdb$view_blr" + kCRLF + "from rdb$triggers t" +
                       kCRLF + "left join rdb$relations r on (t.rdb$relation_name = r.rdb$relation_name)" + kCRLF +
                       "where ((t.rdb$system_flag = 0) or (t.rdb$system_flag is null))" + kCRLF +
                       // DDL triggers are named in a comment of the run, never written here.
                       "and (bin_and(t.rdb$trigger_type, 24576) <> 16384)" + kCRLF;
    if (!filter.empty()) base += "and " + filter + kCRLF;
    auto sectionSql = [&](const char* condition) {
        return base + kCRLF + condition + kCRLF + "order by t.rdb$trigger_name";
    };
    auto emit = [&](const std::string& name, const std::string& text) {
        if (FilePerObject) WriteObjectFile(Trim(text), name, false, "trg");
        else Write(text);
    };
    // UseCreateOrAlter wins over AlterTriggersOnly wherever both are tested: the statement then
    // carries its full header.
    const std::string createPrefix = UseCreateOrAlter ? "CREATE OR ALTER TRIGGER " : "CREATE TRIGGER ";

    // Section 1: database event triggers.
    {
        Query q(*this, sectionSql("and (t.rdb$relation_name is null)"));
        bool first = true;
        while (q.Next()) {
            if (first && comments) Write(SectionComment("Database event triggers"));
            first = false;
            const std::string name = q.Str(0);
            if (!Selected(ekTrigger, name)) continue;
            Fire(OnAfterExtractMetaObject, ekTrigger, name);
            const bool alter = AlterTriggersOnly && !UseCreateOrAlter;
            // A database trigger that reads a recreated view is switched off as a table trigger is.
            emit(name, phase == 1 ? SwitchedOffTrigger(q)
                                  : TriggerText(q, alter ? "ALTER TRIGGER " : createPrefix, q.Raw(1), alter));
            Fire(OnBeforeExtractMetaObject, ekTrigger, name);
        }
    }
    // Section 2: triggers of updatable views. The view recreate script switched off those of the views
    // it keeps that read a recreated one: their bodies come back as table triggers' do.
    if (AlterTriggersOnly && Has(eopRecreateScript)) {
        Query q(*this, sectionSql("and (r.rdb$view_blr is not null)"));
        while (q.Next()) {
            const std::string name = q.Str(0);
            if (!Selected(ekTrigger, name)) continue;
            Fire(OnAfterExtractMetaObject, ekTrigger, name);
            emit(name, TriggerText(q, "ALTER TRIGGER ", q.Raw(1), true));
            Fire(OnBeforeExtractMetaObject, ekTrigger, name);
        }
    } else if (!AlterTriggersOnly) {
        // The dummy body is valid code but reads nothing, so the trigger can be created before the
        // objects that its real body uses.
        const std::string stub = std::string("AS") + kCRLF + "BEGIN" + kCRLF + "  POST_EVENT 'DUMMY_EVENT';" + kCRLF + "END";
        const char* condition = "and (r.rdb$view_blr is not null)";
        bool any = false;
        {
            Query q(*this, sectionSql(condition));
            while (q.Next()) {
                if (!any && comments) Write(SectionComment("Triggers for updatable views"));
                any = true;
                const std::string name = q.Str(0);
                if (!Selected(ekTrigger, name)) continue;
                Fire(OnAfterExtractMetaObject, ekTrigger, name);
                std::string text;
                // This case leaves the loop early, so one file per object reaches the choices
                // below only in a recreate script.
                if (FilePerObject && !Has(eopRecreateScript)) {
                    // Its own file holds the whole trigger: there is no later pass in a script to alter it.
                    emit(name, TriggerText(q, createPrefix, q.Raw(1), false));
                    Fire(OnBeforeExtractMetaObject, ekTrigger, name);
                    continue;
                }
                if (FilePerObject || Has(eopRecreateScript)) {
                    if (phase == 1 && recreateMode_) {
                        text = DisabledTrigger(q);
                    } else if (phase == 1) {
                        // The trigger is altered here, not created, so it must already exist in
                        // the database.
                        text = TriggerText(q, "ALTER TRIGGER ", stub, true);
                    } else {
                        text = TriggerText(q, createPrefix, q.Raw(1), false);
                    }
                } else if (Has(eopSingleObject)) {
                    // One object's script has no second pass to give the stub its body.
                    text = TriggerText(q, createPrefix, q.Raw(1), false);
                } else {
                    // The dummy goes out with a full header, so event, state and position are
                    // settled and the second pass has only the body to supply.
                    text = TriggerText(q, createPrefix, stub, false);
                }
                if (Has(eopRecreateScript)) text = std::string(kCRLF) + kCRLF + text;
                // This goes to the script even with one file per object; the second pass is the
                // one that uses emit.
                Write(text);
                Fire(OnBeforeExtractMetaObject, ekTrigger, name);
            }
        }
        // All dummies are written before the first real body, so a body that writes to another
        // view finds that view's triggers in place. No object events are raised again in this
        // pass.
        if (any && !Has(eopSingleObject) && !(FilePerObject && !Has(eopRecreateScript))) {
            Query q(*this, sectionSql(condition));
            while (q.Next()) {
                const std::string name = q.Str(0);
                if (!Selected(ekTrigger, name)) continue;
                // CREATE OR ALTER repeats the full header, while a plain ALTER needs only name and
                // body.
                emit(name, TriggerText(q, UseCreateOrAlter ? "CREATE OR ALTER TRIGGER " : "ALTER TRIGGER ", q.Raw(1),
                                       !UseCreateOrAlter));
            }
        }
    }
    // Section 3: table triggers.
    {
        // The second condition is needed because a database trigger joins to no relation and so
        // has a null view_blr as well.
        Query q(*this, sectionSql("and (r.rdb$view_blr is null) and (t.rdb$relation_name is not null)"));
        bool first = true;
        while (q.Next()) {
            if (first && comments) Write(SectionComment("Triggers for tables"));
            first = false;
            const std::string name = q.Str(0);
            if (!Selected(ekTrigger, name)) continue;
            Fire(OnAfterExtractMetaObject, ekTrigger, name);
            std::string text;
            if (phase == 1) {
                text = SwitchedOffTrigger(q);
            } else {
                const bool alter = AlterTriggersOnly && !UseCreateOrAlter;
                text = TriggerText(q, alter ? "ALTER TRIGGER " : createPrefix, q.Raw(1), alter);
            }
            emit(name, text);
            Fire(OnBeforeExtractMetaObject, ekTrigger, name);
        }
    }
    // This call comes before the terminator is set back.
    if (Has(eopRecreateScript)) SwitchOffDdlTriggers(phase == 1);
    if (setTerm) Write(std::string(kCRLF) + kCRLF + "SET TERM ; ^" + kCRLF + kCRLF);
    else if (!FilePerObject) Write(std::string(kCRLF) + kCRLF);
}

}  // namespace tarnwick

namespace tarnwick {

// DDL triggers use a query of their own with a different column order, so TriggerText cannot serve
// for these rows. Their texts are collected and handed over as one section, unless each goes to
// its own file.
void TpFIBExtract::ExtractDdlTriggers() {
    auto& triggers = lists_[ekTrigger];
    if (triggers.empty() || !systemTablesReadOnly_) return;
    std::string sql = "select rdb$trigger_name, rdb$trigger_source, rdb$trigger_sequence, rdb$trigger_type,\r\n"
                      "rdb$trigger_inactive from rdb$triggers\r\n"
                      "where (coalesce(rdb$system_flag, 0) = 0) and (bin_and(rdb$trigger_type, 24576) = 16384)\r\n";
    if (triggers.size() < 50) sql += "and " + InFilter(triggers, "rdb$trigger_name") + "\r\n";
    sql += "order by rdb$trigger_name";
    std::vector<std::string> texts;
    bool any = false;
    {
        Query q(*this, sql);
        while (q.Next()) {
            const std::string name = q.Str(0);
            if (!Selected(ekTrigger, name)) continue;
            // The opening event waits for the first selected trigger, and the closing one below is
            // tied to the same flag, so an empty run raises neither.
            if (!any) Fire(OnBeforeExtractObjects, ekDdlTrigger, "");
            any = true;
            Fire(OnAfterExtractMetaObject, ekTrigger, name);
            const bool alter = AlterTriggersOnly && !UseCreateOrAlter;
            std::string text = std::string(alter ? "ALTER" : UseCreateOrAlter ? "CREATE OR ALTER" : "CREATE") +
                               " TRIGGER " + Quote(name) + kCRLF;
            // A plain ALTER leaves state, events and position unchanged.
            if (!alter)
                text += std::string(kTriggerStates[q.Int(4) == 1 ? 1 : 0]) + " " +
                        DdlTriggerTypeText(static_cast<std::uint64_t>(q.Int(3))) + " POSITION " +
                        std::to_string(q.Int(2)) + kCRLF;
            text = EndLine(TrimTrailingBreaks(text + Expand(q.Raw(1))));
            // A separate file must bring its own terminator; the collected texts are passed on
            // without one.
            if (FilePerObject) WriteObjectFile(text + Terminator(), name, false, "trg");
            else texts.push_back(text);
            Fire(OnBeforeExtractMetaObject, ekTrigger, name);
        }
    }
    CommitRead();
    WriteModuleSection("DDL triggers", texts);
    if (any) Fire(OnAfterExtractObjects, ekDdlTrigger, "");
}

}  // namespace tarnwick
