#pragma once
// The context messages that name a failed step and its operand, one maker per call
// site. Each returns a callable that forms the message only when the step failed:
//
//   auto created = add_context(make_directories(dir), context_create_dir(dir));
//
// Operands are written as: a path, its text (unrepresentable bytes as U+FFFD); a quoted
// path or text, its debug form ("C:\\x" with backslashes and quotes escaped); a text,
// unchanged; a number, its shortest plain decimal form (48.5, 2).

#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"

namespace sorvi {

namespace context_detail {

inline auto path_message(std::string_view pattern, const std::filesystem::path& path) {
  return [pattern, path] { return fmt::format(fmt::runtime(pattern), display_path(path)); };
}

inline auto text_message(std::string_view pattern, std::string_view text) {
  return [pattern, text = std::string(text)] { return fmt::format(fmt::runtime(pattern), text); };
}

}  // namespace context_detail

using Path = std::filesystem::path;

// Folders and files.
inline auto context_create_parent_dir(const Path& dir) { return context_detail::path_message("create {}", dir); }
inline auto context_create_dir(const Path& dir) { return context_detail::path_message("create {}", dir); }
inline auto context_create_venv_parent(const Path& path) { return context_detail::path_message("create parent of {}", path); }
inline auto context_create_file(const Path& file) { return context_detail::path_message("create {}", file); }
inline auto context_open_file(const Path& file) { return context_detail::path_message("open {}", file); }
inline auto context_write_file(const Path& file) { return context_detail::path_message("write {}", file); }
inline auto context_write_chunk(const Path& file) { return context_detail::path_message("write {}", file); }
inline auto context_write_face_preview(const Path& file) { return context_detail::path_message("write {}", file); }
inline auto context_mkdir(const Path& dir) { return context_detail::path_message("mkdir {}", dir); }
inline auto context_stat(const Path& file) { return context_detail::path_message("stat {}", file); }

inline auto context_rename_part_file(const Path& part, const Path& destination) {
  return [part, destination] {
    return fmt::format("rename {} -> {}", display_path(part), display_path(destination));
  };
}

// The copy that stands in when a rename fails: both paths quoted.
inline auto context_copy_file(const Path& source, const Path& destination) {
  return [source, destination] {
    return fmt::format("copy {} -> {}", quoted_path(source), quoted_path(destination));
  };
}

// Copying a plan entry: its source text as given, the destination as a path.
inline auto context_copy_to_destination(std::string_view source, const Path& destination) {
  return [source = std::string(source), destination] {
    return fmt::format("copy {} -> {}", source, display_path(destination));
  };
}

// Moving a plan entry (over a cause that is itself an AppError).
inline auto context_move(std::string_view source, const Path& destination) {
  return [source = std::string(source), destination] {
    return fmt::format("move {} -> {}", source, display_path(destination));
  };
}

inline auto context_render_path(std::string_view media_file_path) {
  return context_detail::text_message("render path for {}", media_file_path);
}

// Network.
inline auto context_http_get(std::string_view url) { return context_detail::text_message("GET {}", url); }
inline auto context_read_chunk(std::string_view url) { return context_detail::text_message("read chunk for {}", url); }
inline auto context_download(std::string_view url) { return context_detail::text_message("download {}", url); }

inline auto context_nominatim_search(std::string_view query) {
  return [query = std::string(query)] { return fmt::format("Nominatim search {}", debug_quote(query)); };
}

inline auto context_nominatim_reverse(double lat, double lon) {
  return [lat, lon] {
    return fmt::format("Nominatim GET {},{}", plain_number_text(lat), plain_number_text(lon));
  };
}

// Child processes of the private Python environment.
inline auto context_spawn_venv(std::string_view host_interpreter) {
  return context_detail::text_message("spawn {} for venv", host_interpreter);
}
inline auto context_pip_install(const Path& python) { return context_detail::path_message("pip install with {}", python); }
inline auto context_spawn_face_worker(const Path& python) { return context_detail::path_message("spawn python face worker {}", python); }
inline auto context_run_face_worker(const Path& python) { return context_detail::path_message("run python face worker {}", python); }
inline auto context_spawn_clip_worker(const Path& python) { return context_detail::path_message("spawn python CLIP worker {}", python); }
inline auto context_spawn_clip_embed_query(const Path& python) { return context_detail::path_message("spawn clip embed_query {}", python); }
inline auto context_run_clip_embed_query(const Path& python) { return context_detail::path_message("run clip embed_query {}", python); }

}  // namespace sorvi
