#pragma once
// Internal helpers for ASCII names and numbers; locale-free.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fbapi {

std::string_view trim(std::string_view s);
std::string lower(std::string_view s);
std::string upper(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);
std::optional<std::int64_t> parseInt(std::string_view s);

}  // namespace fbapi
