#pragma once
// The statements the comparison run writes itself (drops, empty and restored
// bodies, index activity, computed columns ...) in the form of the object's
// server kind. Firebird keeps its own texts, byte for byte. An empty text
// means the kind has no such statement: the run writes a "not supported"
// comment in its place.
#include <string>

#include "tarnwick/DBComparer/procedure.h"
#include "tarnwick/DBComparer/table.h"
#include "tarnwick/DBComparer/trigger.h"

namespace tarnwick::dbc {

class TIdxData;
class TCtrData;

// "DROP ..." of a generator, trigger, index, view, procedure, exception,
// external function, domain, role or table.
std::string RunDropText(const TDbObj& obj);
// The creation text of a view, trigger, procedure, domain, generator,
// exception or external function; other objects give their own.
std::string RunCreateText(const TDbObj& obj);
// A procedure's header with a body that does nothing (create: a new one).
std::string RunEmptyProcedureText(const TPrcData& proc, bool create, const std::string& firebirdText);
// An MS SQL function returning a table: a new one is created whole, never with an empty body first.
bool RunCreatesWhole(const TPrcData& proc);
// The whole procedure replacing the one there.
std::string RunAlterProcedureText(const TPrcData& proc);
// Whether two triggers' headers differ in what the other kinds write of them (the options each
// carries, else those its type code gives). Never on Firebird, whose text holds its whole header.
bool OtherTriggerOptionsChanged(const TTrgData& master, const TTrgData& target);
// A changed trigger in one statement, where the kind has such a statement.
std::string RunAlterTriggerText(const TTrgData& trigger);
// ALTER TRIGGER with the new body only: the form before CREATE OR ALTER (InterBase 6 on).
std::string RunAlterTriggerBodyText(const TTrgData& trigger);
std::string RunIndexActivityText(const TIdxData& index, bool active);
// ALTER TABLE ... ADD / DROP of a column of table t.
std::string RunAddColumnText(const TTblData& t, const TFldData& f, const std::string& firebirdDefinition);
std::string RunDropColumnText(const TTblData& t, const TFldData& f);
// ALTER TABLE ... DROP CONSTRAINT; empty for a Firebird constraint without a name.
std::string RunDropConstraintText(const TCtrData& c);
// The object's kind in words, for "not supported" comments: "MS SQL".
std::string KindName(TDatabaseType kind);

}  // namespace tarnwick::dbc
