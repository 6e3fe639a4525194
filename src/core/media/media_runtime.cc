#include "core/media/media_runtime.h"

#include <malloc.h>
#include <vips/vips.h>

#include <exiv2/exiv2.hpp>
#include <mutex>

#include "base/panic.h"

namespace sorvi::media {
namespace {

// Loaders that read the formats a photo library holds and that libvips does not mark
// as unsafe for untrusted input. Blocking the base class blocks every other loader,
// including ones a future libvips adds.
constexpr const char* kAllowedLoaders[] = {
    "VipsForeignLoadJpeg", "VipsForeignLoadPng",   "VipsForeignLoadWebp",
    "VipsForeignLoadTiff", "VipsForeignLoadNsgif", "VipsForeignLoadHeif",
};

std::mutex& xmp_toolkit_mutex() {
  static std::mutex mutex;
  return mutex;
}

void lock_xmp_toolkit(void*, bool lock) {
  if (lock) {
    xmp_toolkit_mutex().lock();
  } else {
    xmp_toolkit_mutex().unlock();
  }
}

void start_vips() {
  if (vips_init("sorvi") != 0) {
    panic(std::string("libvips failed to start: ") + vips_error_buffer());
  }
  vips_cache_set_max(0);
  // Pictures are decoded on many threads at once, one picture per thread; helper
  // threads inside each decode only contend for the same cores (and hold more memory).
  vips_concurrency_set(1);
  vips_block_untrusted_set(TRUE);
  vips_operation_block_set("VipsForeignLoad", TRUE);
  for (const char* loader : kAllowedLoaders) vips_operation_block_set(loader, FALSE);
}

void start_exiv2() {
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  Exiv2::enableBMFF(true);
  Exiv2::XmpParser::initialize(&lock_xmp_toolkit, nullptr);
}

void fix_mmap_threshold() {
  constexpr int kMappedFrom = 4 << 20;
  // A refusal leaves glibc's adaptive threshold: more memory kept, nothing wrong.
  (void)mallopt(M_MMAP_THRESHOLD, kMappedFrom);
}

}  // namespace

void ensure_media_runtime() {
  static std::once_flag started;
  std::call_once(started, [] {
    fix_mmap_threshold();
    start_vips();
    start_exiv2();
  });
}

}  // namespace sorvi::media
