#pragma once
// Video scene changes, filmstrips and frames, taken with the video tool (ffmpeg). The
// commands run on the calling thread and wait for the tool; none holds the catalogue
// lock while it runs.
//
// A video named by its path must be a catalogued media file: the path must be absolute
// and is compared with the catalogue after its "." and ".." steps are resolved, so no
// command reaches a file the library does not hold. Refusals, before any tool runs:
//   path contains a NUL character: "..."
//   not an absolute path: "..."
//   not a catalogued media file: {path}

#include <cstdint>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"

namespace sorvi::commands {

// Scene-change times in seconds, as the video tool reports them; the threshold must
// be a plain decimal number ("0.4").
Result<std::vector<double>> video_scene_timestamps(const AppState& state, std::string path,
                                                   std::string threshold);

// Writes one frame every every_secs seconds into the thumbnails' "filmstrip" folder
// (replacing the video's earlier filmstrip); the frame paths in frame order.
Result<std::vector<std::string>> video_filmstrip_paths(const AppState& state, std::string path,
                                                       double every_secs);

// Writes the video item's frame at secs into the thumbnails' "video_frames" folder; its
// path. Refusals: "Media not found", "Not a video".
Result<std::string> preview_video_frame_at_secs(const AppState& state, std::int64_t media_id,
                                                double secs);

}  // namespace sorvi::commands
