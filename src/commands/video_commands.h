#pragma once
// Video scene changes, filmstrips and frames.
//
// Handlers not built yet answer "not implemented: NAME" (see pending_command.h).

#include <cstdint>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"

namespace sorvi::commands {

// Scene-change times in seconds, as the video tool reports them.
Result<std::vector<double>> video_scene_timestamps(std::string path, std::string threshold);

// Writes one frame every every_secs seconds; the frame paths.
Result<std::vector<std::string>> video_filmstrip_paths(const AppState& state, std::string path,
                                                       double every_secs);

// Writes the video item's frame at secs; its path.
Result<std::string> preview_video_frame_at_secs(const AppState& state, std::int64_t media_id,
                                                double secs);

}  // namespace sorvi::commands
