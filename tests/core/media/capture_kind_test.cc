/*
 * Checks in one table how a picture is sorted into "screenshot", "camera" or "unknown". A
 * screenshot tool named in the software text wins; next a camera model that is not blank gives
 * "camera"; then a phone screen's shape gives "screenshot", unless the software text is too long.
 */
#include "core/media/capture_kind.h"

#include <gtest/gtest.h>

namespace sorvi::media {
namespace {

TEST(CaptureKind, ClassifiesBySoftwareShapeAndModel) {
  struct Case {
    const char* name;
    std::optional<std::string_view> software;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::string_view> model;
    std::string_view kind;
  };
  // The shape is the long side over the short one, from 2.05 to 2.4 with both ends included:
  // 205/100 and 12/5 pass, 2049/1000 and 2401/1000 do not. The two-part software literal keeps
  // "b", itself a hex digit, from being read as part of the \x84 escape.
  const Case cases[] = {
      {"a screenshot tool wins over a camera model", "Snip & Sketch", 4000, 3000, "EOS",
       "screenshot"},
      {"keywords in any letter case", "macOS SCREENSHOT utility", {}, {}, {}, "screenshot"},
      {"snipping", "Snipping Tool", {}, {}, {}, "screenshot"},
      {"screen capture", "Screen Capture 2", {}, {}, {}, "screenshot"},
      {"screencapture", "com.apple.screencapture", {}, {}, {}, "screenshot"},
      {"phone screen shape without EXIF", {}, 1179, 2556, {}, "screenshot"},
      {"the same shape with a camera model", {}, 1179, 2556, "iPhone 15", "camera"},
      {"a blank model counts as none", {}, 1179, 2556, "  ", "screenshot"},
      {"a short software text is allowed", "1.0", 1080, 2340, {}, "screenshot"},
      {"a longer software text is not", "iOS 17", 1170, 2532, {}, "unknown"},
      {"short after Unicode lower-casing",
       "\xc3\x84"
       "b",
       1080,
       2340,
       {},
       "screenshot"},
      {"band edge 2.05", {}, 100, 205, {}, "screenshot"},
      {"band edge 2.4", {}, 12, 5, {}, "screenshot"},
      {"just below the band", {}, 1000, 2049, {}, "unknown"},
      {"just above the band", {}, 1000, 2401, {}, "unknown"},
      {"16:9 is no phone screen", {}, 1080, 1920, {}, "unknown"},
      {"landscape video frame", {}, 1920, 1080, {}, "unknown"},
      {"portrait video frame of a phone screen", {}, 1080, 2340, {}, "screenshot"},
      {"no size, with a model", {}, {}, {}, "Pixel 8", "camera"},
      {"no size, no model", {}, {}, {}, {}, "unknown"},
      {"a zero side is no size", {}, 0, 2340, {}, "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify_capture_kind(c.software, c.width, c.height, c.model), c.kind);
  }
}

}  // namespace
}  // namespace sorvi::media
