#include "tarnwick/DBComparer/view.h"

#include <cctype>

#include "tarnwick/DBComparer/dump.h"
#include "tarnwick/engine/text_routines.h"

namespace tarnwick::dbc {

namespace {
// Where a final WITH CHECK [OPTION] begins (npos without one); option tells whether OPTION is there.
std::size_t CheckOptionAt(const std::string& select, bool& option) {
    // The last words, read backwards over blanks (no regular expression: a long SELECT stays cheap).
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto word = [&](std::size_t& e) {
        while (e > 0 && blank(select[e - 1])) --e;
        std::size_t b = e;
        while (b > 0 && !blank(select[b - 1])) --b;
        std::string w = UpperCase(select.substr(b, e - b));
        e = b;
        return w;
    };
    std::size_t at = select.size();
    std::string last = word(at);
    option = last == "OPTION";
    if (option) last = word(at);
    if (last != "CHECK" || word(at) != "WITH") return std::string::npos;
    return at;
}
}  // namespace

std::string CompleteCheckOption(const std::string& select) {
    bool option = false;
    if (CheckOptionAt(select, option) == std::string::npos || option) return select;
    // The text stays as written; OPTION follows in the letter case of CHECK.
    const std::string r = TrimRight(select);
    return r + (std::islower(static_cast<unsigned char>(r.back())) ? " option" : " OPTION");
}

bool SameView(const TViwData& master, const TViwData& target) {
    auto listed = [](const TViwData& v) { return v.ColumnListGiven || !v.Objs || v.Objs->SourceKind != 2; };
    // Only the letter case of a final check option: the same view.
    auto select = [](const TViwData& v) {
        bool option = false;
        const std::size_t at = CheckOptionAt(v.Source, option);
        if (at == std::string::npos) return NormalizeSpace(v.Source);
        return NormalizeSpace(v.Source.substr(0, at)) + " WITH CHECK OPTION";
    };
    if (listed(master) && listed(target)) {
        const std::size_t m = master.GetDDL().size() - master.Source.size();
        const std::size_t t = target.GetDDL().size() - target.Source.size();
        return NormalizeSpace(master.GetDDL().substr(0, m)) == NormalizeSpace(target.GetDDL().substr(0, t)) &&
               select(master) == select(target);
    }
    return select(master) == select(target);
}

}  // namespace tarnwick::dbc
