#include "core/media/exif_reader.h"

#include <exception>
#include <exiv2/exiv2.hpp>
#include <memory>

#include "base/path_text.h"
#include "base/text.h"
#include "core/media/exif_value_text.h"
#include "core/system/file_bytes.h"
#include "core/media/media_runtime.h"
#include "core/media/picture_source.h"

namespace sorvi::media {
namespace {

// A tag of the primary image: its number and exiv2's name of its IFD ("Image" for
// IFD0, "Photo" for the Exif IFD, "GPSInfo" for the GPS IFD).
struct Tag {
  std::uint16_t number;
  const char* ifd;
};

constexpr Tag kMake{0x010f, "Image"};
constexpr Tag kModel{0x0110, "Image"};
constexpr Tag kSoftware{0x0131, "Image"};
constexpr Tag kDateTime{0x0132, "Image"};
constexpr Tag kExposureTime{0x829a, "Photo"};
constexpr Tag kFNumber{0x829d, "Photo"};
constexpr Tag kPhotographicSensitivity{0x8827, "Photo"};
constexpr Tag kIsoSpeed{0x8833, "Photo"};
constexpr Tag kDateTimeOriginal{0x9003, "Photo"};
constexpr Tag kOffsetTime{0x9010, "Photo"};
constexpr Tag kOffsetTimeOriginal{0x9011, "Photo"};
constexpr Tag kFocalLength{0x920a, "Photo"};
constexpr Tag kLensModel{0xa434, "Photo"};
constexpr Tag kGpsLatitudeRef{1, "GPSInfo"};
constexpr Tag kGpsLatitude{2, "GPSInfo"};
constexpr Tag kGpsLongitudeRef{3, "GPSInfo"};
constexpr Tag kGpsLongitude{4, "GPSInfo"};

const Exiv2::Value* find(const Exiv2::ExifData& data, Tag tag) {
  const auto it = data.findKey(Exiv2::ExifKey(tag.number, tag.ifd));
  // value() throws for a datum without a value; the reader's catch treats that as a
  // broken EXIF block.
  return it == data.end() ? nullptr : &it->value();
}

std::string without_enclosing_quotes(std::string text) {
  const std::size_t first = text.find_first_not_of('"');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of('"');
  return text.substr(first, last - first + 1);
}

// Make, model, lens and software as every other tool reads them: the first string of
// the value, without its display quotes and without the blanks cameras pad fixed-size
// fields with ("E-M1" and twelve blanks is "E-M1"). Nothing is left: no value at all,
// so one camera never shows up under two spellings.
std::optional<std::string> name_text(const Exiv2::Value* value) {
  if (!value) return std::nullopt;
  const std::string shown =
      without_enclosing_quotes(exif_display_text(*value, ExifTextKind::kFirstString));
  const std::string_view name = trim(shown);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> capture_time(const Exiv2::ExifData& data) {
  const Exiv2::Value* value = find(data, kDateTimeOriginal);
  if (!value) value = find(data, kDateTime);
  if (!value) return std::nullopt;
  const auto parsed = parse_exif_datetime(exif_display_text(*value, ExifTextKind::kDateTime));
  if (!parsed) return std::nullopt;
  return parsed->utc_text();
}

// The zone of the capture time: the offset written for the tag the time came from.
// Only "+HH:MM" or "-HH:MM" with hours to 14 and minutes below 60 count.
std::optional<std::string> capture_offset(const Exiv2::ExifData& data) {
  const Exiv2::Value* value =
      find(data, find(data, kDateTimeOriginal) ? kOffsetTimeOriginal : kOffsetTime);
  const std::optional<std::string> written = name_text(value);
  if (!written) return std::nullopt;
  const std::string& text = *written;
  const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':' ||
      !digit(1) || !digit(2) || !digit(4) || !digit(5)) {
    return std::nullopt;
  }
  const int hours = (text[1] - '0') * 10 + (text[2] - '0');
  const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
  if (hours > 14 || minutes > 59) return std::nullopt;
  return text;
}

// One coordinate: counts only when its reference and its value are both there.
std::optional<double> coordinate(const Exiv2::ExifData& data, Tag ref_tag, Tag value_tag,
                                 char negative_ref) {
  const Exiv2::Value* ref = find(data, ref_tag);
  const Exiv2::Value* value = find(data, value_tag);
  if (!ref || !value) return std::nullopt;
  const auto degrees = exif_gps_degrees(*value);
  if (!degrees) return std::nullopt;
  const bool negative = exif_display_text(*ref).find(negative_ref) != std::string::npos;
  return negative ? -*degrees : *degrees;
}

ExifInfo exif_info_from(const Exiv2::ExifData& data) {
  ExifInfo info;
  info.captured_at = capture_time(data);
  if (info.captured_at) info.capture_offset = capture_offset(data);

  const auto lat = coordinate(data, kGpsLatitudeRef, kGpsLatitude, 'S');
  const auto lon = coordinate(data, kGpsLongitudeRef, kGpsLongitude, 'W');
  if (lat && lon) {
    info.gps_lat = lat;
    info.gps_lon = lon;
  }

  info.camera_make = name_text(find(data, kMake));
  info.camera_model = name_text(find(data, kModel));
  info.lens = name_text(find(data, kLensModel));
  info.software = name_text(find(data, kSoftware));

  const Exiv2::Value* iso = find(data, kPhotographicSensitivity);
  if (!iso) iso = find(data, kIsoSpeed);
  if (iso) info.iso = exif_first_integer(*iso);

  if (const Exiv2::Value* f = find(data, kFNumber)) info.aperture = exif_first_rational(*f);
  if (const Exiv2::Value* f = find(data, kFocalLength)) info.focal_length = exif_first_rational(*f);
  if (const Exiv2::Value* t = find(data, kExposureTime))
    info.shutter_speed = exif_exposure_text(*t);
  return info;
}

// The EXIF item of a HEIF file as libheif (behind libvips) finds it. exiv2 0.27 misses
// it in files whose picture is a grid of tiles, the layout phones write.
Exiv2::ExifData heif_exif(VipsSource* source) {
  Exiv2::ExifData data;
  auto header = load_picture_header(source);
  if (!header) return data;
  const void* block = nullptr;
  std::size_t size = 0;
  if (vips_image_get_blob(header->get(), VIPS_META_EXIF_NAME, &block, &size) != 0) {
    vips_error_clear();  // no EXIF item: not a failure
    return data;
  }
  std::string_view tiff(static_cast<const char*>(block), size);
  if (tiff.starts_with(std::string_view("Exif\0\0", 6))) tiff.remove_prefix(6);
  Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                            static_cast<std::uint32_t>(tiff.size()));
  return data;
}

// `heif_source` opens the same content for libvips when exiv2 needs its help.
template <class OpenSource>
ExifInfo read_from(Exiv2::Image::AutoPtr image, OpenSource&& heif_source) {
  if (!image.get()) return {};
  image->readMetadata();
  if (image->exifData().empty() && image->imageType() == Exiv2::ImageType::bmff) {
    if (auto source = heif_source()) return exif_info_from(heif_exif(source->get()));
  }
  return exif_info_from(image->exifData());
}

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<unsigned> number_in(std::string_view text, unsigned low, unsigned high) {
  if (!is_digits(text)) return std::nullopt;
  unsigned value = 0;
  for (char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
  if (value < low || value > high) return std::nullopt;
  return value;
}

bool is_char_boundary(std::string_view text, std::size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80;
}

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string ExifDateTime::utc_text() const {
  const std::int64_t days = days_from_civil(date.year, date.month, date.day);
  return rfc3339_utc(days * 86400 + hour * 3600 + minute * 60 + second);
}

std::optional<ExifDateTime> parse_exif_datetime(std::string_view text) {
  text = trim(text);
  if (text.size() < 19) return std::nullopt;
  for (std::size_t cut : {4, 5, 7, 8, 10, 11, 19}) {
    if (!is_char_boundary(text, cut)) return std::nullopt;
  }
  const auto year = number_in(text.substr(0, 4), 0, 9999);
  const auto month = number_in(text.substr(5, 2), 1, 12);
  const auto day = number_in(text.substr(8, 2), 1, 31);
  const auto hour = number_in(text.substr(11, 2), 0, 23);
  const auto minute = number_in(text.substr(14, 2), 0, 59);
  const auto second = number_in(text.substr(17, 2), 0, 59);
  if (!year || !month || !day || !hour || !minute || !second || text[13] != ':' ||
      text[16] != ':' || *day > days_in_month(*year, *month)) {
    return std::nullopt;
  }
  return ExifDateTime{{*year, *month, *day}, *hour, *minute, *second};
}

ExifInfo read_exif(const std::filesystem::path& path) {
  ensure_media_runtime();
  // exiv2 opens whatever it is given, and would wait on a FIFO for a writer: only a
  // regular file is handed over.
  if (!system::open_for_reading(path)) return {};
  try {
    // A FileIo, not open(path): exiv2 would read names like "-" or "http://..." as
    // standard input or a URL.
    // exiv2's interface takes ownership through its own smart pointer.
    Exiv2::BasicIo::AutoPtr file(new Exiv2::FileIo(os_path(path).string()));
    return read_from(Exiv2::ImageFactory::open(file),
                     [&] { return picture_source_from_file(path); });
  } catch (const std::exception&) {
    // Unsupported containers and corrupt EXIF read as no EXIF at all.
    return {};
  }
}

ExifInfo read_exif_bytes(std::string_view bytes) {
  ensure_media_runtime();
  try {
    return read_from(Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                               static_cast<long>(bytes.size())),
                     [&] { return picture_source_from_memory(bytes); });
  } catch (const std::exception&) {
    return {};
  }
}

void apply_exif(MediaItem& item, const ExifInfo& exif) {
  if (exif.captured_at) item.captured_at = exif.captured_at;
  const auto fill = [](auto& field, const auto& value) {
    if (!field && value) field = value;
  };
  fill(item.gps_lat, exif.gps_lat);
  fill(item.gps_lon, exif.gps_lon);
  fill(item.camera_make, exif.camera_make);
  fill(item.camera_model, exif.camera_model);
  fill(item.lens, exif.lens);
  fill(item.iso, exif.iso);
  fill(item.aperture, exif.aperture);
  fill(item.shutter_speed, exif.shutter_speed);
  fill(item.focal_length, exif.focal_length);
}

}  // namespace sorvi::media
