#include "tarnwick/block/stack_room.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

namespace tarnwick::block {

namespace {

struct StackBounds {
  std::uintptr_t low = 0;  // the stack grows down towards here
  std::size_t reserve = 0;
};

StackBounds ReadBounds() {
  StackBounds b;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
  void* addr = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size > 0) {
    b.low = reinterpret_cast<std::uintptr_t>(addr);
    b.reserve = std::clamp<std::size_t>(size / 4, 128 * 1024, 1024 * 1024);
  }
  pthread_attr_destroy(&attr);
  return b;
}

}  // namespace

bool StackRoomLow() {
  thread_local const StackBounds bounds = ReadBounds();  // the main thread's reading costs a file read
  if (bounds.low == 0) return false;
  // The frame address, not a local's: under AddressSanitizer locals may live on a fake stack.
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return here < bounds.low + bounds.reserve;
}

}  // namespace tarnwick::block
