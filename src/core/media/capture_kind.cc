/*
 * Classifies by falling through tests in a fixed order: words in the software text win even over a
 * known camera model, then the shape counts if nothing points to a camera, and the model decides
 * last.
 */
#include "core/media/capture_kind.h"

#include <algorithm>
#include <string>

#include "base/text.h"

namespace sorvi::media {
namespace {

constexpr std::string_view kScreenshotWords[] = {"screenshot", "snipping", "screen capture",
                                                 "screencapture", "snip & sketch"};
constexpr double kScreenRatioLow = 2.05;
constexpr double kScreenRatioHigh = 2.4;
constexpr std::size_t kShortSoftwareBytes = 3;

}  // namespace

std::string_view classify_capture_kind(std::optional<std::string_view> software,
                                       std::optional<std::int64_t> width,
                                       std::optional<std::int64_t> height,
                                       std::optional<std::string_view> camera_model) {
  const std::string lowered = to_lower(software.value_or(""));
  for (std::string_view word : kScreenshotWords) {
    if (lowered.find(word) != std::string::npos) return "screenshot";
  }
  const bool no_model = !camera_model || is_blank(*camera_model);
  if (width && height && *width > 0 && *height > 0) {
    // Long side over short side makes the test the same for upright and sideways pictures, and the
    // check above keeps zero out of the division. 1080 x 2400 gives 2.22 and passes; 1920 x 1080
    // gives 1.78 and does not.
    const double ratio = static_cast<double>(std::max(*width, *height)) /
                         static_cast<double>(std::min(*width, *height));
    if (ratio >= kScreenRatioLow && ratio <= kScreenRatioHigh && no_model &&
        lowered.size() <= kShortSoftwareBytes) {
      return "screenshot";
    }
  }
  return no_model ? "unknown" : "camera";
}

}  // namespace sorvi::media
