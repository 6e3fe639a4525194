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
//   its XMP toolkit set up with a lock so several threads may read at once.
// Panics when libvips cannot start (a broken installation).
void ensure_media_runtime();

}  // namespace sorvi::media
