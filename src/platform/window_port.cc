/*
 * Stores the port as one line of decimal text and reads unusable content as 0.
 */
#include "platform/window_port.h"

#include <charconv>
#include <fstream>
#include <string>

namespace sorvi::platform {

std::uint16_t remembered_window_port(const std::filesystem::path& data_dir) {
  std::ifstream in(data_dir / kWindowPortFileName);
  std::string text;
  std::getline(in, text);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole line must be a number in range: "8080" gives 8080, while "8080x", "70000" and an
  // empty line give 0.
  if (error != std::errc() || end != text.data() + text.size() || port > 65535) return 0;
  return static_cast<std::uint16_t>(port);
}

void remember_window_port(const std::filesystem::path& data_dir, std::uint16_t port) {
  std::ofstream out(data_dir / kWindowPortFileName, std::ios::trunc);
  out << port << '\n';
}

}  // namespace sorvi::platform
