#pragma once
// Running a benchmark on a chosen number of cores, its child processes included.

#include <sched.h>

namespace sorvi::bench {

// How many CPUs this process may use.
inline unsigned allowed_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  return static_cast<unsigned>(CPU_COUNT(&set));
}

// Keeps this process and the children it starts later on the first `cores` CPUs it may
// use.
inline void pin_to_cores(unsigned cores) {
  cpu_set_t allowed, chosen;
  CPU_ZERO(&allowed);
  CPU_ZERO(&chosen);
  sched_getaffinity(0, sizeof allowed, &allowed);
  unsigned taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &chosen);
      ++taken;
    }
  }
  sched_setaffinity(0, sizeof chosen, &chosen);
}

}  // namespace sorvi::bench
