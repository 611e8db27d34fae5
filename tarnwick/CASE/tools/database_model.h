#pragma once
// A model of a database's catalog: domains, tables with fields, keys, indices, checks and
// triggers, views with their triggers, exceptions, generators and procedures, laid out in a grid
// near the document's aspect (the document grows to hold every box), with one table link per
// foreign key. What the model cannot hold (array bounds, types it has no code for, identity columns,
// global temporary tables, database triggers, key index names ...) is named in a warning;
// procedures that need it are kept but not generated.
#include "fbapi/transaction.h"
#include "tarnwick/CASE/db_objects.h"

#include <functional>
#include <string>

namespace tarnwick::model {

class TDocument;

void ReadDatabaseModel(const fbapi::Transaction& tr, TDocument& doc, const std::function<void(const std::string&)>& warn);

// A DML trigger type of the catalog (RDB$TRIGGER_TYPE) as the model's trigger type code: the same
// phase and events, the events in the model's order; -1 for any other type.
int ModelTriggerType(long long rdbTriggerType);

// What lies beside the model's objects (ReadDatabaseModel calls it): user collations, changed
// default collations and roles go into the script header, the database's description into the
// footer; functions, packages, grants, owners and generator starts and steps are named in warnings.
void ReadDatabaseExtras(const fbapi::Transaction& tr, TDocument& doc, NameStyle names,
                        const std::function<void(const std::string&)>& warn);

// Each grant given to another (ReadDatabaseExtras calls it) named in a warning, as GRANT writes it:
// rights on tables, views, procedures, functions, packages, generators and exceptions, DDL rights
// (CREATE TABLE, ALTER ANY PROCEDURE, ALTER DATABASE ...), role memberships, their grantee's kind
// (user, role, Unix group, object), grant or admin option, and a grantor other than the database's
// owner; and each object that belongs to another user than the database's owner.
void ReadDatabaseGrants(const fbapi::Transaction& tr, const std::function<void(const std::string&)>& warn);

// Views, procedures and triggers that use a function, a package, or a view or procedure that is not
// generated are not generated either, each named in a warning (ReadDatabaseModel calls it last).
void LeaveOutDependents(const fbapi::Transaction& tr, TDocument& doc, const std::function<void(const std::string&)>& warn);

}  // namespace tarnwick::model
