/*
 * Decides whether a window may call a plugin command and whether a URL may be opened. Both answers
 * come from fixed lists, and whatever is not listed is refused. The keys that plugin_command_key
 * builds have the same form as the entries of kAllowed, so its result can go straight to
 * plugin_command_allowed. The lists are constants and the functions keep no state, so the order of
 * calls does not matter.
 */
#include "config/permissions.h"

#include <algorithm>
#include <array>

namespace sorvi::config {

namespace {

// The "default" set of every built-in group and plugin, with the two grants the
// front end needs on top (dialog confirm, opener open_path).
constexpr std::array kAllowed = std::to_array<std::string_view>({
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|version",
    "plugin:app|shell_version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:dialog|confirm",
    "plugin:fs|exists",
    "plugin:fs|mkdir",
    "plugin:fs|read_dir",
    "plugin:fs|read_file",
    "plugin:fs|read_text_file",
    "plugin:fs|read_text_file_lines",
    "plugin:fs|read_text_file_lines_next",
    "plugin:fs|scope-app-index",
    "plugin:fs|scope-app-recursive",
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:opener|open_path",
    "plugin:process|exit",
    "plugin:process|restart",
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
});

// Each prefix includes its delimiter, so a longer scheme that begins with the same letters does
// not match: "telnet:" is not taken for "tel:". The web prefixes include both slashes, so
// "http:page" is refused too. A scheme without an entry, such as "file:", cannot pass.
constexpr std::array kOpenerUrlPrefixes = std::to_array<std::string_view>({
    "mailto:",
    "tel:",
    "http://",
    "https://",
});

}  // namespace

// Joins the two names as given, without checking them or changing their case: "window" and "title"
// give "plugin:window|title". A change to this form must be made in every entry of kAllowed as
// well, or the lookups stop matching.
std::string plugin_command_key(std::string_view plugin, std::string_view command) {
  std::string key = "plugin:";
  key += plugin;
  key += '|';
  key += command;
  return key;
}

// The span refers to a constant array that lives for the whole run, so a caller may keep it
// without copying the entries.
std::span<const std::string_view> allowed_plugin_commands() { return kAllowed; }

bool plugin_command_allowed(std::string_view window_label, std::string_view key) {
  // The grants belong to the main window alone: under another label even a listed key is refused.
  if (window_label != kMainWindowLabel) return false;
  // The scan is linear, so entries may be added in any position. The whole key must be equal:
  // "plugin:fs|read" is refused although "plugin:fs|read_file" is listed.
  return std::find(kAllowed.begin(), kAllowed.end(), key) != kAllowed.end();
}

// Only the start of the URL is judged, not its host or path. The comparison is case-sensitive, so
// the scheme has to arrive in lower case, and an empty URL matches no prefix.
bool opener_allows_url(std::string_view url) {
  return std::any_of(kOpenerUrlPrefixes.begin(), kOpenerUrlPrefixes.end(),
                     [url](std::string_view prefix) { return url.starts_with(prefix); });
}

}  // namespace sorvi::config
