#pragma once
// A view's filter as a tree of conditions (AND/OR groups, each item negatable;
// a condition is a field, an operator of a fixed list and a value) and the
// WHERE body made of it. Only this code writes the WHERE body: fields must be
// among the view's field origins, values become quoted literals. A filter
// text from outside (a filter file, the settings file) is read back by the
// same grammar and refused when it is anything else.
#include "corvane/app/core/error.h"

#include <string>
#include <vector>

namespace corvane {

class FilterError : public Error {
public:
    using Error::Error;
};

// A field the filter may name: its origin ("TABLE.COLUMN"), its title, and
// whether it holds text (text is compared through UPPER when case does not count).
struct FilterField {
    std::string origin;
    std::string label;
    bool text = true;
};
using FilterFields = std::vector<FilterField>;

// The operators offered, in the order the dialog lists them.
const std::vector<std::string>& filterOperators();
bool operatorTakesValue(const std::string& op);

struct FilterNode {
    enum Kind { Group, Condition };
    Kind kind = Group;
    bool negated = false;
    // A group's connective: true AND, false OR.
    bool all = true;
    std::vector<FilterNode> children;
    // A condition's parts.
    std::string origin;
    std::string op;
    std::string value;

    static FilterNode condition(std::string origin, std::string op, std::string value, bool negated = false);
    static FilterNode group(bool all, std::vector<FilterNode> children = {}, bool negated = false);
};

struct Filter {
    FilterNode root;
    bool caseSensitive = true;
    bool empty() const;
};

// The WHERE body ("" for no condition). Raises FilterError for a field not
// among the fields or an operator not in the list.
std::string filterText(const Filter& filter, const FilterFields& fields);

// Reads a WHERE body that filterText could have made with these fields; raises
// FilterError for anything else.
Filter parseFilterText(const std::string& text, const FilterFields& fields);

// Filter files (".flt", ".vf"): a signature line, the case line and the WHERE body.
std::string filterFileText(const Filter& filter, const FilterFields& fields);
Filter parseFilterFile(const std::string& content, const FilterFields& fields);
void saveFilterFile(const std::string& path, const Filter& filter, const FilterFields& fields);
Filter loadFilterFile(const std::string& path, const FilterFields& fields);

// A stored ORDER BY list: known origins, each with an optional DESC, joined by
// ","; raises FilterError for anything else. Answers the list rebuilt.
std::string checkedOrderString(const std::string& text, const std::vector<std::string>& origins);

}  // namespace corvane
