#pragma once
// A trigger of a table or view (or of the database).
#include <memory>

#include "tarnwick/DBComparer/db_obj.h"

namespace tarnwick::dbc {

struct TOtherTriggerOptions;

class TTrgData : public TDbObj {
public:
    explicit TTrgData(TObjs* objs) : TDbObj(objs, ok::Trigger) {}
    std::string TableName;   // "DATABASE" for a database trigger
    TDbObj* Table = nullptr; // the table or view, when the container holds it
    bool Active = true;
    int TriggerType = 0;     // RDB$TRIGGER_TYPE: 1 BEFORE INSERT, 2 AFTER INSERT, ... 8192.. database events
    int Position = 0;
    std::string DBEvent;     // "CONNECT", "TRANSACTION COMMIT" ...
    // The other kinds' timing, events, REFERENCING, WHEN ... (other_modules.h); none: those of
    // TriggerType.
    std::shared_ptr<const TOtherTriggerOptions> OtherOptions;

    std::string EventText() const;  // "BEFORE INSERT OR UPDATE"
    std::string GetDDL() const override;
};

}  // namespace tarnwick::dbc
