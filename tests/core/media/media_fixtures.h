#pragma once
// Fixture makers for the media tests: a private temporary folder, the Debian tools that
// generate pictures (ImageMagick's convert, exiftool, heif-enc), and EXIF blocks built
// byte by byte for the cases those tools refuse to write (wrong types, placeholders).

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvi::media::testing {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ToolRun {
  int exit_code = -1;
  std::string out;
};

// Runs a program without a shell and collects its standard output.
ToolRun run_tool(const std::vector<std::string>& argv);

// Runs a program and fails the current test when it does not exit with 0.
std::string run_ok(const std::vector<std::string>& argv);

inline constexpr const char* kConvert = "/usr/bin/convert";
inline constexpr const char* kExiftool = "/usr/bin/exiftool";
inline constexpr const char* kHeifEnc = "/usr/bin/heif-enc";

// `convert <args...> <path>`.
void make_picture(const std::filesystem::path& path, std::vector<std::string> args);

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

// One IFD entry: tag, TIFF type, element count and the value's bytes (little-endian).
struct ExifEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::string data;
};

ExifEntry ascii(std::uint16_t tag, std::string_view text);       // NUL added
ExifEntry ascii_raw(std::uint16_t tag, std::string_view bytes);  // as given
ExifEntry shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values);
ExifEntry longs(std::uint16_t tag, std::initializer_list<std::uint32_t> values);
ExifEntry rationals(std::uint16_t tag,
                    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values);
ExifEntry srationals(std::uint16_t tag,
                     std::initializer_list<std::pair<std::int32_t, std::int32_t>> values);

struct ExifBlock {
  std::vector<ExifEntry> ifd0;
  std::vector<ExifEntry> exif;  // Exif sub-IFD
  std::vector<ExifEntry> gps;   // GPS sub-IFD
  std::vector<ExifEntry> ifd1;  // thumbnail IFD
};

// A minimal JPEG stream (SOI, APP1 Exif, EOI) carrying the block: enough for an EXIF
// reader, not a picture.
std::string exif_jpeg(const ExifBlock& block);

}  // namespace sorvi::media::testing
