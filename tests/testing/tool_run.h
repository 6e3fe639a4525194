#pragma once
// Running the Debian tools that make test fixtures (ImageMagick, exiftool, heif-enc,
// ffmpeg), without a shell.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvi::testing {

inline constexpr const char* kConvert = "/usr/bin/convert";
inline constexpr const char* kExiftool = "/usr/bin/exiftool";
inline constexpr const char* kHeifEnc = "/usr/bin/heif-enc";
inline constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";

struct ToolRun {
  int exit_code = -1;  // -1 when the program could not be started or was killed
  std::string out;     // its standard output
};

// Runs argv[0] (an absolute path) with the arguments and collects its standard output.
ToolRun run_tool(const std::vector<std::string>& argv);

// Runs a program and fails the current test when it does not exit with 0.
std::string run_ok(const std::vector<std::string>& argv);

// `convert <args...> <path>`.
void make_picture(const std::filesystem::path& path, std::vector<std::string> args);

}  // namespace sorvi::testing
