#include "corvane/app/core/version_text.h"

#include "version.h"

namespace corvane {

std::string fileVersionString() {
    return std::to_string(SYSTEM_VERSION_MAJOR) + "." + std::to_string(SYSTEM_VERSION_MINOR) + "." +
           std::to_string(SYSTEM_VERSION_PATCH) + ".0";
}

}  // namespace corvane
