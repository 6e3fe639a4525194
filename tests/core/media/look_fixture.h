#pragma once
// Test fixture: pictures made with ImageMagick in a scratch folder, and their looks as
// the analysis takes them, from their 512-pixel thumbnails.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/media/derivative_cache.h"
#include "core/media/look_comparison.h"
#include "core/media/look_signature.h"
#include "core/media/media_fixtures.h"
#include "core/media/picture_decoder.h"

namespace sorvi::media::testing {

class LookTest : public ::testing::Test {
 protected:
  LookTest() {
    make_picture(original_, {"-seed", "11", "-size", "400x250", "plasma:", "-quality", "92"});
  }

  // A picture made by `convert ARGS NAME`.
  std::filesystem::path picture(const std::string& name, std::vector<std::string> args) {
    make_picture(dir_ / name, std::move(args));
    return dir_ / name;
  }

  // The look of a file as the analysis takes it: from its 512-pixel thumbnail.
  LookSignature look_of(const std::filesystem::path& file) {
    Result<Picture> decoded = decode_oriented_image(file);
    EXPECT_TRUE(decoded) << decoded.error().full_text();
    const std::filesystem::path thumbs = dir_ / "thumbs";
    const std::filesystem::path thumbnail = derivative_cache_path(file, thumbs, kThumbnailSize);
    EXPECT_TRUE(save_derivative(*decoded, thumbnail, thumbs, kThumbnailSize));
    Result<LookSignature> look = look_of_thumbnail(thumbnail);
    EXPECT_TRUE(look) << look.error().full_text();
    return look.value_or(LookSignature{});
  }

  // The look of a file as the analysis reads it back from the catalogue: taken from its
  // thumbnail, stored and decoded.
  PreparedLook stored_look_of(const std::filesystem::path& file) {
    const std::optional<LookSignature> stored = decode_look(encode_look(look_of(file)));
    EXPECT_TRUE(stored);
    return prepare_look(stored.value_or(LookSignature{}));
  }

  ScratchDir dir_;
  const std::filesystem::path original_ = dir_ / "original.jpg";
};

}  // namespace sorvi::media::testing
