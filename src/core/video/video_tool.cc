#include "core/video/video_tool.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "base/json_codec.h"
#include "base/number_text.h"
#include "base/path_text.h"
#include "base/text.h"
#include "base/time_text.h"
#include "core/system/child_process.h"
#include "core/video/frame_names.h"
#include "core/video/recording_time.h"

namespace sorvi::video {
namespace {

namespace fs = std::filesystem;

// The container tags that say when a video was recorded (recording_time.h).
constexpr std::string_view kCreationTimeTag = "creation_time";
constexpr std::string_view kQuickTimeCreationTag = "com.apple.quicktime.creationdate";

// The last 40 ms of a video often hold no decodable frame.
constexpr double kEndMargin = 0.04;
// How much of the tool's own messages a failure carries: the last lines say why.
constexpr std::size_t kMessageTail = 2000;

Status require_utf8(const fs::path& path, std::string_view context) {
  if (is_valid_utf8(path.native())) return {};
  return fail(error_with_context(std::string(context),
                                 AppError::format("invalid UTF-8 in {}", display_path(path))));
}

Status create_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(AppError::from_error_code(error));
  return {};
}

// The tool's operand for a file: its own protocol prefix and the absolute path, so the
// text is never read as a URL or an option.
// A video named in any bytes is handed over in the system's own (base/path_text.h).
std::string file_operand(const fs::path& given) {
  const fs::path path = os_path(given);
  std::error_code ignored;  // absolute() fails only without a working directory
  const fs::path whole = fs::absolute(path, ignored);
  return "file:" + (whole.empty() ? path : whole).native();
}

// ffmpeg's image muxer reads "%" in an output name as a frame-number pattern.
std::string escape_percent(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '%') escaped += '%';
    escaped += c;
  }
  return escaped;
}

// The start of an ffmpeg run whose messages are wanted only when it fails: no banner,
// no progress, errors alone.
std::vector<std::string> quiet_ffmpeg(const VideoTools& tools) {
  return {tools.ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
}

// Every run's output is captured: what the tool says belongs in our answer, never on our
// standard error.
Result<system::ProgramRun> run_tool(std::vector<std::string> argv, std::chrono::seconds limit) {
  return system::run_program(argv,
                             system::ProgramOptions{.capture_output = true, .time_limit = limit});
}

// The end of the tool's messages, for an error text.
std::string message_tail(std::string_view err) {
  std::string text = lossy_utf8(trim(err));
  if (text.size() <= kMessageTail) return text;
  std::size_t cut = text.size() - kMessageTail;
  if (const std::size_t line = text.find('\n', cut); line != std::string::npos) cut = line + 1;
  return text.substr(cut);
}

// A finished ffmpeg run that writes files: the run, or why it did not succeed (the
// tool's messages, when it gave any, as the cause).
Status check_written(const Result<system::ProgramRun>& run, std::chrono::seconds limit,
                     std::string_view failed_message) {
  if (!run) return fail(run.error());
  if (run->timed_out) return fail("ffmpeg timed out after {} s", limit.count());
  if (run->exit_code == 0) return {};
  const std::string said = message_tail(run->err);
  if (said.empty()) return fail(AppError(std::string(failed_message)));
  return fail(error_with_context(std::string(failed_message), AppError(said)));
}

Result<fs::path> extract_one_frame(const fs::path& video, const fs::path& output,
                                   std::optional<std::string> seek, const VideoTools& tools,
                                   std::string_view failed_message) {
  std::vector<std::string> argv = quiet_ffmpeg(tools);
  if (seek) argv.insert(argv.end(), {"-ss", *seek});
  argv.insert(argv.end(), {"-i", file_operand(video), "-frames:v", "1", "-update", "1", "-q:v", "3",
                           file_operand(output)});
  const Result<system::ProgramRun> run = run_tool(std::move(argv), tools.frame_limit);
  if (Status ok = check_written(run, tools.frame_limit, failed_message); !ok) {
    return fail(std::move(ok.error()));
  }
  return output;
}

// The filmstrip frames of the video with `stem` in `folder`, in no order.
Result<std::vector<fs::path>> filmstrip_frames(const fs::path& folder, std::string_view stem) {
  std::vector<fs::path> frames;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (is_filmstrip_frame_of(it->path().filename().native(), stem)) frames.push_back(it->path());
  }
  if (error) return fail(AppError::from_error_code(error));
  return frames;
}

