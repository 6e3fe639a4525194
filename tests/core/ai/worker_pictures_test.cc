#include "core/ai/worker_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/media/picture_decoder.h"
#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::ScratchDir;

TEST(WorkerPictures, TheWorkersOpenWhatTheirPillowReads) {
  for (const char* name :
       {"a.jpg", "b.JPEG", "c.png", "d.gif", "e.webp", "f.tif", "g.TIFF", "h.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(workers_open_picture(fs::path("/photos") / name));
  }
  // Letter case does not help these formats, and a name without an extension is turned down too.
  // std::filesystem takes ".jpg" as all stem, so its extension is empty.
  for (const char* name : {"IMG_0001.HEIC", "b.heif", "c.dng", "d.CR2", "no extension", ".jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(workers_open_picture(fs::path("/photos") / name));
  }
}

TEST(WorkerPictures, AStandInIsTheWholePhotoUprightAndOnlyItIsDropped) {
  const ScratchDir dir;
  const fs::path thumbs = dir / "thumbs";
  // 300 x 200 as stored, to be turned a quarter (orientation 6): 200 x 300 upright.
  const fs::path png = dir / "source.png";
  sorvi::testing::run_ok({sorvi::testing::kConvert, "-size", "300x200", "xc:orange",
                          "PNG24:" + png.string()});
  const fs::path photo = dir / "library" / "IMG_0001.HEIC";
  fs::create_directories(photo.parent_path());
  sorvi::testing::run_ok(
      {sorvi::testing::kHeifEnc, "-q", "90", "-o", photo.string(), png.string()});
  // With -n exiftool takes 6 as the raw tag value, not as a description to look up.
  sorvi::testing::run_ok({sorvi::testing::kExiftool, "-q", "-overwrite_original", "-n",
                          "-Orientation=6", photo.string()});

  const Result<fs::path> stand_in = write_face_stand_in(photo, thumbs);
  ASSERT_TRUE(stand_in) << stand_in.error().full_text();
  EXPECT_TRUE(workers_open_picture(*stand_in));
  const Result<media::Picture> seen = media::decode_oriented_image(*stand_in, 4096);
  ASSERT_TRUE(seen) << seen.error().full_text();
  const Result<media::Picture> upright = media::decode_oriented_image(photo, 4096);
  ASSERT_TRUE(upright) << upright.error().full_text();
  EXPECT_EQ(seen->width(), upright->width());
  EXPECT_EQ(seen->height(), upright->height());

  // The photo itself, and a file of the same name elsewhere, are never removed.
  const fs::path look_alike = dir / "library" / stand_in->filename();
  sorvi::testing::write_file(look_alike, "x");
  drop_face_stand_in(photo, thumbs);
  drop_face_stand_in(look_alike, thumbs);
  EXPECT_TRUE(fs::exists(photo));
  EXPECT_TRUE(fs::exists(look_alike));
  drop_face_stand_in(*stand_in, thumbs);
  EXPECT_FALSE(fs::exists(*stand_in));
}

}  // namespace
}  // namespace sorvi::ai
