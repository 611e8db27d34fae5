#pragma once
// A trigger of a table or view (or of the database).
#include <memory>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

struct TOtherTriggerOptions;

// RDB$TRIGGER_TYPE of DDL triggers starts here (TriggerType holds only this for them).
constexpr std::int64_t kDdlTriggerType = 16384;
// A DDL trigger's timing and events from its RDB$TRIGGER_TYPE, as CREATE TRIGGER writes them.
std::string DdlEventText(std::uint64_t type);
// The RDB$TRIGGER_TYPE bit of one DDL event ("CREATE TABLE"); 0 for none.
std::uint64_t DdlEventBit(const std::string& event);

class TTrgData : public TDbObj {
public:
    explicit TTrgData(TObjs* objs) : TDbObj(objs, ok::Trigger) {}
    std::string TableName;   // "DATABASE" for a database trigger
    TDbObj* Table = nullptr; // the table or view, when the container holds it
    bool Active = true;
    int TriggerType = 0;     // RDB$TRIGGER_TYPE: 1 BEFORE INSERT, 2 AFTER INSERT, ... 8192.. database events
    int Position = 0;
    std::string DBEvent;     // "CONNECT", "TRANSACTION COMMIT" ...
    std::string DdlEvent;    // a DDL trigger's "AFTER CREATE TABLE OR DROP VIEW", "BEFORE ANY DDL STATEMENT"
    // The other kinds' timing, events, REFERENCING, WHEN ... (other_modules.h); none: those of
    // TriggerType.
    std::shared_ptr<const TOtherTriggerOptions> OtherOptions;

    std::string EventText() const;  // "BEFORE INSERT OR UPDATE"
    std::string GetDDL() const override;
};

}  // namespace tarnwick::dbc
