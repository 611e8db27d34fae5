#pragma once
// Numbers as text are the engine's; the block language reads them under its own namespace.
#include "tarnwick/engine/number_text.h"

namespace tarnwick::block {
namespace numtext = ::tarnwick::numtext;
}  // namespace tarnwick::block
