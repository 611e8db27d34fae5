#pragma once
// The bodies of the built-in functions, bound by name. The registry gives each name its argument
// count and kind; the evaluator calls the body bound to the registry row's name.
#include "tarnwick/block/runtime/call.h"

#include <span>
#include <string_view>

namespace tarnwick::block {

struct BodyEntry {
    std::string_view name;  // as registered, e.g. "uvac_Copy"
    Body body;
};

// Every bound body, sorted by name without regard to case.
std::span<const BodyEntry> allBodies();
// The body bound to a name (compared without regard to case), or nullptr.
Body findBody(std::string_view name);

// Adds a group bound in another part of the library (the data functions). Call it before the
// first lookup: the table is built once.
void AddBodyGroup(std::span<const BodyEntry> group);

// The groups, one per file.
std::span<const BodyEntry> textBodies();
std::span<const BodyEntry> formatBodies();
std::span<const BodyEntry> numberBodies();
std::span<const BodyEntry> compareBodies();
std::span<const BodyEntry> dateBodies();
std::span<const BodyEntry> randomBodies();
std::span<const BodyEntry> arrayBodies();
std::span<const BodyEntry> typeTextBodies();
std::span<const BodyEntry> fileBodies();
std::span<const BodyEntry> fileNameBodies();
std::span<const BodyEntry> globalBodies();

// Groups that need the block's handle table, built with the data side and added there through
// AddBodyGroup (data/bodies_data.h).
std::span<const BodyEntry> fileStreamBodies();
std::span<const BodyEntry> regexBodies();
std::span<const BodyEntry> userPropBodies();
std::span<const BodyEntry> httpBodies();
std::span<const BodyEntry> pop3Bodies();
std::span<const BodyEntry> iniFileBodies();
std::span<const BodyEntry> registryBodies();

}  // namespace tarnwick::block
