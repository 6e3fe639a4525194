/*
 * Turns BMP data, from memory or from a file, into a three-band picture by way of gdk-pixbuf's
 * loader. Both entry points pass one shared routine the first bytes and a callback that yields the
 * data block by block, an empty block meaning the end. That routine takes the size from the
 * header, refuses oversized pictures and reserves memory before the loader sees a byte. Once the
 * loader is closed, the rows it reported are checked, and only then are the pixels copied out.
 */
#include "core/media/bmp_decoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/media/memory_budget.h"
#include "core/media/picture_decoder.h"
#include "core/media/vips_handles.h"
#include "core/system/file_bytes.h"

namespace sorvi::media {
namespace {

// Reaches to the end of the last field that bmp_size reads: the four-byte height at offset 22.
constexpr std::size_t kHeaderBytes = 26;

// The caller must make sure that `at + sizeof(T)` lies within `bytes`. The value is built unsigned
// and converted at the end, so a signed field keeps its sign: FE FF FF FF read as int32 gives -2.
template <class T>
T little_endian(std::string_view bytes, std::size_t at) {
  std::make_unsigned_t<T> value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= static_cast<std::make_unsigned_t<T>>(static_cast<unsigned char>(bytes[at + i]))
             << (8 * i);
  }
  return static_cast<T>(value);
}

// Takes ownership of `error` and frees it, so the caller must not use it afterwards. A null error
// gets the general message.
AppError gdk_failure(GError* error) {
  AppError failure(error && error->message ? error->message : "BMP loader failed");
  if (error) g_error_free(error);
  return failure;
}

using LoaderPtr = std::unique_ptr<GdkPixbufLoader, GObjectUnref>;

// The rows the loader has decoded so far. The loader takes a file that ends early for a
// whole picture, its missing rows left blank; the rows it reports tell the two apart.
struct RowsDecoded {
  std::vector<bool> done;
};

// The loader's "area-updated" signal; nothing in it can fail.
void note_rows(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
  auto& rows = static_cast<RowsDecoded*>(data)->done;
  // The reported area is clipped to the rows the header promised, so an odd report cannot write
  // outside the vector.
  const auto from = static_cast<std::size_t>(std::max(y, 0));
  const auto to = std::min(rows.size(), static_cast<std::size_t>(std::max(y + height, 0)));
  for (std::size_t row = from; row < to; ++row) rows[row] = true;
}

// Feeds the loader block by block; `next` gives the next block, empty at the end. A
// block stays valid until the next call.
Result<Picture> decode(std::string_view header,
                       const std::function<Result<std::string_view>()>& next) {
  const std::optional<PixelSize> size = bmp_size(header);
  if (!size) {
    return std::unexpected(error_with_context("open image", AppError("broken BMP header")));
  }
  const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
  if (pixels > kMaxDecodedPixels) {
    return std::unexpected(error_with_context(
        "decode image",
        AppError::format("picture of {}x{} pixels is larger than the limit of {} pixels",
                         size->width, size->height, kMaxDecodedPixels)));
  }
  // The loader's pixels (up to four bands) and ours (three).
  const MemoryBudget::Reservation held = pixel_budget().reserve(pixels * 7);

  GError* error = nullptr;
  LoaderPtr loader(gdk_pixbuf_loader_new_with_type("bmp", &error));
  if (!loader) return std::unexpected(error_with_context("open image", gdk_failure(error)));
  RowsDecoded decoded{std::vector<bool>(size->height)};
  // `decoded` outlives every emission: the loader is closed before this function returns.
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(note_rows), &decoded);
  for (;;) {
    Result<std::string_view> block = next();
    // The loader has to be closed before its last reference goes, on failures too. Those closes
    // pass no error pointer, so the failure that came first is the one returned.
    if (!block) {
      (void)gdk_pixbuf_loader_close(loader.get(), nullptr);
      return std::unexpected(std::move(block.error()));
    }
    if (block->empty()) break;
    if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(block->data()),
                                 block->size(), &error)) {
      (void)gdk_pixbuf_loader_close(loader.get(), nullptr);
      return std::unexpected(error_with_context("decode image", gdk_failure(error)));
    }
  }
  // Closing also makes the loader parse what it still holds, which can report further rows, so the
  // check for missing rows has to come after it.
  if (!gdk_pixbuf_loader_close(loader.get(), &error)) {
    return std::unexpected(error_with_context("decode image", gdk_failure(error)));
  }
  if (std::ranges::find(decoded.done, false) != decoded.done.end()) {
    return std::unexpected(error_with_context("decode image", AppError("BMP data cut short")));
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  // The copy below takes three one-byte samples per pixel, so fewer channels or another depth must
  // stop here.
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_n_channels(pixbuf) < 3) {
    return std::unexpected(
        error_with_context("decode image", AppError("BMP loader gave no 8-bit colour picture")));
  }
  const auto width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  const auto height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> samples(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows are found by the stride, since gdk-pixbuf may pad them beyond width times channels.
    const guchar* in = rows + y * stride;
    std::uint8_t* out = &samples[std::size_t{y} * width * 3];
    // With four channels the input moves on by 4 and the output by 3, which leaves the fourth out.
    for (std::uint32_t x = 0; x < width; ++x, in += channels, out += 3) {
      std::memcpy(out, in, 3);
    }
  }
  // Frees the loader's pixels before the picture is made; `rows` and `pixbuf` dangle from here on.
  loader.reset();
  Result<Picture> picture = Picture::from_samples(width, height, 3, std::move(samples));
  if (!picture) {
    return std::unexpected(error_with_context("decode image", std::move(picture.error())));
  }
  return picture;
}

}  // namespace

