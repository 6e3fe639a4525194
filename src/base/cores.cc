/*
 * Counts the CPUs in the calling thread's affinity mask; the fallback may report 0 when unknown,
 * hence the floor of 1.
 */
#include "base/cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace sorvi {

unsigned usable_cores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max(cores, 1));
}

}  // namespace sorvi
