/*
 * Runs ffmpeg and ffprobe on small videos made on the spot and checks what the video functions
 * write, name, list and report. The helpers build the inputs in a scratch folder: plain clips, a
 * clip with one cut, phone-like recordings, and a tool that hangs. Several tests open the written
 * pictures again, since a file under the right name may still hold no picture. Failures are
 * provoked by broken inputs and by VideoTools, which replaces the programs and their time limits.
 */
#include "core/video/video_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/media/image_info.h"
#include "core/video/frame_names.h"
#include "testing/scratch_dir.h"
#include "testing/time_zone.h"
#include "testing/tool_run.h"

namespace sorvi::video {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::kFfmpeg;
using sorvi::testing::run_ok;
using sorvi::testing::ScratchDir;
using sorvi::testing::write_file;

// A 3-second test picture of 320x240 at 25 frames per second.
fs::path make_video(const fs::path& path, const std::string& seconds = "3") {
  // ffmpeg does not create missing folders for its output.
  fs::create_directories(path.parent_path());
  // The duration is pasted into the source's description as text, so callers pass "1" or "2" for a
  // shorter clip.
  run_ok({kFfmpeg, "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
          "testsrc=duration=" + seconds + ":size=320x240:rate=25", "-pix_fmt", "yuv420p",
          path.string()});
  return path;
}

// One second of red, then one second of blue: one scene change, at 1 s.
fs::path make_two_scene_video(const fs::path& path) {
  // Both inputs share one size because concat joins only streams that match. Each gives 25 frames
  // at 25 per second, so the first blue frame is number 25 counted from 0, at 25 / 25 = 1 s.
  run_ok({kFfmpeg,
          "-nostdin",
          "-v",
          "error",
          "-y",
          "-f",
          "lavfi",
          "-i",
          "color=c=red:s=160x120:r=25:d=1",
          "-f",
          "lavfi",
          "-i",
          "color=c=blue:s=160x120:r=25:d=1",
          "-filter_complex",
          "[0:v][1:v]concat=n=2:v=1[v]",
          "-map",
          "[v]",
          "-pix_fmt",
          "yuv420p",
          path.string()});
  return path;
}

// A phone's recording: H.264 or HEVC with AAC sound, turned a quarter by its rotation
// metadata, with the given container tags ("key=value").
fs::path make_phone_video(const fs::path& path, const std::string& codec,
                          const std::vector<std::string>& tags) {
  fs::create_directories(path.parent_path());
  // The recording takes two runs: this file receives the encoded streams, and the second run
  // copies them into the target while adding rotation and tags. Its name ends in .mp4 even for a
  // .MOV target.
  const fs::path encoded = path.string() + ".encoded.mp4";
  run_ok({kFfmpeg, "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
          "testsrc=duration=0.5:size=160x120:rate=25", "-f", "lavfi", "-i", "sine=duration=0.5",
          "-c:v", codec, "-x265-params", "log-level=error", "-pix_fmt", "yuv420p", "-c:a", "aac",
          "-shortest", encoded.string()});
  // The rotation is kept only when the stream is copied; use_metadata_tags writes keys
  // such as com.apple.quicktime.creationdate as phones do.
  std::vector<std::string> argv = {kFfmpeg, "-nostdin", "-v", "error", "-y", "-i", encoded.string(),
                                   "-c",    "copy",     "-metadata:s:v:0", "rotate=90"};
  // Tags must come before the output path, because ffmpeg applies options to the file named after
  // them.
  for (const std::string& tag : tags) argv.insert(argv.end(), {"-metadata", tag});
  argv.insert(argv.end(), {"-movflags", "use_metadata_tags", path.string()});
  run_ok(argv);
  fs::remove(encoded);
  return path;
}

// A stand-in for the tool that never ends on its own.
fs::path make_hanging_tool(const fs::path& path) {
  // exec puts sleep in the shell's place, so the process that was started is the one that sleeps,
  // and killing it leaves no child behind.
  write_file(path, "#!/bin/sh\nexec sleep 60\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

class VideoToolTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so videos and frames of one test are not
  // seen by another.
  ScratchDir dir_;
};

TEST_F(VideoToolTest, ProbesTheDurationOrGivesNone) {
  // A missing duration becomes -1, which fails the comparison instead of reading an empty
  // optional. The tolerance is a little over one frame, 0.04 s.
  EXPECT_NEAR(probe_video_duration(make_video(dir_ / "v.mp4")).value_or(-1), 3.0, 0.05);
  write_file(dir_ / "notes.mp4", "not a video");
  EXPECT_FALSE(probe_video_duration(dir_ / "notes.mp4"));
  EXPECT_FALSE(probe_video_duration(dir_ / "missing.mp4"));
  // The same file gave its duration above, so only the missing program can be the cause here.
  EXPECT_FALSE(probe_video_duration(dir_ / "v.mp4", {.ffprobe = "sorvi-no-such-ffprobe"}));
}

// Every video copied from a phone was dated the day it was copied: its recording time
// was never read.
TEST_F(VideoToolTest, TheProbeReadsWhenAVideoWasRecorded) {
  // Fixes the zone, since a container's UTC time is expected on this machine's clock.
  const sorvi::testing::TimeZone zone(sorvi::testing::kHelsinkiZone);
  struct Case {
    const char* name;
    std::string codec;
    std::vector<std::string> tags;
    std::optional<std::string> recorded;
  };
  // The first recording has only the container's 07:30:15 UTC, which is 10:30:15 in Helsinki in
  // August. The second also carries the phone's own 09:30:15, and that one wins unchanged. The
  // third has no tags and must give no time rather than the file's date.
  const Case cases[] = {
      {"phone.mp4", "libx264", {"creation_time=2021-08-14T07:30:15.000000Z"},
       "2021-08-14T10:30:15+00:00"},
      {"phone.MOV",
       "libx265",
       {"creation_time=2021-08-14T07:30:15.000000Z",
        "com.apple.quicktime.creationdate=2021-08-14T09:30:15+0200"},
       "2021-08-14T09:30:15+00:00"},
      {"untagged.mp4", "libx264", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VideoProbe probe = probe_video(make_phone_video(dir_ / c.name, c.codec, c.tags));
    // Checked for the untagged recording as well: having no recording time must not cost the
    // duration.
    EXPECT_NEAR(probe.duration.value_or(-1), 0.5, 0.1);
    EXPECT_EQ(probe.recorded_at, c.recorded);
  }
  // This file gave both values in the loop, so losing them comes from the program that cannot
  // start. The probe reports that as two empty values, not as an error.
  const VideoProbe failed = probe_video(dir_ / "phone.mp4", {.ffprobe = "sorvi-no-such-ffprobe"});
  EXPECT_FALSE(failed.duration);
  EXPECT_FALSE(failed.recorded_at);
}

TEST_F(VideoToolTest, FirstFrameIsWrittenUnderItsStem) {
  const fs::path video = make_video(dir_ / "v.mp4");
  // Neither of the two nested folders exists yet, so the call has to make them.
  const Result<fs::path> frame = extract_first_frame(video, dir_ / "thumbs" / "video_frames");
  ASSERT_TRUE(frame) << frame.error().full_text();
  EXPECT_EQ(*frame, dir_ / "thumbs" / "video_frames" / (frame_name_stem(video) + "_first.jpg"));
  const Result<media::ImageInfo> info = media::read_image_info(*frame);
  ASSERT_TRUE(info) << info.error().full_text();
  // The picture keeps the size of the source; nothing scales it down.
  EXPECT_EQ(info->width, 320u);
  EXPECT_EQ(info->height, 240u);
}

TEST_F(VideoToolTest, FrameAtATimeIsNamedByTheTimeAskedAndClampedToTheVideo) {
  const fs::path video = make_video(dir_ / "v.mp4");
  // The clip lasts 3 s, so 10000 lies past its end and -3 before its start. Both still give a
  // picture, but the name keeps the time asked for: a caller can work out the name without knowing
  // the video's length.
  const struct {
    double seconds;
    const char* ending;
  } cases[] = {{1.5, "_at_1500ms.jpg"}, {10000, "_at_10000000ms.jpg"}, {-3, "_at_-3000ms.jpg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const Result<fs::path> frame = extract_frame_at(video, dir_ / "frames", c.seconds);
    ASSERT_TRUE(frame) << frame.error().full_text();
    EXPECT_EQ(frame->filename(), frame_name_stem(video) + c.ending);
    EXPECT_TRUE(media::read_image_info(*frame)) << "no picture at " << *frame;
  }
}

TEST_F(VideoToolTest, FilmstripListsThisRunsFramesOnlyInFrameOrder) {
  const fs::path video = make_video(dir_ / "v.mp4");
  const fs::path folder = dir_ / "filmstrip";
  // The stem comes from the path exactly as it is passed to the export below; another spelling of
  // the path would give another stem.
  const std::string stem = frame_name_stem(video);
  // Left by an earlier run (removed), by another video whose stem extends this one,
  // and a first frame (both kept, neither listed).
  write_file(folder / (stem + "_0009.jpg"), "earlier");
  // Five digits, because frame numbers grow past 9999 and the removal must find those too.
  write_file(folder / (stem + "_10000.jpg"), "earlier");
  // A is itself a character of base64, so this could be the real stem of another video. A removal
  // by bare prefix would take its frame away.
  write_file(folder / (stem + "A_0001.jpg"), "another video");
  write_file(folder / (stem + "_first.jpg"), "first frame");

  // Keeps the order of the list, so the comparisons below check the order as well as the names.
  const auto names_of = [](const std::vector<fs::path>& frames) {
    std::vector<std::string> names;
    for (const fs::path& frame : frames) names.push_back(frame.filename().string());
    return names;
  };
  const Result<std::vector<fs::path>> frames = export_video_filmstrip(video, folder, 1.0);
  ASSERT_TRUE(frames) << frames.error().full_text();
  // One frame a second from 3 s gives three. A stale 0009 or 10000 still in the folder could have
  // appeared here as a further name.
  EXPECT_EQ(names_of(*frames), (std::vector<std::string>{stem + "_0001.jpg", stem + "_0002.jpg",
                                                         stem + "_0003.jpg"}));
  EXPECT_TRUE(media::read_image_info(frames->front()));
  EXPECT_TRUE(fs::exists(folder / (stem + "A_0001.jpg")));
  EXPECT_TRUE(fs::exists(folder / (stem + "_first.jpg")));

  // A second run at a longer interval lists its own frames alone.
  const Result<std::vector<fs::path>> again = export_video_filmstrip(video, folder, 2.0);
  ASSERT_TRUE(again) << again.error().full_text();
  // Two frames are expected from 3 s at one every 2 s. The first run's 0003 would be a third name
  // had it not been cleared.
  EXPECT_EQ(names_of(*again), (std::vector<std::string>{stem + "_0001.jpg", stem + "_0002.jpg"}));
}

TEST_F(VideoToolTest, FramesGoWhereAskedWhateverTheNamesHold) {
  // Relative names that ffmpeg would read as one of its protocols ("pipe:0" is its
  // standard input) or, with "%", as a frame-number pattern.
  make_video(dir_ / "pipe:0.mp4");
  // The names have to be relative to matter: an absolute path starts with a slash and so cannot
  // begin with a protocol. This moves the whole process, not just this test's calls.
  fs::current_path(dir_.path());
  const fs::path video = "pipe:0.mp4";
  const fs::path folder = "100% frames";
  const Result<fs::path> first = extract_first_frame(video, folder);
  ASSERT_TRUE(first) << first.error().full_text();
  EXPECT_TRUE(media::read_image_info(*first));
  EXPECT_NEAR(probe_video_duration(video).value_or(-1), 3.0, 0.05);
  const Result<std::vector<fs::path>> strip = export_video_filmstrip(video, folder, 1.5);
  ASSERT_TRUE(strip) << strip.error().full_text();
  // 3 s at one frame every 1.5 s. The percent sign in the folder must survive beside the
  // frame-number pattern that the export itself needs.
  EXPECT_EQ(strip->size(), 2u);
}

TEST_F(VideoToolTest, SceneChangesAreTheTimesFfmpegReports) {
  const fs::path video = make_two_scene_video(dir_ / "scenes.mp4");
  const Result<std::vector<double>> times = detect_scene_changes(video, "0.3");
  ASSERT_TRUE(times) << times.error().full_text();
  // Exactly one: the very first frame, which has nothing before it, must not be reported as a
  // change.
  ASSERT_EQ(times->size(), 1u);
  EXPECT_NEAR(times->front(), 1.0, 0.05);

  write_file(dir_ / "notes.txt", "not a video");
  // Unlike the frame and filmstrip calls, scene detection answers an unreadable file with an empty
  // list and no error.
  const Result<std::vector<double>> none = detect_scene_changes(dir_ / "notes.txt", "0.3");
  ASSERT_TRUE(none) << none.error().full_text();
  EXPECT_TRUE(none->empty());
}

TEST_F(VideoToolTest, ThresholdsThatAreNoNumberAreRefusedBeforeTheToolRuns) {
  // With a program that cannot start, running it would give a different message, so the message
  // expected below shows that the threshold was checked first.
  const VideoTools missing{.ffmpeg = "sorvi-no-such-ffmpeg"};
  // Refused are signs, exponents, blanks, and a point without digits on both sides, even where a
  // usual number parser would accept them. The threshold goes into a filter expression, and the
  // second text would close that expression and add a filter of its own.
  for (const char* threshold : {"abc", "0.3)',drawtext=text='x", "", "nan", "inf", "0.3 ", "1e-1",
                                "-0.3", "+0.3", ".3", "3.", "0..3", "0.3.1"}) {
    SCOPED_TRACE(threshold);
    const Result<std::vector<double>> times =
        detect_scene_changes(dir_ / "v.mp4", threshold, missing);
    ASSERT_FALSE(times);
    EXPECT_TRUE(times.error().plain_text().starts_with("scene threshold is not a number: "))
        << times.error().plain_text();
  }
}

// Every video once put ffmpeg's banner and progress on our standard error.
TEST_F(VideoToolTest, TheToolSpeaksOnlyThroughAFailuresCause) {
  const fs::path video = make_video(dir_ / "v.mp4", "2");
  write_file(dir_ / "notes.mp4", "not a video");
  const fs::path out = dir_ / "out";
  ::testing::internal::CaptureStderr();
  // The capture works on the file descriptor that child processes inherit, so it also catches what
  // ffmpeg itself would print. One call of each kind that runs ffmpeg is made inside it.
  EXPECT_TRUE(extract_first_frame(video, out));
  EXPECT_TRUE(extract_frame_at(video, out, 0.5));
  EXPECT_TRUE(export_video_filmstrip(video, out, 1));
  EXPECT_TRUE(detect_scene_changes(video, "0.3"));
  // The failures run inside the capture too, as an unreadable input is when ffmpeg has something
  // to say; their results are examined after it ends.
  const Result<fs::path> failed = extract_first_frame(dir_ / "notes.mp4", out);
  const Result<std::vector<fs::path>> strip_failed =
      export_video_filmstrip(dir_ / "notes.mp4", out, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  ASSERT_FALSE(failed);
  // The message names the step that failed, and ffmpeg's own words are kept apart as its single
  // cause. full_text joins the two with a colon, as the filmstrip check below shows.
  EXPECT_EQ(failed.error().plain_text(), "ffmpeg first frame failed");
  ASSERT_EQ(failed.error().causes().size(), 1u);
  EXPECT_NE(failed.error().causes()[0].find("Invalid data found when processing input"),
            std::string::npos)
      << failed.error().full_text();
  ASSERT_FALSE(strip_failed);
  EXPECT_TRUE(strip_failed.error().full_text().starts_with("ffmpeg failed: "))
      << strip_failed.error().full_text();
}

// A video whose name is not UTF-8 (an old Latin-1 disk) was refused before ffmpeg ran.
TEST_F(VideoToolTest, AVideoNamedInAnyBytesIsReadByItsNameOrItsText) {
  // The byte e9 is a letter in Latin-1 but is not valid UTF-8 by itself.
  const fs::path video = make_video(dir_ / "cl\xe9.mp4", "1");
  const fs::path out = dir_ / "out";
  // Only the first name exists on the disk. The second is its catalogue text, where the byte e9 is
  // written as the character U+EFE9, and each call has to find the real file from it.
  for (const fs::path& named : {video, fs::path(dir_ / "cl\uefe9.mp4")}) {
    SCOPED_TRACE(named.string());
    const Result<fs::path> frame = extract_first_frame(named, out);
    ASSERT_TRUE(frame) << frame.error().full_text();
    EXPECT_TRUE(fs::exists(*frame));
    EXPECT_TRUE(probe_video_duration(named));
    EXPECT_TRUE(extract_frame_at(named, out, 0.5));
    EXPECT_TRUE(export_video_filmstrip(named, out, 1));
  }
}

TEST_F(VideoToolTest, FailuresCarryTheirMessages) {
  const fs::path video = make_video(dir_ / "v.mp4", "1");
  write_file(dir_ / "notes.mp4", "not a video");
  const VideoTools missing{.ffmpeg = "sorvi-no-such-ffmpeg"};
  // Both limits are one second against a sleep of 60, so the frame call and the filmstrip call
  // each run into a limit and the test stays short.
  const VideoTools hanging{.ffmpeg = make_hanging_tool(dir_ / "bin" / "ffmpeg").string(),
                           .frame_limit = std::chrono::seconds(1),
                           .whole_video_limit = std::chrono::seconds(1)};
  const fs::path out = dir_ / "out";
  const std::string kNotStarted = "No such file or directory (os error 2)";

  // Every call is made while this table is built, before the loop starts, so the loop only
  // compares messages. Messages are compared whole, without their causes. A folder that is not
  // UTF-8 is refused with the bare word "out", although a video's name may hold such bytes.
  const struct {
    const char* what;
    Result<fs::path> outcome;
    std::string message;
  } cases[] = {
      {"missing ffmpeg", extract_first_frame(video, out, missing), kNotStarted},
      {"missing ffmpeg, frame at", extract_frame_at(video, out, 0.5, missing), kNotStarted},
      {"not a video", extract_first_frame(dir_ / "notes.mp4", out), "ffmpeg first frame failed"},
      {"not a video, frame at", extract_frame_at(dir_ / "notes.mp4", out, 0.5),
       "ffmpeg frame-at-time failed"},
      {"folder not UTF-8", extract_first_frame(video, dir_ / "\xfe"), "out"},
      {"hanging tool", extract_first_frame(video, out, hanging), "ffmpeg timed out after 1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.outcome);
    EXPECT_EQ(c.outcome.error().plain_text(), c.message);
  }

  // Turns an unexpected success into a text, so the comparison fails with a readable difference
  // instead of asking a good result for its error.
  const auto strip_error = [](Result<std::vector<fs::path>> r) {
    return r ? std::string("succeeded") : r.error().plain_text();
  };
  EXPECT_EQ(strip_error(export_video_filmstrip(video, out, 1, missing)), kNotStarted);
  EXPECT_EQ(strip_error(export_video_filmstrip(dir_ / "notes.mp4", out, 1)), "ffmpeg failed");
  // The filmstrip writes through a name pattern rather than to a single file, and its refusal of
  // such a folder has a word of its own.
  EXPECT_EQ(strip_error(export_video_filmstrip(video, dir_ / "\xfe", 1)), "pattern");
  EXPECT_EQ(strip_error(export_video_filmstrip(video, out, 1, hanging)),
            "ffmpeg timed out after 1 s");

  const auto scene_error = [](Result<std::vector<double>> r) {
    return r ? std::string("succeeded") : r.error().plain_text();
  };
  // The threshold is valid here, so the call gets as far as starting the tool. A program that
  // cannot start is an error, although an unreadable video is not.
  EXPECT_EQ(scene_error(detect_scene_changes(video, "0.3", missing)), kNotStarted);
}

}  // namespace
}  // namespace sorvi::video
