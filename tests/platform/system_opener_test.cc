#include "platform/system_opener.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::kFfmpeg;
using sorvi::testing::run_ok;
using sorvi::testing::ScratchDir;
using sorvi::testing::write_file;

// Phone videos, told apart by their bytes: whatever they are named, they are videos.
TEST(VideoContentType, ReadsThePhonesVideosByTheirBytes) {
  ScratchDir dir;
  struct Case {
    const char* name;  // a misleading name, on purpose
    std::vector<std::string> codec;
    const char* type;
  };
  const Case cases[] = {
      {"h264.dat", {"-c:v", "libx264", "-f", "mp4"}, "video/mp4"},
      {"hevc.bin", {"-c:v", "libx265", "-tag:v", "hvc1", "-f", "mov"}, "video/quicktime"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir.path() / c.name;
    std::vector<std::string> argv{kFfmpeg, "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                  "testsrc=duration=0.2:size=64x48:rate=10", "-pix_fmt", "yuv420p"};
    argv.insert(argv.end(), c.codec.begin(), c.codec.end());
    argv.push_back(file.string());
    run_ok(argv);
    EXPECT_EQ(video_content_type(file), c.type);
  }
}

// Only a video's own bytes open a player: a program, a script or anything else named
// like a video is refused before any application is asked.
TEST(GioOpener, RefusesAFileWhoseBytesAreNoVideoWhateverItsName) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"script.mp4", "#!/bin/sh\necho hello\n"},
      {"program.mov", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16) + std::string(64, '\0')},
      {"page.mkv", "<html><body>not a video</body></html>\n"},
      {"empty.mp4", ""},
  };
  GioOpener opener;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir.path() / c.name;
    write_file(file, c.bytes);
    const Status opened = opener.open_video(file);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().plain_text(), "open " + file.string() + ": not a video file");
  }
}

}  // namespace
}  // namespace sorvi::platform