// The frame number of a filmstrip frame's name ({stem}_{digits}.jpg): past 9999 the
// names grow a digit, so names alone would sort frame 10000 before frame 9999.
std::pair<std::size_t, std::string> frame_number(const fs::path& frame, std::string_view stem) {
  const std::string name = frame.filename().string();
  std::string digits = name.substr(stem.size() + 1, name.size() - stem.size() - 5);
  const std::size_t leading_zeros = std::min(digits.find_first_not_of('0'), digits.size() - 1);
  digits.erase(0, leading_zeros);
  return {digits.size(), std::move(digits)};
}

// One or more digits, optionally one point and one or more digits: nothing else may
// reach the filter text.
bool is_plain_decimal(std::string_view text) {
  const auto digits = [](std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return digits(text);
  return digits(text.substr(0, point)) && digits(text.substr(point + 1));
}

// The number right after the first "pts_time:" of a line, while digits or "." follow.
std::optional<double> pts_time_of(std::string_view line) {
  constexpr std::string_view kKey = "pts_time:";
  const std::size_t at = line.find(kKey);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + kKey.size());
  std::size_t length = 0;
  while (length < rest.size() &&
         ((rest[length] >= '0' && rest[length] <= '9') || rest[length] == '.')) {
    ++length;
  }
  if (length == 0) return std::nullopt;
  return parse_decimal(rest.substr(0, length));
}

// The member `key` of a JSON object; null when there is no such member.
const Json& member(const Json& object, std::string_view key) {
  static const Json kNone;
  if (!object.is_object()) return kNone;
  const auto found = object.find(std::string(key));
  return found == object.end() ? kNone : *found;
}

std::optional<std::string> text_member(const Json& object, std::string_view key) {
  const Json& value = member(object, key);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

}  // namespace

VideoProbe probe_video(const fs::path& video, const VideoTools& tools) {
  const Result<system::ProgramRun> run = run_tool(
      {tools.ffprobe, "-v", "error", "-show_entries",
       fmt::format("format=duration:format_tags={},{}", kCreationTimeTag, kQuickTimeCreationTag),
       "-of", "json", file_operand(video)},
      tools.probe_limit);
  if (!run || run->timed_out || run->exit_code != 0) return {};
  const Result<Json> answer = parse_json_text(lossy_utf8(run->out));
  if (!answer) return {};
  const Json& format = member(*answer, "format");
  const Json& tags = member(format, "tags");
  VideoProbe probe;
  if (const std::optional<std::string> duration = text_member(format, "duration")) {
    probe.duration = parse_decimal(trim(*duration));
  }
  probe.recorded_at = recording_time_text(text_member(tags, kQuickTimeCreationTag),
                                          text_member(tags, kCreationTimeTag), unix_now());
  return probe;
}

std::optional<double> probe_video_duration(const fs::path& video, const VideoTools& tools) {
  return probe_video(video, tools).duration;
}

Result<fs::path> extract_first_frame(const fs::path& video, const fs::path& folder,
                                     const VideoTools& tools) {
  if (Status made = create_folder(folder); !made) return fail(std::move(made.error()));
  const fs::path output = folder / first_frame_name(video);
  if (Status ok = require_utf8(output, "out"); !ok) return fail(std::move(ok.error()));
  return extract_one_frame(video, output, std::nullopt, tools, "ffmpeg first frame failed");
}

