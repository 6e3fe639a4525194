#pragma once
// Handing memory a long job freed back to the system. glibc keeps the freed small blocks
// of its heaps for later use, and the process's resident memory stays at the job's peak
// for as long as it runs: after a scan that settled a million rows, a few hundred MB.

#include <cstddef>

namespace sorvi::system {

// Returns the free pages of every heap of the allocator to the system. Takes a few
// milliseconds on a large heap; safe from any thread.
void give_back_free_memory();

// Returns to the system the whole pages within the `bytes` from `begin`: memory the
// caller owns and whose contents it no longer needs (the tail of a block it shrank in
// place), which reads as zeros afterwards. Safe from any thread.
void give_back_pages(void* begin, std::size_t bytes);

}  // namespace sorvi::system
