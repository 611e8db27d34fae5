// Domain checks that read tables, views or routines: the server takes such a check only once what
// it reads exists, while the tables (even the one the check reads) need the domain first. The domain
// is made without its check, which follows the rows with the other constraints.
#include "tarnwick/extract/extractor.h"

#include "tarnwick/engine/text_routines.h"

namespace tarnwick {

std::set<std::string> TpFIBExtract::DomainsWithLateChecks() {
    std::set<std::string> names;
    // Dependent type 4: a domain's validation. Collations and character sets exist before the domains.
    Query q(*this, "SELECT DISTINCT RDB$DEPENDENT_NAME FROM RDB$DEPENDENCIES\r\n"
                   "WHERE RDB$DEPENDENT_TYPE = 4 AND RDB$DEPENDED_ON_TYPE NOT IN (11, 17)");
    while (q.Next()) names.insert(q.Str(0));
    return names;
}

void TpFIBExtract::WriteLateDomainChecks() {
    if (lateDomainChecks_.empty()) return;
    Write(SectionComment("Domain checks") + lateDomainChecks_ + "\r\n");
    lateDomainChecks_.clear();
}

}  // namespace tarnwick
