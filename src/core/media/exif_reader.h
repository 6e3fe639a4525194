#pragma once
// The capture metadata photos carry in EXIF: capture time, camera, lens, exposure, ISO,
// GPS position and the software that wrote the file. Containers: JPEG, TIFF-based files
// (most raw formats), PNG, WebP and ISO base-media files (HEIF, AVIF, CR3).
//
// Reading never fails: whatever cannot be read is absent. Tags are looked up in the
// primary image only (IFD0 and its Exif and GPS sub-IFDs), never in the thumbnail's.
// Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/time_text.h"
#include "records/media_item.h"

namespace sorvi::media {

struct ExifInfo {
  // DateTimeOriginal, or DateTime when DateTimeOriginal is absent, as RFC 3339 with the
  // wall-clock time taken as UTC (2019-07-14T18:03:00+00:00). A DateTimeOriginal that
  // is present but unreadable gives nothing; DateTime is not tried then.
  std::optional<std::string> captured_at;
  // The zone of that wall-clock time as the camera wrote it (OffsetTimeOriginal, or
  // OffsetTime beside DateTime): "+02:00", "-05:30"; none when absent or malformed.
  std::optional<std::string> capture_offset;
  // Decimal degrees, negative in the south and west. Both or neither.
  std::optional<double> gps_lat;
  std::optional<double> gps_lon;
  // Display texts of the value up to its first NUL, with the enclosing double quotes
  // and then leading and trailing blanks removed; absent when nothing is left.
  std::optional<std::string> camera_make;
  std::optional<std::string> camera_model;
  std::optional<std::string> software;
  std::optional<std::string> lens;
  // PhotographicSensitivity, or ISOSpeed when it is absent; LONG, SHORT or BYTE only.
  std::optional<std::int32_t> iso;
  // FNumber and FocalLength (millimetres); RATIONAL only.
  std::optional<double> aperture;
  std::optional<double> focal_length;
  // ExposureTime as photographers write it (1/250, 2.5).
  std::optional<std::string> shutter_speed;

  friend bool operator==(const ExifInfo&, const ExifInfo&) = default;
};

// Reads the EXIF of a file; the library reads only as much of it as it needs.
ExifInfo read_exif(const std::filesystem::path& path);

// The same for a file already read into memory. `bytes` is only borrowed for the call.
ExifInfo read_exif_bytes(std::string_view bytes);

// A calendar date and time without a zone.
struct ExifDateTime {
  CivilDate date;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;

  // RFC 3339 with the time taken as UTC: 2019-07-14T18:03:00+00:00.
  std::string utc_text() const;
};

// Reads "YYYY?MM?DD HH:MM:SS" after trimming white space: bytes 0-3, 5-6, 8-9 and
// 11-18 are the fields (the bytes between them and anything after byte 18 are
// ignored), each made of digits and within its calendar range. Nothing otherwise.
std::optional<ExifDateTime> parse_exif_datetime(std::string_view text);

// Copies EXIF fields into a record being indexed: the capture time replaces what the
// record holds (the file's modification time as a stand-in); every other field fills
// only a field that is still empty. `software` is not copied.
void apply_exif(MediaItem& item, const ExifInfo& exif);

}  // namespace sorvi::media
