/*
 * Starts desktop applications through GIO and turns GIO's errors into Status values. Addresses and
 * folders share launch_default(), folders after conversion to a URI. Videos take their own path:
 * the type guessed from the file's bytes picks the application, so the file's name has no say in
 * what is started.
 */
#include "platform/system_opener.h"

#include <gio/gio.h>

#include <fstream>
#include <memory>
#include <string>

#include "base/text.h"

namespace sorvi::platform {

namespace {

Status launch_default(const char* uri, const std::string& what) {
  GError* raw_error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &raw_error)) return {};
  // GLib leaves the error to its caller to free. The pointer can be null, hence the fallback text.
  std::unique_ptr<GError, decltype(&g_error_free)> error(raw_error, &g_error_free);
  return fail(AppError(error ? error->message : "no handler").with_context("open " + what));
}

}  // namespace

Status GioOpener::open_url(const std::string& url) { return launch_default(url.c_str(), url); }

namespace {

template <class T>
using GPtr = std::unique_ptr<T, void (*)(void*)>;

}  // namespace

std::optional<std::string> video_content_type(const std::filesystem::path& file) {
  constexpr std::size_t kSniffBytes = 4096;
  std::string head(kSniffBytes, '\0');
  std::ifstream in(file, std::ios::binary);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cuts the buffer to what was read, so a 700-byte file is judged without zero padding. An
  // unreadable or empty file leaves nothing and yields no type.
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (head.empty()) return std::nullopt;
  gboolean uncertain = FALSE;
  // No file name: the bytes alone decide.
  GPtr<gchar> type(g_content_type_guess(nullptr, reinterpret_cast<const guchar*>(head.data()),
                                        head.size(), &uncertain),
                   &g_free);
  // A guess that GIO itself marks as uncertain counts as no video.
  if (!type || uncertain) return std::nullopt;
  GPtr<gchar> mime(g_content_type_get_mime_type(type.get()), &g_free);
  if (!mime || !std::string_view(mime.get()).starts_with("video/")) return std::nullopt;
  return std::string(type.get());
}

Status GioOpener::open_video(const std::filesystem::path& file) {
  const std::string what = display_path(file);
  const std::optional<std::string> type = video_content_type(file);
  if (!type) return fail("open {}: not a video file", what);
  // FALSE also admits players that take only local paths, not URIs.
  std::unique_ptr<GAppInfo, decltype(&g_object_unref)> player(
      g_app_info_get_default_for_type(type->c_str(), FALSE), &g_object_unref);
  if (!player) return fail("open {}: no video player is set up for {}", what, *type);
  std::unique_ptr<GFile, decltype(&g_object_unref)> target(g_file_new_for_path(file.c_str()),
                                                           &g_object_unref);
  // A one-element list on the stack is enough: the launch only reads it, and `target` keeps
  // ownership of the file.
  GList files{target.get(), nullptr, nullptr};
  GError* raw_error = nullptr;
  if (g_app_info_launch(player.get(), &files, nullptr, &raw_error)) return {};
  std::unique_ptr<GError, decltype(&g_error_free)> error(raw_error, &g_error_free);
  return fail(AppError(error ? error->message : "the player did not start").with_context("open " + what));
}

Status GioOpener::open_folder(const std::filesystem::path& folder) {
  std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr),
                                                &g_free);
  // The conversion needs an absolute path and gives null for a relative one.
  if (!uri) return fail("open {}: not a local path", display_path(folder));
  return launch_default(uri.get(), display_path(folder));
}

}  // namespace sorvi::platform
