/*
 * Damages a real thumbnail on disk in each way file_damages() lists, then checks that readers
 * refuse it and that the derivative cache makes it again. The fixture creates one thumbnail per
 * test and keeps its bytes, from which damage_file works each time, so one damage does not build
 * on the last. Code that opens a damaged file runs inside within_deadline, since opening or
 * reading a FIFO can block. Its answers come back as one string, so a single comparison shows
 * which reader answered wrongly.
 */
#include "core/media/thumbnail_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/media/derivative_cache.h"
#include "core/media/exif_reader.h"
#include "core/media/image_info.h"
#include "core/media/look_signature.h"
#include "core/media/media_fixtures.h"
#include "core/media/picture_decoder.h"
#include "testing/deadline.h"
#include "testing/file_damage.h"

namespace sorvi::media {
namespace {

using namespace testing;
using sorvi::testing::damage_file;
using sorvi::testing::file_damages;
using sorvi::testing::FileDamage;
using sorvi::testing::within_deadline;
namespace fs = std::filesystem;

const char* yes_no(bool value) { return value ? "yes" : "no"; }

class DamagedThumbnailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_picture(photo_, {"-size", "96x64", "plasma:red-blue", "-blur", "0x1"});
    const Result<fs::path> made = get_or_create_derivative(photo_, thumbs_, kThumbnailSize);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
    // thumbnail_ path.
    ASSERT_TRUE(made) << made.error().full_text();
    thumbnail_ = *made;
    whole_ = read_file(thumbnail_);
  }

  // Members are initialised in declaration order: dir_ must stay above photo_ and thumbs_, whose
  // paths are built from it.
  ScratchDir dir_;
  const fs::path photo_ = dir_ / "photo.png";
  const fs::path thumbs_ = dir_ / "thumbs";
  fs::path thumbnail_;
  std::string whole_;
};

TEST_F(DamagedThumbnailTest, AWholeThumbnailReadsAndItsTwoEndsAreChecked) {
  EXPECT_TRUE(is_whole_thumbnail_file(thumbnail_));
  EXPECT_TRUE(read_thumbnail_file(thumbnail_));
  EXPECT_TRUE(look_of_thumbnail(thumbnail_));
  // Just the start marker FF D8 and the end marker FF D9: this counts as whole, so the check looks
  // at the two ends and not at what lies between. One byte more after the end, or one less at the
  // start, is enough to fail.
  const std::string framed = "\xff\xd8\xff\xd9";
  const struct {
    std::string bytes;
    bool whole;
  } cases[] = {
      {framed, true},
      {whole_, true},
      {"", false},
      {"\xff\xd8", false},
      {"\xff\xd8\xd9", false},
      {whole_ + "\n", false},
      {whole_.substr(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(is_whole_jpeg(c.bytes), c.whole);
  }
}

// An empty thumbnail of an item without a kept look aborted the whole process inside
// the picture library; a FIFO or a link to /dev/zero made every reader wait for ever.
TEST_F(DamagedThumbnailTest, NoReaderDecodesWaitsOnOrAbortsOnADamagedThumbnail) {
  for (const FileDamage& damage : file_damages()) {
    SCOPED_TRACE(damage.name);
    damage_file(thumbnail_, whole_, damage);
    // A local copy lets the lambda capture the path by value instead of reaching the member
    // through the fixture's this pointer.
    const fs::path at = thumbnail_;
    const std::string seen = within_deadline([at] {
      // The header readers only have to answer: a file cut short keeps its header.
      (void)read_image_info(at);
      (void)read_exif(at);
      return fmt::format(
          "whole={} read={} look={} decoded={} oriented={}", yes_no(is_whole_thumbnail_file(at)),
          yes_no(read_thumbnail_file(at).has_value()), yes_no(look_of_thumbnail(at).has_value()),
          yes_no(decode_image_as_stored(at).has_value()),
          yes_no(decode_oriented_image(at).has_value()));
    });
    EXPECT_EQ(seen, "whole=no read=no look=no decoded=no oriented=no");
  }
  EXPECT_FALSE(decode_oriented_image_bytes(""));
}

// A damaged derivative was a cache hit for ever: the page showed a broken picture.
TEST_F(DamagedThumbnailTest, ADamagedDerivativeIsACacheMissAndIsMadeAgain) {
  for (const FileDamage& damage : file_damages()) {
    SCOPED_TRACE(damage.name);
    damage_file(thumbnail_, whole_, damage);
    const std::string seen = within_deadline([photo = photo_, thumbs = thumbs_, at = thumbnail_] {
      const Result<fs::path> made = get_or_create_derivative(photo, thumbs, kThumbnailSize);
      // The error text becomes the answer, so the comparison below fails and prints the reason.
      if (!made) return "failed: " + made.error().full_text();
      return fmt::format("same path={} whole={} look={}", yes_no(*made == at),
                         yes_no(is_whole_thumbnail_file(*made)),
                         yes_no(look_of_thumbnail(*made).has_value()));
    });
    EXPECT_EQ(seen, "same path=yes whole=yes look=yes");
    // fs::status follows links, so a link left pointing at /dev/zero would show as a character
    // device and a leftover FIFO as a FIFO.
    EXPECT_EQ(fs::status(thumbnail_).type(), fs::file_type::regular);
  }
}

}  // namespace
}  // namespace sorvi::media
