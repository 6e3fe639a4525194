/*
 * Strips surrounding white space from capture times, since read_capture_time itself trims nothing.
 */
#include "core/analysis/capture_order.h"

#include "base/text.h"

namespace sorvi::analysis {

std::optional<CaptureInstant> read_trimmed_capture_time(std::string_view text) {
  return read_capture_time(trim(text));
}

}  // namespace sorvi::analysis
