#include "core/media/small_jpeg_decoder.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

#include "core/media/fit_size.h"

namespace sorvi::media {
namespace {

// One decompression and its error handling, kept by the caller so that nothing the
// decoding changes lives in the decoding function's own variables (longjmp leaves those
// undefined). libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the decoding function, which ends the decompression.
struct Decompression {
  jpeg_error_mgr errors;  // first: libjpeg's pointer to it is one to the whole
  jpeg_decompress_struct info;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jump_out(j_common_ptr info) {
  auto* decompression = reinterpret_cast<Decompression*>(info->err);
  info->err->format_message(info, decompression->message);
  std::longjmp(decompression->jump, 1);
}

// A damaged thumbnail still gives what it holds, as with libvips' loader.
void ignore_message(j_common_ptr, int) {}

struct Decoded {
  std::vector<std::uint8_t> samples;
  std::vector<std::uint8_t> row;  // one row as libjpeg decodes it
  std::uint32_t width = 0;        // the stored picture's
  std::uint32_t height = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  int bands = 0;
  std::string refusal;  // why a readable picture is left to the general decoder
};

// Decodes into `out`. Returns false with the reason in `d->message` or `out->refusal`.
bool decode_into(std::string_view bytes, std::uint32_t cover_size, Decoded* out, Decompression* d) {
  d->info.err = jpeg_std_error(&d->errors);
  d->errors.error_exit = jump_out;
  d->errors.emit_message = ignore_message;
  if (setjmp(d->jump) != 0) {
    jpeg_destroy_decompress(&d->info);
    return false;
  }
  jpeg_create_decompress(&d->info);
  jpeg_mem_src(&d->info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d->info, TRUE);
  out->width = d->info.image_width;
  out->height = d->info.image_height;
  const bool grey = d->info.jpeg_color_space == JCS_GRAYSCALE;
  if (std::uint64_t{out->width} * out->height > kSmallJpegPixels || out->width == 0 ||
      out->height == 0) {
    out->refusal = "not a small picture";
  } else if (!grey && d->info.jpeg_color_space != JCS_YCbCr &&
             d->info.jpeg_color_space != JCS_RGB) {
    out->refusal = "colour space other than grey and RGB";
  }
  if (!out->refusal.empty()) {
    jpeg_destroy_decompress(&d->info);
    return false;
  }
  const auto factor = static_cast<unsigned>(jpeg_shrink_for(out->width, out->height, cover_size));
  d->info.scale_num = 1;
  d->info.scale_denom = factor;
  d->info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d->info);
  // libjpeg rounds reduced sides up; libvips drops the last, partly covered row and
  // column, and the looks kept in the catalogue came from libvips.
  out->bands = grey ? 1 : 3;
  out->pixel_width = std::max(1u, out->width / factor);
  out->pixel_height = std::max(1u, out->height / factor);
  const std::size_t kept_row_bytes = std::size_t{out->pixel_width} * out->bands;
  out->samples.resize(kept_row_bytes * out->pixel_height);
  out->row.resize(std::size_t{d->info.output_width} * out->bands);
  while (d->info.output_scanline < d->info.output_height) {
    const JDIMENSION y = d->info.output_scanline;
    JSAMPROW rows[] = {out->row.data()};
    jpeg_read_scanlines(&d->info, rows, 1);
    if (y < out->pixel_height) {
      std::copy_n(out->row.begin(), kept_row_bytes,
                  out->samples.begin() + static_cast<std::ptrdiff_t>(y * kept_row_bytes));
    }
  }
  jpeg_finish_decompress(&d->info);
  jpeg_destroy_decompress(&d->info);
  return true;
}

}  // namespace

Result<Picture> decode_small_jpeg(std::string_view bytes, std::uint32_t cover_size) {
  Decoded decoded;
  Decompression decompression{};
  if (!decode_into(bytes, cover_size, &decoded, &decompression)) {
    if (!decoded.refusal.empty()) return fail("decode small JPEG: {}", decoded.refusal);
    return fail("decode small JPEG: {}", static_cast<const char*>(decompression.message));
  }
  return Picture::from_samples(decoded.pixel_width, decoded.pixel_height, decoded.bands,
                               std::move(decoded.samples), decoded.width, decoded.height);
}

}  // namespace sorvi::media
