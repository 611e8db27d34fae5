/*
 * Binds function names to their bodies in one table sorted without regard to case. The first
 * lookup joins the built-in groups with those from AddBodyGroup, sorts them and keeps the result,
 * so a group added later is not found. Sorting and searching share lessNoCase and must keep doing
 * so.
 */
#include "tarnwick/block/functions/bodies.h"

#include "tarnwick/block/utf8.h"

#include <algorithm>
#include <vector>

namespace tarnwick::block {

namespace {

bool lessNoCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return utf8::lower(static_cast<unsigned char>(x)) < utf8::lower(static_cast<unsigned char>(y));
    });
}

// A local static is constructed on first call, so groups can be added even while other static
// objects are being initialized.
std::vector<std::span<const BodyEntry>>& addedGroups() {
    static std::vector<std::span<const BodyEntry>> groups;
    return groups;
}

std::vector<BodyEntry> buildTable() {
    std::vector<BodyEntry> all;
    for (auto group : {textBodies(), formatBodies(), numberBodies(), compareBodies(), dateBodies(), randomBodies(),
                       arrayBodies(), typeTextBodies(), fileBodies(), fileNameBodies(), globalBodies()})
        all.insert(all.end(), group.begin(), group.end());
    for (auto group : addedGroups()) all.insert(all.end(), group.begin(), group.end());
    std::sort(all.begin(), all.end(), [](const BodyEntry& a, const BodyEntry& b) { return lessNoCase(a.name, b.name); });
    return all;
}

}  // namespace

void AddBodyGroup(std::span<const BodyEntry> group) { addedGroups().push_back(group); }

std::span<const BodyEntry> allBodies() {
    static const std::vector<BodyEntry> table = buildTable();
    return table;
}

Body findBody(std::string_view name) {
    const auto table = allBodies();
    auto it = std::lower_bound(table.begin(), table.end(), name,
                               [](const BodyEntry& e, std::string_view n) { return lessNoCase(e.name, n); });
    // lower_bound gives the first name not less than the one sought, which may be a different
    // name, hence the equality check.
    if (it != table.end() && utf8::equalNoCase(it->name, name)) return it->body;
    return nullptr;
}

}  // namespace tarnwick::block
