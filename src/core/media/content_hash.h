#pragma once
// SHA-256 content hashes as the catalogue stores them in `file_hash`: 64 lower-case
// hexadecimal digits. Pure functions, safe from any thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace sorvi::media {

// The hash of bytes already in memory.
std::string sha256_hex(std::string_view bytes);

// The hash of a file's bytes, streamed through one 64 KiB buffer so memory use does not
// grow with the file. Fails with the operating system's open or read error, no context.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace sorvi::media
