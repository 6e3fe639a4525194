#include "commands/video_commands.h"

#include "commands/pending_command.h"

namespace sorvi::commands {

Result<std::vector<double>> video_scene_timestamps(std::string, std::string) {
  return not_implemented("video_scene_timestamps");
}

Result<std::vector<std::string>> video_filmstrip_paths(const AppState&, std::string, double) {
  return not_implemented("video_filmstrip_paths");
}

Result<std::string> preview_video_frame_at_secs(const AppState& state, std::int64_t, double) {
  return not_implemented_on_catalog(state, "preview_video_frame_at_secs");
}

}  // namespace sorvi::commands
