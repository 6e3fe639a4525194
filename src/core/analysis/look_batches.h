#pragma once
// Asking the second look about rows a batch at a time. Internal to sorvi::analysis.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

#include "base/app_error.h"
#include "core/analysis/second_look.h"

namespace sorvi::analysis {

// The second look is asked about this many rows at most at a time (one component or
// stretch of shots may be larger), so its memory stays small on large libraries.
inline constexpr std::size_t kLookBatch = 4096;

// Runs `handle` over consecutive batches of the parts (lists of row positions), each
// batch as many whole parts as fit in kLookBatch rows (at least one part), after
// preparing the second look for the batch's rows that `needs_look` picks. `handle` gets
// the batch's parts. Fails with the second look's failure.
template <class NeedsLook, class Handle>
Status in_look_batches(const std::vector<std::vector<std::size_t>>& parts, SecondLook& looks,
                       NeedsLook&& needs_look, Handle&& handle) {
  for (std::size_t next = 0; next < parts.size();) {
    std::vector<std::size_t> batch_rows;
    const std::size_t first = next;
    do {
      std::copy_if(parts[next].begin(), parts[next].end(), std::back_inserter(batch_rows),
                   needs_look);
      ++next;
    } while (next < parts.size() && batch_rows.size() + parts[next].size() <= kLookBatch);
    if (Status prepared = looks.prepare(batch_rows); !prepared) return prepared;
    handle(std::span(parts).subspan(first, next - first));
  }
  return {};
}

}  // namespace sorvi::analysis
