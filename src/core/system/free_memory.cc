#include "core/system/free_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sorvi::system {

void give_back_free_memory() {
  // Its answer (whether anything was given back) changes nothing for the caller.
  (void)malloc_trim(0);
}

void give_back_pages(void* begin, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t first = (from + page - 1) / page * page;
  const std::uintptr_t last = (from + bytes) / page * page;
  if (last <= first) return;
  // Advice: where it is not taken, the pages merely stay.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace sorvi::system
