/*
 * Builds real media files by running command-line tools, and gives the scan tests lookups and a
 * timed wait. The makers create missing parent folders first and hand back the path they were
 * given, so a test can name a file and make it in one statement. The row lookups turn the path
 * into text with path_text before querying the catalogue.
 */
#include "core/scan/scan_fixtures.h"

#include "base/path_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

#include "core/db/media_store.h"

namespace sorvi::scan::testing {

namespace fs = std::filesystem;
using sorvi::testing::kConvert;
using sorvi::testing::kExiftool;
using sorvi::testing::kFfmpeg;
using sorvi::testing::run_ok;

fs::path make_camera_jpeg(const fs::path& path) {
  fs::create_directories(path.parent_path());
  run_ok({kConvert, "-size", "64x48", "gradient:red-blue", path.string()});
  // The # makes exiftool take 6 as the raw orientation value. EXIF keeps coordinates unsigned, so
  // the N and E references carry the hemisphere. Without -overwrite_original a backup copy would
  // stay beside the picture.
  run_ok({kExiftool, "-q", "-overwrite_original", "-Orientation#=6", "-Make=Canon", "-Model=EOS R6",
          "-DateTimeOriginal=2019:07:14 18:03:00", "-GPSLatitude=60.17", "-GPSLatitudeRef=N",
          "-GPSLongitude=24.94", "-GPSLongitudeRef=E", path.string()});
  return path;
}

fs::path make_plain_jpeg(const fs::path& path, const std::string& colour, const std::string& size) {
  fs::create_directories(path.parent_path());
  run_ok({kConvert, "-size", size, "xc:" + colour, "+noise", "Random", "-strip", path.string()});
  return path;
}

fs::path make_screenshot_png(const fs::path& path) {
  fs::create_directories(path.parent_path());
  run_ok({kConvert, "-size", "1170x2532", "xc:white", "-strip", path.string()});
  return path;
}

fs::path make_video(const fs::path& path) {
  fs::create_directories(path.parent_path());
  run_ok({kFfmpeg, "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
          "testsrc=duration=2:size=320x240:rate=25", "-pix_fmt", "yuv420p", path.string()});
  return path;
}

fs::path make_phone_video(const fs::path& path, const std::vector<std::string>& tags) {
  fs::create_directories(path.parent_path());
  // The intermediate file lies in the target's folder, which is often the library under test, so
  // it has to be removed before a scan could list it as another video.
  const fs::path encoded = path.string() + ".encoded.mp4";
  run_ok({kFfmpeg, "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
          "testsrc=duration=0.5:size=160x120:rate=25", "-f", "lavfi", "-i", "sine=duration=0.5",
          "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", encoded.string()});
  // The rotation is kept only when the stream is copied; use_metadata_tags writes the
  // QuickTime key as phones do.
  std::vector<std::string> argv = {kFfmpeg, "-nostdin", "-v",   "error", "-y", "-i",
                                   encoded.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90"};
  // ffmpeg applies options to the output named after them, so the tags have to precede the final
  // path.
  for (const std::string& tag : tags) argv.insert(argv.end(), {"-metadata", tag});
  argv.insert(argv.end(), {"-movflags", "use_metadata_tags", path.string()});
  run_ok(argv);
  fs::remove(encoded);
  return path;
}

// Returns void because ASSERT_EQ needs it; a failure ends only this helper, not the calling test.
// The access time is set too, and zero nanoseconds keep the stamp on a whole second.
void set_file_time(const fs::path& path, std::int64_t unix_seconds) {
  const timespec times[2] = {{unix_seconds, 0}, {unix_seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string sha256sum(const fs::path& path) {
  return run_ok({"/usr/bin/sha256sum", path.string()}).substr(0, 64);
}

// The failure is not fatal: the test goes on with an empty MediaItem instead of dereferencing a
// missing row.
MediaItem row_of(db::CatalogDb& db, const fs::path& path) {
  Result<std::optional<MediaItem>> row = db::get_media_item_by_path(db, path_text(path));
  EXPECT_TRUE(row && *row) << "no row for " << path;
  return row && *row ? **row : MediaItem{};
}

// A failed query gives false as well, just like an absent row.
bool has_row(db::CatalogDb& db, const fs::path& path) {
  Result<std::optional<MediaItem>> row = db::get_media_item_by_path(db, path_text(path));
  return row && row->has_value();
}

bool wait_until(const RecordingEventSink& sink,
                const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // zero timeout.
  while (!done(sink.events())) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace sorvi::scan::testing