bool looks_like_bmp(std::string_view first_bytes) { return first_bytes.starts_with("BM"); }

std::optional<PixelSize> bmp_size(std::string_view header) {
  if (header.size() < kHeaderBytes || !looks_like_bmp(header)) return std::nullopt;
  const auto info_size = little_endian<std::uint32_t>(header, 14);
  std::int64_t width = 0, height = 0;
  // The 12-byte header holds unsigned 16-bit sizes; those of 40 bytes or more hold signed 32-bit
  // ones. Lengths between are refused.
  if (info_size == 12) {
    width = little_endian<std::uint16_t>(header, 18);
    height = little_endian<std::uint16_t>(header, 20);
  } else if (info_size >= 40) {
    width = little_endian<std::int32_t>(header, 18);
    height = little_endian<std::int32_t>(header, 22);
    // A negative height marks rows stored from the top down. In 64 bits even -2147483648 can be
    // negated.
    if (height < 0) height = -height;
  } else {
    return std::nullopt;
  }
  if (width <= 0 || height <= 0 || width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
  return PixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

Result<Picture> decode_bmp_bytes(std::string_view bytes) {
  bool given = false;
  return decode(bytes.substr(0, kHeaderBytes), [&]() -> Result<std::string_view> {
    // The second call returns an empty block, which ends the feeding loop.
    if (given) return std::string_view();
    given = true;
    return bytes;
  });
}

Result<Picture> decode_bmp_file(const std::filesystem::path& path) {
  auto file = system::open_for_reading(path);
  if (!file) return std::unexpected(std::move(file.error()));
  std::vector<char> block(64 * 1024);
  auto first = system::read_fully(file->get(), std::as_writable_bytes(std::span(block)));
  if (!first) return std::unexpected(std::move(first.error()));
  std::size_t pending = *first;  // the first block, read for the header, goes in first
  // The header view points into `block`, which later reads overwrite; that works because decode
  // looks at the header only before it first asks for a block.
  return decode(std::string_view(block.data(), std::min(pending, kHeaderBytes)),
                [&]() -> Result<std::string_view> {
                  if (pending == 0) {
                    auto got =
                        system::read_fully(file->get(), std::as_writable_bytes(std::span(block)));
                    if (!got) return std::unexpected(std::move(got.error()));
                    pending = *got;
                    if (pending == 0) return std::string_view();
                  }
                  // Handing the block out zeroes `pending`, so the next call reads again. A file
                  // of 100000 bytes gives blocks of 65536 and 34464 bytes, then the empty one.
                  return std::string_view(block.data(), std::exchange(pending, 0));
                });
}

}  // namespace sorvi::media
