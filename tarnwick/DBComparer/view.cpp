#include "tarnwick/DBComparer/view.h"

#include "tarnwick/DBComparer/dump.h"

namespace tarnwick::dbc {

bool SameView(const TViwData& master, const TViwData& target) {
    auto listed = [](const TViwData& v) { return v.ColumnListGiven || !v.Objs || v.Objs->SourceKind != 2; };
    if (listed(master) && listed(target))
        return NormalizeSpace(master.GetDDL()) == NormalizeSpace(target.GetDDL());
    return NormalizeSpace(master.Source) == NormalizeSpace(target.Source);
}

}  // namespace tarnwick::dbc
