// Arbitrary bytes through the EXIF and XMP readers: neither may crash, hang or touch
// memory it does not own, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/media/exif_reader.h"
#include "core/media/xmp_place.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const sorvi::media::ExifInfo exif = sorvi::media::read_exif_bytes(bytes);
  const sorvi::media::XmpPlace place = sorvi::media::find_xmp_place(bytes);
  // Touch what came back so a value made from freed or foreign memory shows.
  std::size_t total = 0;
  for (const auto* text : {&exif.camera_make, &exif.camera_model, &exif.lens, &exif.software,
                           &exif.shutter_speed, &exif.captured_at, &place.city, &place.country}) {
    if (*text) total += text->value().size();
  }
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
