/*
 * Looks up a catalogue row, by path or by id, and hands the file named in that row to the video
 * tool. The two path commands share catalogued_media_path, while the frame command does its own
 * lookup by id. In both cases the tool gets the path stored in the row, not the caller's text. The
 * first step that fails ends the command with a failed Result, so each later step may read its
 * value unchecked.
 */
#include "commands/video_commands.h"

#include <filesystem>

#include "base/text.h"
#include "commands/catalog_access.h"
#include "commands/path_argument.h"
#include "core/db/media_store.h"
#include "core/video/video_tool.h"

namespace sorvi::commands {
namespace {

namespace fs = std::filesystem;

// The catalogued media file `path` names, as the catalogue holds it.
Result<fs::path> catalogued_media_path(const AppState& state, const std::string& path) {
  if (Status checked = check_path_argument(path); !checked) return fail(std::move(checked.error()));
  if (!fs::path(path).is_absolute()) return fail("not an absolute path: {}", debug_quote(path));
  // Normalising works on the text alone and does not touch the disk: "/v/a/../b.mp4" is looked up
  // as "/v/b.mp4", and symbolic links are not followed.
  const std::string normal = fs::path(path).lexically_normal().string();
  Result<std::optional<MediaItem>> item = with_catalog(
      state, [&](db::CatalogDb& catalog) { return db::get_media_item_by_path(catalog, normal); });
  // The Result says whether the query worked, the optional inside it whether a row matched; the
  // first must be tested before the second may be read.
  if (!item) return fail(std::move(item.error()));
  if (!*item) return fail("not a catalogued media file: {}", path);
  return fs::path((*item)->file_path);
}

}  // namespace

Result<std::vector<double>> video_scene_timestamps(const AppState& state, std::string path,
                                                   std::string threshold) {
  Result<fs::path> video = catalogued_media_path(state, path);
  if (!video) return fail(std::move(video.error()));
  return video::detect_scene_changes(*video, threshold);
}

Result<std::vector<std::string>> video_filmstrip_paths(const AppState& state, std::string path,
                                                       double every_secs) {
  Result<fs::path> video = catalogued_media_path(state, path);
  if (!video) return fail(std::move(video.error()));
  Result<std::vector<fs::path>> frames =
      video::export_video_filmstrip(*video, state.thumbs_dir / "filmstrip", every_secs);
  if (!frames) return fail(std::move(frames.error()));
  std::vector<std::string> texts;
  texts.reserve(frames->size());
  for (const fs::path& frame : *frames) texts.push_back(display_path(frame));
  return texts;
}

Result<std::string> preview_video_frame_at_secs(const AppState& state, std::int64_t media_id,
                                                double secs) {
  // The lambda captures by reference, which holds because its result is already in the local item
  // before the checks and the tool call below.
  Result<std::optional<MediaItem>> item = with_catalog(
      state, [&](db::CatalogDb& catalog) { return db::get_media_item_by_id(catalog, media_id); });
  if (!item) return fail(std::move(item.error()));
  if (!*item) return fail("Media not found");
  if ((*item)->media_type != "video") return fail("Not a video");
  Result<fs::path> frame =
      video::extract_frame_at((*item)->file_path, state.thumbs_dir / "video_frames", secs);
  if (!frame) return fail(std::move(frame.error()));
  return display_path(*frame);
}

}  // namespace sorvi::commands
