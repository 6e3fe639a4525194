#pragma once
// How many cores this process may run on: those of its CPU affinity (a container's or
// taskset's limit included), or the machine's when the affinity cannot be read; at
// least 1. Safe from any thread.

namespace sorvi {

unsigned usable_cores();

}  // namespace sorvi
