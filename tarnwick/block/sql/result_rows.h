#pragma once
// The current row of a result, whichever layer read it, and its way into block variables.
#include "tarnwick/block/runtime/value.h"

#include <string>
#include <vector>

namespace fbapi {
class Statement;
}

namespace tarnwick::block {

class TUVABlock;
class VarValue;
struct TUVAProcStatement;

namespace data {
class ConnectionQuery;
}

struct ResultRow {
    std::vector<std::string> names;  // alias, else column name
    std::vector<Value> values;       // NULL as NULL, text blobs as text, exact numbers exact
};

ResultRow RowOf(const fbapi::Statement& statement);
ResultRow RowOf(data::ConnectionQuery& query);

// The whole row into one variable: cleared, element i := column i named after its column,
// element 0 also the value, converted to the variable's declared type as an assignment is
// (an error leaves the variable as it was). Without a row the variable is NULL with no elements.
void RowIntoVariable(VarValue& variable, const ResultRow* row);

// Column i into written variable i; one variable and several columns (or `wholeRow`) gives that
// variable the whole row.
void FetchIntoVariables(TUVABlock& block, const TUVAProcStatement& statement, const ResultRow& row, bool wholeRow);

}  // namespace tarnwick::block
