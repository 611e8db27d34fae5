#pragma once
// The room left on the calling thread's stack. Recursive work on outside text (the parser, blocks
// that run blocks) stops with its own error while a reserve is left for ordinary work, whatever
// stack the host gave the thread (8 MB for a main thread, often 1 MB or less for workers).
#include <cstddef>

namespace tarnwick::block {

// Whether less than the reserve is left below the caller's frame: a quarter of the thread's
// stack, at least 128 KB and at most 1 MB. False when the thread's stack cannot be learnt.
bool StackRoomLow();

}  // namespace tarnwick::block
