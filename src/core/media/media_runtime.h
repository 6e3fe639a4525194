#pragma once
// One-time start of the picture and metadata libraries this library drives.
//
// Every public function of sorvi::media that decodes pictures or reads EXIF calls
// `ensure_media_runtime()` first, so callers never need to. It is safe to call from any
// thread any number of times; the first call does the work, the others wait for it.

namespace sorvi::media {

// Starts libvips and exiv2 once per process:
// - libvips with its operation cache off (pictures are decoded once and the cache would
//   only keep file buffers alive) and every loader blocked except JPEG, PNG, WebP,
//   TIFF, GIF and HEIF/AVIF, so untrusted files never reach the loaders of SVG, PDF,
//   ImageMagick and the like;
// - exiv2 with ISO base-media (HEIF, AVIF, CR3) reading on, its warnings silenced, and
//   its XMP toolkit set up with a lock so several threads may read at once;
// - the C library's allocator with a fixed threshold of 4 MiB above which memory is
//   mapped on its own and given back to the system when freed. Indexing holds large
//   buffers (file contents, pixels, the coefficients of progressive JPEGs) for a short
//   while on every core; with glibc's adaptive threshold such buffers end up in the
//   threads' arenas and stay there once freed (index_bench: 464 MB kept between two
//   scans of real JPEGs, 81 MB with the fixed threshold). This setting is process-wide.
// Panics when libvips cannot start (a broken installation).
void ensure_media_runtime();

}  // namespace sorvi::media
