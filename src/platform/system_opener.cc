#include "platform/system_opener.h"

#include <gio/gio.h>

#include <memory>

#include "base/text.h"

namespace sorvi::platform {

namespace {

Status launch_default(const char* uri, const std::string& what) {
  GError* raw_error = nullptr;
  if (g_app_info_launch_default_for_uri(uri, nullptr, &raw_error)) return {};
  std::unique_ptr<GError, decltype(&g_error_free)> error(raw_error, &g_error_free);
  return fail(AppError(error ? error->message : "no handler").with_context("open " + what));
}

}  // namespace

Status GioOpener::open_url(const std::string& url) { return launch_default(url.c_str(), url); }

Status GioOpener::open_folder(const std::filesystem::path& folder) {
  std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr),
                                                &g_free);
  if (!uri) return fail("open {}: not a local path", display_path(folder));
  return launch_default(uri.get(), display_path(folder));
}

}  // namespace sorvi::platform
