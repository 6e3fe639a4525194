#pragma once
// Picture: a decoded picture, upright, as 8-bit samples in memory.
//
// A picture keeps two sizes. `width()` and `height()` are the size of the whole picture
// as its file declares it, with the orientation applied: what the catalogue stores.
// The pixels may be a reduced copy (decoding shrinks large JPEGs on load to what the
// derivatives need), so `pixel_width()` and `pixel_height()` are the size of the
// samples held. Both sizes agree for pictures decoded at full size.
//
// Samples are interleaved, rows top to bottom without padding: one band (grey) or three
// (red, green, blue). Any alpha channel was dropped when the picture was decoded.
//
// A plain value: copyable and movable; const methods are safe from any thread. A
// decoded picture holds its share of the pixel budget (memory_budget.h); copies share
// that one reservation.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/app_error.h"
#include "core/media/memory_budget.h"

namespace sorvi::media {

// A rectangle of pixels: its top-left corner and its size.
struct PixelRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class Picture {
 public:
  // A picture from samples laid out as above. Fails when the sizes are 0, the bands are
  // neither 1 nor 3, or the samples do not fill the picture exactly.
  static Result<Picture> from_samples(std::uint32_t pixel_width, std::uint32_t pixel_height,
                                      int bands, std::vector<std::uint8_t> samples);

  // The same, for pixels that stand for a larger picture of `width` x `height`.
  static Result<Picture> from_samples(std::uint32_t pixel_width, std::uint32_t pixel_height,
                                      int bands, std::vector<std::uint8_t> samples,
                                      std::uint32_t width, std::uint32_t height);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t pixel_width() const { return pixel_width_; }
  std::uint32_t pixel_height() const { return pixel_height_; }
  int bands() const { return bands_; }

  // The samples of row `y` (0 at the top): pixel_width() * bands() bytes. Valid while
  // the picture lives. Precondition: y < pixel_height().
  std::span<const std::uint8_t> row(std::uint32_t y) const;

  // All samples, row after row.
  std::span<const std::uint8_t> samples() const { return samples_; }

  // Keeps the reservation of the memory the picture takes until the picture and every
  // copy of it are gone.
  void hold(MemoryBudget::Reservation reservation) {
    held_ = std::make_shared<MemoryBudget::Reservation>(std::move(reservation));
  }

 private:
  Picture() = default;

  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t pixel_width_ = 0;
  std::uint32_t pixel_height_ = 0;
  int bands_ = 0;
  std::vector<std::uint8_t> samples_;
  std::shared_ptr<MemoryBudget::Reservation> held_;
};

}  // namespace sorvi::media
