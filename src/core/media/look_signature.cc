#include "core/media/look_signature.h"

#include <zstd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "base/panic.h"
#include "core/media/picture_decoder.h"
#include "core/media/small_jpeg_decoder.h"
#include "core/media/thumbnail_file.h"

namespace sorvi::media {
namespace {

constexpr std::size_t kViewBytes =
    kLookDetailSide * kLookDetailSide + 2 * kLookColourSide * kLookColourSide;

// A border line is one whose pixels nearly all lie within this many grey levels of the
// outermost line's level; JPEG noise and the odd mark in a frame are allowed for.
constexpr float kBorderTolerance = 8.0F;
constexpr double kBorderShare = 0.98;
// No side gives up more than this share of the picture to its border.
constexpr double kBorderLimit = 0.3;
constexpr std::uint32_t kSmallestInner = 8;
// Zstandard's fastest level packs a look's near-zero bytes smaller than its default (by
// some 2 to 3 %, a few tens of megabytes at a million looks) in two thirds of the time:
// the default's short matches cost more than the literals they replace. Higher levels
// gain half a percent more at several times the cost, paid for every look a scan takes
// and every look repacked. Any level's frame reads the same, so looks packed at the
// default stay as they are.
constexpr int kPackingLevel = 1;

// One channel of the picture at its pixel size, row after row.
struct Plane {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> values;

  float at(std::uint32_t x, std::uint32_t y) const { return values[std::size_t{y} * width + x]; }
};

struct Planes {
  Plane luma;
  Plane blue_difference;
  Plane red_difference;
};

// Luma as the difference hash weighs it, and the two colour differences scaled to the
// same range (BT.709).
Planes planes_of(const Picture& picture) {
  const std::uint32_t w = picture.pixel_width();
  const std::uint32_t h = picture.pixel_height();
  Planes planes{{w, h, {}}, {w, h, {}}, {w, h, {}}};
  const std::size_t count = std::size_t{w} * h;
  planes.luma.values.resize(count);
  planes.blue_difference.values.assign(count, 0.0F);
  planes.red_difference.values.assign(count, 0.0F);
  const std::span<const std::uint8_t> samples = picture.samples();
  for (std::size_t i = 0; i < count; ++i) {
    if (picture.bands() == 1) {
      planes.luma.values[i] = samples[i];
      continue;
    }
    const float r = samples[3 * i];
    const float g = samples[3 * i + 1];
    const float b = samples[3 * i + 2];
    const float y = 0.2126F * r + 0.7152F * g + 0.0722F * b;
    planes.luma.values[i] = y;
    planes.blue_difference.values[i] = (b - y) / 1.8556F;
    planes.red_difference.values[i] = (r - y) / 1.5748F;
  }
  return planes;
}

struct Box {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t right = 0;   // one past the last column
  std::uint32_t bottom = 0;  // one past the last row

