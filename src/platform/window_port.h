#pragma once
// The window's port between launches. The page's web storage belongs to its origin,
// http://127.0.0.1:PORT, so the window asks for the port of its last launch, kept in
// the file "window-port" of the data directory, and takes another only when that one
// is busy.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace sorvi::platform {

inline constexpr std::string_view kWindowPortFileName = "window-port";

// The port kept in the data directory; 0 when none is kept (or the file is unreadable).
std::uint16_t remembered_window_port(const std::filesystem::path& data_dir);

// Keeps the port for the next launch. A port that cannot be kept only costs the next
// launch its web storage, so a failure is ignored.
void remember_window_port(const std::filesystem::path& data_dir, std::uint16_t port);

}  // namespace sorvi::platform
