#pragma once
// One field of a view: how the grid shows it and which column of the SELECT
// it comes from (its origin, "TABLE.COLUMN", names it in ORDER BY and filters).
#include <string>
#include <vector>

namespace corvane {

struct FieldDef {
    std::string name;    // the SELECT's column name or alias
    std::string label;   // the column title; empty: the field name
    bool visible = true;
    int width = 0;       // characters; 0: the grid's default
    std::string origin;  // "TABLE.COLUMN"
    bool filterable = false;
    bool checkBox = false;  // shown as a check box: "1" checked, "0" not
};

using FieldDefs = std::vector<FieldDef>;

// The field whose origin is given, or nullptr.
const FieldDef* findByOrigin(const FieldDefs& fields, const std::string& origin);

}  // namespace corvane
