#include "core/ai/worker_pictures.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <system_error>

#include "base/text.h"
#include "core/media/derivative_cache.h"
#include "core/media/picture_decoder.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

constexpr auto kOpenedByWorkers =
    std::to_array<std::string_view>({"jpg", "jpeg", "png", "gif", "webp", "tif", "tiff", "bmp"});

fs::path stand_in_folder(const fs::path& thumbs) { return thumbs / "face_stand_ins"; }

}  // namespace

bool workers_open_picture(const fs::path& picture) {
  const std::string dotted = picture.extension().string();
  // extension() is empty for a name without a dot and "." for one that ends in a dot; neither has
  // letters to compare.
  if (dotted.size() < 2) return false;
  const std::string extension = ascii_lower(std::string_view(dotted).substr(1));
  return std::ranges::find(kOpenedByWorkers, extension) != kOpenedByWorkers.end();
}

Result<fs::path> write_face_stand_in(const fs::path& photo, const fs::path& thumbs) {
  // The largest cover keeps every pixel: faces are measured in the photo's own.
  Result<media::Picture> picture =
      media::decode_oriented_image(photo, std::numeric_limits<std::uint32_t>::max());
  if (!picture) return fail(std::move(picture.error()));
  const std::uint32_t side = std::max(picture->width(), picture->height());
  Result<std::string> jpeg = media::encode_derivative(*picture, side);
  if (!jpeg) return fail(std::move(jpeg.error()));
  const fs::path folder = stand_in_folder(thumbs);
  const fs::path stand_in = media::derivative_cache_path(photo, folder, side);
  if (Status written = media::write_derivative(*jpeg, stand_in, folder); !written) {
    return fail(std::move(written.error()));
  }
  return stand_in;
}

void drop_face_stand_in(const fs::path& picture, const fs::path& thumbs) {
  // Paths are compared as written, not resolved on disk: `thumbs` must be spelled as it was for
  // write_face_stand_in, or the file stays.
  if (picture.parent_path() != stand_in_folder(thumbs)) return;
  std::error_code ignored;  // one left behind is replaced when its photo is next looked at
  fs::remove(picture, ignored);
}

}  // namespace sorvi::ai
