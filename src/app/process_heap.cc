#include "app/process_heap.h"

#include <malloc.h>

namespace sorvi::app {

namespace {

constexpr int kOwnMappingFrom = 1 << 20;
// Enough for the threads that allocate at once (a scan's readers, the door's threads)
// not to wait for each other's arena.
constexpr int kArenas = 4;

}  // namespace

void keep_heap_small() {
  // Setting the threshold also stops glibc from moving it; both are hints, and a
  // refusal leaves the allocator as it was.
  (void)mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
  (void)mallopt(M_ARENA_MAX, kArenas);
}

}  // namespace sorvi::app
