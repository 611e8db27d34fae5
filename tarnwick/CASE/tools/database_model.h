#pragma once
// A model of a database's catalog: domains, tables with fields, keys, indices, checks and
// triggers, views with their triggers, exceptions, generators and procedures, laid out in a grid
// near the document's aspect (the document grows to hold every box), with one table link per
// foreign key. What the model cannot hold (array bounds, types it has no code for) is named in a
// warning; procedures that need it are kept but not generated.
#include "fbapi/transaction.h"

#include <functional>
#include <string>

namespace tarnwick::model {

class TDocument;

void ReadDatabaseModel(const fbapi::Transaction& tr, TDocument& doc, const std::function<void(const std::string&)>& warn);

}  // namespace tarnwick::model
