#pragma once
// Fixture makers for the media tests: EXIF blocks built byte by byte for the cases the
// Debian tools refuse to write (wrong types, placeholders), beside the shared helpers.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::media::testing {

using sorvi::testing::kConvert;
using sorvi::testing::kExiftool;
using sorvi::testing::kHeifEnc;
using sorvi::testing::make_picture;
using sorvi::testing::read_file;
using sorvi::testing::run_ok;
using sorvi::testing::run_tool;
using sorvi::testing::ScratchDir;
using sorvi::testing::ToolRun;
using sorvi::testing::write_file;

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
