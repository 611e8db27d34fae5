#pragma once
// Reading a system-table row by column alias: names trimmed, bodies with
// LF line ends, NULL as empty or a given number.
#include <cstdint>
#include <string>

#include "fbapi/statement.h"

namespace tarnwick::dbc::rows {

std::string Text(const fbapi::Statement& st, const char* col);
std::string Body(const fbapi::Statement& st, const char* col);
std::int64_t Int(const fbapi::Statement& st, const char* col, std::int64_t otherwise = 0);
bool IsNull(const fbapi::Statement& st, const char* col);

}  // namespace tarnwick::dbc::rows
