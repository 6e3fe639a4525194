#pragma once
// The permission set of the shell's plugin calls: one capability, for the window
// "main" and the application's own pages only, resolved into a flat list of allowed
// commands keyed "plugin:" + group or plugin + "|" + command. The application's own
// commands are not governed by it. Nothing is added while the program runs.
//
// Everything here is immutable; safe to use from any thread.

#include <span>
#include <string>
#include <string_view>

namespace sorvi::config {

// The window every permission names.
inline constexpr std::string_view kMainWindowLabel = "main";

// "plugin:" + plugin + "|" + command.
std::string plugin_command_key(std::string_view plugin, std::string_view command);

// The resolved allowed list.
std::span<const std::string_view> allowed_plugin_commands();

// True when the key is in the allowed list and the caller is the window "main".
bool plugin_command_allowed(std::string_view window_label, std::string_view key);

// The opener's URL scope: "mailto:*", "tel:*", "http://*" and "https://*".
bool opener_allows_url(std::string_view url);

}  // namespace sorvi::config
