#pragma once
// The database service built-ins: backup and restore (with a log file and a callback block per
// output line), shutdown and online, and the users of a security database. Each call attaches to the services manager of its own, runs
// one action and gives NULL, or the failure's whole message; nothing raises.
#include "tarnwick/block/functions/bodies.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tarnwick::block {

std::span<const BodyEntry> serviceBodies();
// Adds the group to the runtime's lookup; call once before the first block runs.
void RegisterServiceBodies();

// A BackupFiles size: a number of bytes, or of K, M or G (1024-based); raises an error for a text
// that is no such number.
std::int64_t BackupSizeOf(std::string_view text);

}  // namespace tarnwick::block
