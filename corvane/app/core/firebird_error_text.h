#pragma once
// A Russian headline for the Firebird failures a user meets (no connection,
// locks, a missing or forbidden file, I/O, a damaged file): the engine speaks
// English whatever the desktop, so its text goes below the headline or into
// the details, never alone.
#include <exception>
#include <string>
#include <string_view>

namespace corvane {

// The headline for a message holding one of Firebird's texts; "" for any other.
std::string firebirdHeadline(std::string_view message);

// The headline, an empty line and the message; the message alone when it has no headline.
std::string withFirebirdHeadline(std::string_view message);

}  // namespace corvane
