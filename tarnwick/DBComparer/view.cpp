#include "tarnwick/DBComparer/view.h"

#include <regex>

#include "tarnwick/DBComparer/dump.h"

namespace tarnwick::dbc {

std::string CompleteCheckOption(const std::string& select) {
    static const std::regex kEnding(R"((^|\s)with\s+check(\s+option)?\s*$)", std::regex::icase);
    std::smatch m;
    if (!std::regex_search(select, m, kEnding)) return select;
    return select.substr(0, static_cast<std::size_t>(m.position(0))) + m[1].str() + "WITH CHECK OPTION";
}

bool SameView(const TViwData& master, const TViwData& target) {
    auto listed = [](const TViwData& v) { return v.ColumnListGiven || !v.Objs || v.Objs->SourceKind != 2; };
    // Only the letter case of a final check option: the same view.
    auto select = [](const TViwData& v) { return NormalizeSpace(CompleteCheckOption(v.Source)); };
    if (listed(master) && listed(target)) {
        const std::size_t m = master.GetDDL().size() - master.Source.size();
        const std::size_t t = target.GetDDL().size() - target.Source.size();
        return NormalizeSpace(master.GetDDL().substr(0, m)) == NormalizeSpace(target.GetDDL().substr(0, t)) &&
               select(master) == select(target);
    }
    return select(master) == select(target);
}

}  // namespace tarnwick::dbc