Result<fs::path> extract_frame_at(const fs::path& video, const fs::path& folder, double seconds,
                                  const VideoTools& tools) {
  if (Status made = create_folder(folder); !made) return fail(std::move(made.error()));
  const fs::path output =
      folder / fmt::format("{}_at_{}ms.jpg", frame_name_stem(video), frame_time_millis(seconds));
  double seek = seconds > 0 ? seconds : 0;  // NaN compares false and seeks to 0
  if (const std::optional<double> duration = probe_video_duration(video, tools);
      duration && *duration > 0) {
    seek = std::min(seek, std::max(*duration - kEndMargin, 0.0));
  }
  if (Status ok = require_utf8(output, "out"); !ok) return fail(std::move(ok.error()));
  return extract_one_frame(video, output, fmt::format("{:.3f}", seek), tools,
                           "ffmpeg frame-at-time failed");
}

Result<std::vector<fs::path>> export_video_filmstrip(const fs::path& video, const fs::path& folder,
                                                     double every_seconds,
                                                     const VideoTools& tools) {
  if (Status made = create_folder(folder); !made) return fail(std::move(made.error()));
  const std::string stem = frame_name_stem(video);
  const fs::path pattern = folder / (stem + "_%04d.jpg");
  const std::string filter = "fps=1/" + plain_number_text(every_seconds);
  if (Status ok = require_utf8(pattern, "pattern"); !ok) return fail(std::move(ok.error()));
  // The frames of an earlier run at another interval would mix with this run's.
  Result<std::vector<fs::path>> earlier = filmstrip_frames(folder, stem);
  if (!earlier) return fail(std::move(earlier.error()));
  for (const fs::path& frame : *earlier) {
    std::error_code error;
    fs::remove(frame, error);
    if (error) return fail(AppError::from_error_code(error));
  }
  std::error_code ignored;  // as in file_operand
  fs::path absolute_folder = fs::absolute(folder, ignored);
  if (absolute_folder.empty()) absolute_folder = folder;
  const std::string pattern_operand =
      "file:" + escape_percent(absolute_folder.native()) + "/" + stem + "_%04d.jpg";
  std::vector<std::string> argv = quiet_ffmpeg(tools);
  argv.insert(argv.end(), {"-i", file_operand(video), "-vf", filter, "-q:v", "3", pattern_operand});
  const Result<system::ProgramRun> run = run_tool(std::move(argv), tools.whole_video_limit);
  if (Status ok = check_written(run, tools.whole_video_limit, "ffmpeg failed"); !ok) {
    return fail(std::move(ok.error()));
  }

  Result<std::vector<fs::path>> frames = filmstrip_frames(folder, stem);
  if (!frames) return fail(std::move(frames.error()));
  std::sort(frames->begin(), frames->end(), [&](const fs::path& a, const fs::path& b) {
    return frame_number(a, stem) < frame_number(b, stem);
  });
  return frames;
}

Result<std::vector<double>> detect_scene_changes(const fs::path& video, std::string_view threshold,
                                                 const VideoTools& tools) {
  if (!is_plain_decimal(threshold)) {
    return fail("scene threshold is not a number: {}", debug_quote(threshold));
  }
  const std::string filter = fmt::format("select='gt(scene,{})',showinfo", threshold);
  // The times come from showinfo's lines, which need the tool's ordinary log level.
  const Result<system::ProgramRun> run =
      run_tool({tools.ffmpeg, "-nostdin", "-hide_banner", "-nostats", "-i", file_operand(video),
                "-filter:v", filter, "-f", "null", "-"},
               tools.whole_video_limit);
  if (!run) return fail(run.error());
  if (run->timed_out) return fail("ffmpeg timed out after {} s", tools.whole_video_limit.count());

  std::vector<double> times;
  const std::string text = lossy_utf8(run->err);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const std::optional<double> time = pts_time_of(line)) times.push_back(*time);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return times;
}

}  // namespace sorvi::video
