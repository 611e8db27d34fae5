#pragma once
// Descriptions of HTTP status codes for the log.
#include <string>
#include <string_view>

namespace corvane {

// "(" + code + ") NAME: description" for a known code, "NAME: description"
// for 401, "UNKNOWN" for any other text.
std::string httpStatusText(std::string_view code);

}  // namespace corvane
