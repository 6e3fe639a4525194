#pragma once
// Every run of the external video tool: ffmpeg and its probe ffprobe, found on the
// search path and started as child processes without a shell (child_process.h).
//
// The video reaches the tool as "file:" and its absolute path, so no path text can make
// the tool open a URL, a device or another of its protocols; frame names come from
// frame_names.h. Each run has a time limit (VideoTools); ffmpeg gets -nostdin and
// -hide_banner. The tool's output is always captured, never passed to our standard
// error: the writing operations run it with "-loglevel error" and keep what it says for
// the cause of their failure; the probe and the scene detection read it.
//
// Failures the callers may see as outermost messages:
//   "path", "out", "pattern", "path utf8"   a path that is not valid UTF-8
//   the operating system's error            the tool cannot be started (not on the
//                                           search path: "No such file or directory
//                                           (os error 2)"), or the folder cannot be
//                                           created or listed
//   "ffmpeg first frame failed", "ffmpeg frame-at-time failed", "ffmpeg failed"
//                                           the tool exited with a non-zero code; the
//                                           cause is the end of its messages, if any
//   "ffmpeg timed out after {} s"           the run passed its time limit and was ended
//
// The operations keep no state and take no lock; safe from any thread. Two runs for the
// same video and folder write the same names; the last writer wins.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace sorvi::video {

struct VideoTools {
  std::string ffmpeg = "ffmpeg";
  std::string ffprobe = "ffprobe";
  // A probe reads the container's header only.
  std::chrono::seconds probe_limit{30};
  // One frame: a seek and one decode, even in a long or remote-mounted file.
  std::chrono::seconds frame_limit{120};
  // Filmstrips and scene changes decode the whole video.
  std::chrono::seconds whole_video_limit{3600};
};

// What one ffprobe run reads from a video's container.
struct VideoProbe {
  // In seconds; none when the probe prints no number.
  std::optional<double> duration;
  // When the video was recorded (recording_time.h); none when its tags hold no time.
  std::optional<std::string> recorded_at;
};

// The container's duration and recording time. Everything is none when the path is not
// valid UTF-8, or the probe cannot start, fails or times out.
VideoProbe probe_video(const std::filesystem::path& video, const VideoTools& tools = {});

// The duration alone (probe_video).
std::optional<double> probe_video_duration(const std::filesystem::path& video,
                                           const VideoTools& tools = {});

// Writes the first frame as {stem}_first.jpg in `folder` (created with its parents);
// its path. Whether the file exists afterwards is the tool's affair.
Result<std::filesystem::path> extract_first_frame(const std::filesystem::path& video,
                                                  const std::filesystem::path& folder,
                                                  const VideoTools& tools = {});

// Writes the frame at `seconds` as {stem}_at_{ms}ms.jpg (the milliseconds of the time
// asked for). The seek is clamped to [0, duration − 0.04 s] when the probe gives a
// positive duration, so a time past the end takes the frame 40 ms before it.
Result<std::filesystem::path> extract_frame_at(const std::filesystem::path& video,
                                               const std::filesystem::path& folder, double seconds,
                                               const VideoTools& tools = {});

// Removes this video's filmstrip frames left in `folder` by an earlier run, writes one
// frame every `every_seconds` as {stem}_0001.jpg, ... and lists them sorted by frame
// number. A frame that cannot be removed fails the call with the system's error.
Result<std::vector<std::filesystem::path>> export_video_filmstrip(
    const std::filesystem::path& video, const std::filesystem::path& folder, double every_seconds,
    const VideoTools& tools = {});

// The times in seconds of the frames whose scene score exceeds `threshold`, in the
// order ffmpeg reports them; empty when the tool failed (its exit code is not looked
// at). A threshold other than digits, optionally with one point and more digits
// ("0.4"), is refused before anything runs: "scene threshold is not a number: {quoted
// text}"; the text as given goes into the tool's filter.
Result<std::vector<double>> detect_scene_changes(const std::filesystem::path& video,
                                                 std::string_view threshold,
                                                 const VideoTools& tools = {});

}  // namespace sorvi::video
