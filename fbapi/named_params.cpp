#include "fbapi/named_params.h"

#include "fbapi/error.h"

namespace fbapi {

RewrittenSql rewriteNamedParams(std::string_view) { throw Error("rewriteNamedParams: not built yet"); }

}  // namespace fbapi