  std::uint32_t width() const { return right - left; }
  std::uint32_t height() const { return bottom - top; }
  friend bool operator==(const Box&, const Box&) = default;
};

float median(std::vector<float> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

bool is_border_line(const std::vector<float>& line, float level) {
  const auto close = std::count_if(line.begin(), line.end(), [&](float value) {
    return std::fabs(value - level) <= kBorderTolerance;
  });
  return static_cast<double>(close) >= kBorderShare * static_cast<double>(line.size());
}

// The part of the picture inside the uniform lines at its edges. Each side peels lines
// of its own outermost line's level, so a frame of one colour and bars of another are
// both taken off, while a picture whose edge is merely calm keeps it.
Box inner_box(const Plane& luma) {
  Box box{0, 0, luma.width, luma.height};
  auto row = [&](std::uint32_t y) {
    std::vector<float> line;
    for (std::uint32_t x = box.left; x < box.right; ++x) line.push_back(luma.at(x, y));
    return line;
  };
  auto column = [&](std::uint32_t x) {
    std::vector<float> line;
    for (std::uint32_t y = box.top; y < box.bottom; ++y) line.push_back(luma.at(x, y));
    return line;
  };
  const float top_level = median(row(0));
  const float bottom_level = median(row(luma.height - 1));
  const float left_level = median(column(0));
  const float right_level = median(column(luma.width - 1));
  const auto limit_x = static_cast<std::uint32_t>(kBorderLimit * luma.width);
  const auto limit_y = static_cast<std::uint32_t>(kBorderLimit * luma.height);
  for (bool peeled = true; peeled;) {
    peeled = false;
    if (box.top < limit_y && is_border_line(row(box.top), top_level)) {
      ++box.top;
      peeled = true;
    }
    if (luma.height - box.bottom < limit_y && is_border_line(row(box.bottom - 1), bottom_level)) {
      --box.bottom;
      peeled = true;
    }
    if (box.left < limit_x && is_border_line(column(box.left), left_level)) {
      ++box.left;
      peeled = true;
    }
    if (luma.width - box.right < limit_x && is_border_line(column(box.right - 1), right_level)) {
      --box.right;
      peeled = true;
    }
  }
  return box;
}

// For each of `cells` equal cells over [begin, end), the pixels it covers and how much
// of each (a pixel on a cell's edge counts in part).
std::vector<std::vector<std::pair<std::uint32_t, float>>> cell_weights(std::uint32_t begin,
                                                                       std::uint32_t end,
                                                                       std::uint32_t cells) {
  std::vector<std::vector<std::pair<std::uint32_t, float>>> weights(cells);
  const double step = static_cast<double>(end - begin) / cells;
  for (std::uint32_t cell = 0; cell < cells; ++cell) {
    const double low = begin + cell * step;
    const double high = begin + (cell + 1) * step;
    for (auto pixel = static_cast<std::uint32_t>(low); pixel < end && pixel < high; ++pixel) {
      const double covered = std::min<double>(pixel + 1, high) - std::max<double>(pixel, low);
      if (covered > 0) weights[cell].emplace_back(pixel, static_cast<float>(covered / step));
    }
  }
  return weights;
}

// The box of the plane averaged down (or spread up) to side x side cells.
std::vector<float> area_average(const Plane& plane, const Box& box, std::uint32_t side) {
  const auto columns = cell_weights(box.left, box.right, side);
  const auto rows = cell_weights(box.top, box.bottom, side);
  std::vector<float> across(std::size_t{box.height()} * side, 0.0F);
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    for (std::uint32_t cell = 0; cell < side; ++cell) {
      float sum = 0.0F;
      for (const auto& [x, weight] : columns[cell]) sum += weight * plane.at(x, y);
      across[std::size_t{y - box.top} * side + cell] = sum;
    }
  }
  std::vector<float> out(std::size_t{side} * side, 0.0F);
  for (std::uint32_t cell_y = 0; cell_y < side; ++cell_y) {
    for (const auto& [y, weight] : rows[cell_y]) {
      for (std::uint32_t cell_x = 0; cell_x < side; ++cell_x) {
        out[std::size_t{cell_y} * side + cell_x] +=
            weight * across[std::size_t{y - box.top} * side + cell_x];
      }
    }
  }
  return out;
}

std::uint8_t grey_level(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Fine levels are kept in sixteen steps, each at the middle of its step: what the stored
// form holds, four bits a level.
std::uint8_t fine_level(std::uint8_t level) {
  return static_cast<std::uint8_t>((level & 0xF0) | 0x08);
}

// The fine detail of the box, when few enough of its detail cells vary within themselves.
std::optional<FineDetail> fine_detail_of(const Plane& luma, const Box& box) {
  const std::vector<float> fine = area_average(luma, box, kFineSide);
  FineDetail detail;
  std::size_t uniform = 0;
  std::array<std::uint8_t, kFineCellLevels> block{};
  for (std::uint32_t cell_y = 0; cell_y < kLookDetailSide; ++cell_y) {
    for (std::uint32_t cell_x = 0; cell_x < kLookDetailSide; ++cell_x) {
      for (std::uint32_t y = 0; y < kFinePerCell; ++y) {
        for (std::uint32_t x = 0; x < kFinePerCell; ++x) {
          const std::size_t at =
              std::size_t{cell_y * kFinePerCell + y} * kFineSide + cell_x * kFinePerCell + x;
          block[std::size_t{y} * kFinePerCell + x] = grey_level(fine[at]);
        }
      }
      const auto [lowest, highest] = std::minmax_element(block.begin(), block.end());
      const int range = *highest - *lowest;
      uniform += range <= kUniformCellRange;
      if (range <= kFlatCellRange) continue;
      if (detail.cells.size() == kMostFineCells) return std::nullopt;
      detail.cells.push_back(static_cast<std::uint16_t>(cell_y * kLookDetailSide + cell_x));
      for (std::uint8_t level : block) detail.levels.push_back(fine_level(level));
    }
  }
  if (uniform < kFewestUniformCells) return std::nullopt;
  return detail;
}

LookView view_of(const Planes& planes, const Box& box) {
  LookView view;
  view.fine = fine_detail_of(planes.luma, box);
  const std::vector<float> grey = area_average(planes.luma, box, kLookDetailSide);
  for (std::size_t i = 0; i < grey.size(); ++i) view.grey[i] = grey_level(grey[i]);
  const std::vector<float> blue = area_average(planes.blue_difference, box, kLookColourSide);
  const std::vector<float> red = area_average(planes.red_difference, box, kLookColourSide);
  for (std::size_t i = 0; i < blue.size(); ++i) {
    view.blue_difference[i] =
        static_cast<std::int8_t>(std::clamp(std::lround(blue[i]), -128L, 127L));
    view.red_difference[i] = static_cast<std::int8_t>(std::clamp(std::lround(red[i]), -128L, 127L));
  }
  return view;
}

}  // namespace

LookSignature look_signature(const Picture& picture) {
  const Planes planes = planes_of(picture);
  const Box whole{0, 0, picture.pixel_width(), picture.pixel_height()};
  LookSignature look;
  look.views.push_back(view_of(planes, whole));
  const Box inner = inner_box(planes.luma);
  if (inner != whole && inner.width() >= kSmallestInner && inner.height() >= kSmallestInner) {
    look.views.push_back(view_of(planes, inner));
  }
  return look;
}

namespace {

// The bytes a grey or colour plane is stored as: as it is (the plain form), or less its
// guesses (the packed form's body).
enum class PlaneBytes { kPlain, kPredicted };

constexpr std::size_t kMostBodyBytes =
    1 + 2 * (kViewBytes + 3 + kMostFineCells * (2 + kFineCellLevels / 2));

using GreyLevels = std::array<std::uint8_t, kLookDetailSide * kLookDetailSide>;

// The median edge guess of a level from its left, upper and upper-left neighbours, as
// lossless image coders make it: the smaller of left and upper above an edge, the larger
// below one, else the plane through the three. Written without branches: looks are
// unpacked by the hundred thousand in an analysis, and the edges a picture has make
// branches here mispredict.
inline int median_edge_guess(int left, int up, int corner) {
  const int low = std::min(left, up);
  const int high = std::max(left, up);
  return std::clamp(left + up - corner, low, high);
}

// The guess of every level of `grey` from the levels before it (row after row): the
// left one alone along the top row, the upper one alone down the left column, 0 for the
// first. `level(i)` gives level i, read back already when the guess of i is asked for.
template <class Level, class Visit>
void guess_levels(Level&& level, Visit&& visit) {
  constexpr std::uint32_t side = kLookDetailSide;
  visit(0, 0);
  for (std::uint32_t x = 1; x < side; ++x) visit(x, level(x - 1));
  for (std::uint32_t y = 1; y < side; ++y) {
    const std::size_t row = std::size_t{y} * side;
    visit(row, level(row - side));
    for (std::uint32_t x = 1; x < side; ++x) {
      visit(row + x, median_edge_guess(level(row + x - 1), level(row + x - side),
                                       level(row + x - side - 1)));
    }
  }
}

void put_u16(std::string& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

void put_colours(std::string& bytes, const std::array<std::int8_t, kLookColourSide * kLookColourSide>& plane,
                 PlaneBytes planes) {
  std::int8_t before = 0;
  for (std::int8_t value : plane) {
    bytes.push_back(planes == PlaneBytes::kPlain ? static_cast<char>(value + 128)
                                             : static_cast<char>(value - before));
    before = value;
  }
}

// The views' count and views, as described in look_signature.h.
std::string body_of(const LookSignature& look, PlaneBytes planes) {
  std::string bytes;
  bytes.reserve(1 + look.views.size() * kViewBytes);
  bytes.push_back(static_cast<char>(look.views.size()));
  for (const LookView& view : look.views) {
    if (planes == PlaneBytes::kPlain) {
      bytes.append(reinterpret_cast<const char*>(view.grey.data()), view.grey.size());
    } else {
      guess_levels([&](std::size_t i) -> int { return view.grey[i]; },
                   [&](std::size_t i, int guess) {
                     bytes.push_back(static_cast<char>(view.grey[i] - guess));
                   });
    }
    put_colours(bytes, view.blue_difference, planes);
    put_colours(bytes, view.red_difference, planes);
    bytes.push_back(view.fine ? 1 : 0);
    if (!view.fine) continue;
    put_u16(bytes, static_cast<std::uint16_t>(view.fine->cells.size()));
    for (std::uint16_t cell : view.fine->cells) put_u16(bytes, cell);
    const std::vector<std::uint8_t>& levels = view.fine->levels;
    for (std::size_t k = 0; k + 1 < levels.size(); k += 2) {
      bytes.push_back(static_cast<char>((levels[k] >> 4) | (levels[k + 1] & 0xF0)));
    }
  }
  return bytes;
}

// Reads the stored form front to back; every read past the end, or of a value out of
// its range, marks the bytes as no look.
class LookReader {
 public:
  explicit LookReader(std::string_view bytes) : bytes_(bytes) {}

  std::uint8_t byte() {
    if (at_ >= bytes_.size()) {
      ok_ = false;
      return 0;
    }
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  // The next `count` bytes; an empty view, with the bytes marked as no look, past the end.
  std::string_view bytes(std::size_t count) {
    if (bytes_.size() - at_ < count) {
      ok_ = false;
      return {};
    }
    at_ += count;
    return bytes_.substr(at_ - count, count);
  }
  std::uint16_t u16() {
    const std::uint8_t low = byte();
    return static_cast<std::uint16_t>(low | (byte() << 8));
  }
  void refuse() { ok_ = false; }
  bool ok() const { return ok_; }
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

std::optional<FineDetail> read_fine(LookReader& reader) {
  const std::uint8_t kept = reader.byte();
  if (kept == 0) return std::nullopt;
  if (kept != 1) {
    reader.refuse();
    return std::nullopt;
  }
  FineDetail fine;
  const std::uint16_t count = reader.u16();
  if (count > kMostFineCells) reader.refuse();
  for (std::uint16_t k = 0; k < count && reader.ok(); ++k) {
    const std::uint16_t cell = reader.u16();
    if (cell >= kLookDetailSide * kLookDetailSide || (k > 0 && cell <= fine.cells.back())) {
      reader.refuse();
    }
    fine.cells.push_back(cell);
  }
  if (!reader.ok()) return std::nullopt;
  fine.levels.resize(std::size_t{count} * kFineCellLevels);
  for (std::size_t k = 0; k < fine.levels.size(); k += 2) {
    const std::uint8_t pair = reader.byte();
    fine.levels[k] = static_cast<std::uint8_t>(((pair & 0x0F) << 4) | 0x08);
    fine.levels[k + 1] = static_cast<std::uint8_t>((pair & 0xF0) | 0x08);
  }
  return fine;
}

void read_colours(LookReader& reader, std::array<std::int8_t, kLookColourSide * kLookColourSide>& plane,
                  PlaneBytes planes) {
  std::int8_t before = 0;
  for (std::int8_t& value : plane) {
    const std::uint8_t stored = reader.byte();
    value = planes == PlaneBytes::kPlain ? static_cast<std::int8_t>(stored - 128)
                                     : static_cast<std::int8_t>(before + stored);
    before = value;
  }
}

std::optional<LookSignature> look_of_body(std::string_view body, PlaneBytes planes) {
  LookReader reader(body);
  const std::uint8_t views = reader.byte();
  if (views < 1 || views > 2) return std::nullopt;
  LookSignature look;
  for (std::uint8_t k = 0; k < views && reader.ok(); ++k) {
    LookView& view = look.views.emplace_back();
    const std::string_view stored = reader.bytes(view.grey.size());
    if (!reader.ok()) break;
    if (planes == PlaneBytes::kPlain) {
      std::copy(stored.begin(), stored.end(), view.grey.begin());
    } else {
      // Row after row, so that each guess is made from levels already read back.
      GreyLevels& grey = view.grey;
      guess_levels([&](std::size_t i) -> int { return grey[i]; },
                   [&](std::size_t i, int guess) {
                     grey[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(stored[i]) + guess);
                   });
    }
    read_colours(reader, view.blue_difference, planes);
    read_colours(reader, view.red_difference, planes);
    view.fine = read_fine(reader);
  }
  if (!reader.ok() || !reader.at_end()) return std::nullopt;
  return look;
}

// Zstandard's contexts, one of each per thread: making one sets up tables many times
// the size of a look, which would cost more than packing or unpacking the look itself.
ZSTD_CCtx* packing_context() {
  thread_local const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(
      ZSTD_createCCtx(), &ZSTD_freeCCtx);
  if (!context) panic("out of memory for a look's packing");
  return context.get();
}

ZSTD_DCtx* unpacking_context() {
  thread_local const std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(
      ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!context) panic("out of memory for a look's unpacking");
  return context.get();
}

std::string packed(std::string_view body) {
  std::string bytes(1 + ZSTD_compressBound(body.size()), '\0');
  bytes[0] = static_cast<char>(kLookFormat);
  const std::size_t size = ZSTD_compressCCtx(packing_context(), bytes.data() + 1, bytes.size() - 1,
                                             body.data(), body.size(), kPackingLevel);
  // Compressing into a buffer of the bound's size cannot fail short of memory running out.
  if (ZSTD_isError(size)) panic(fmt::format("packing a look: {}", ZSTD_getErrorName(size)));
  bytes.resize(1 + size);
  return bytes;
}

// The body of a packed look; none for a frame that is damaged, or that would unpack to
// more than any look holds.
std::optional<std::string> unpacked(std::string_view frame) {
  const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > kMostBodyBytes) {
    return std::nullopt;
  }
  std::string body(size, '\0');
  const std::size_t read =
      ZSTD_decompressDCtx(unpacking_context(), body.data(), body.size(), frame.data(), frame.size());
  if (ZSTD_isError(read) || read != size) return std::nullopt;
  return body;
}

}  // namespace

std::string encode_look(const LookSignature& look) {
  return packed(body_of(look, PlaneBytes::kPredicted));
}

std::string encode_plain_look(const LookSignature& look) {
  return static_cast<char>(kPlainLookFormat) + body_of(look, PlaneBytes::kPlain);
}

std::optional<LookSignature> decode_look(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto format = static_cast<std::uint8_t>(bytes[0]);
  if (format == kPlainLookFormat) return look_of_body(bytes.substr(1), PlaneBytes::kPlain);
  if (format != kLookFormat) return std::nullopt;
  const std::optional<std::string> body = unpacked(bytes.substr(1));
  if (!body) return std::nullopt;
  return look_of_body(*body, PlaneBytes::kPredicted);
}

std::optional<std::string> repack_look(std::string_view plain) {
  if (plain.empty() || static_cast<std::uint8_t>(plain[0]) != kPlainLookFormat) return std::nullopt;
  const std::optional<LookSignature> look = look_of_body(plain.substr(1), PlaneBytes::kPlain);
  if (!look) return std::nullopt;
  return encode_look(*look);
}

namespace {

bool is_page(const LookSignature& look) {
  return std::any_of(look.views.begin(), look.views.end(),
                     [](const LookView& view) { return view.fine.has_value(); });
}

// The look of a picture decoded by `decode` (a cover size to a picture): small first,
// whole for a page.
template <class Decode>
Result<LookSignature> look_decoded(Decode&& decode) {
  Result<Picture> picture = decode(kLookThumbnailCover);
  if (!picture) return fail(std::move(picture.error()));
  LookSignature look = look_signature(*picture);
  if (!is_page(look)) return look;
  Result<Picture> whole = decode(kPageThumbnailCover);
  if (!whole) return fail(std::move(whole.error()));
  LookSignature closer = look_signature(*whole);
  // A page dense with text resolves into more varying cells than a page keeps; the
  // small look's fine detail still tells its words apart, which a look without any
  // (one compared as a photo, on its coarse grid alone) does not.
  if (!is_page(closer)) return look;
  return closer;
}

}  // namespace

Result<LookSignature> look_of_thumbnail(const std::filesystem::path& thumbnail) {
  // A damaged thumbnail gives no look at all rather than a look at whatever part of it
  // a decoder makes up (thumbnail_file.h).
  Result<std::string> bytes = read_thumbnail_file(thumbnail);
  if (!bytes) return fail(error_with_context("read thumbnail", std::move(bytes.error())));
  // Our thumbnails are small JPEGs, which libjpeg alone decodes far faster, and on many
  // threads at once (small_jpeg_decoder.h), into the same pixels; what it leaves (a
  // large or CMYK JPEG) goes to the general decoder.
  if (Result<LookSignature> look = look_of_thumbnail_jpeg(*bytes)) return look;
  return look_decoded(
      [&](std::uint32_t cover) { return decode_image_as_stored(thumbnail, cover); });
}

Result<LookSignature> look_of_thumbnail_jpeg(std::string_view jpeg) {
  return look_decoded([&](std::uint32_t cover) { return decode_small_jpeg(jpeg, cover); });
}

}  // namespace sorvi::media
