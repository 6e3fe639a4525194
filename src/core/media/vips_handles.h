#pragma once
// Owning handles for libvips objects and the conversion of its failures. Internal to
// sorvi::media; include only from .cc files.

#include <glib-object.h>
#include <vips/vips.h>

#include <memory>
#include <string>

#include "base/app_error.h"

namespace sorvi::media {

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};

using VipsImagePtr = std::unique_ptr<VipsImage, GObjectUnref>;
using GBuffer = std::unique_ptr<void, GFree>;

// The message libvips left for the failure that just happened on this thread, taken
// out of its buffer. libvips keeps one buffer per process, so a failure on another
// thread at the same moment may mix into the text; the text is only ever shown.
inline AppError vips_failure() {
  std::unique_ptr<char, GFree> text(vips_error_buffer_copy());
  std::string message = text ? text.get() : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  // Several lines become one message.
  for (std::size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at)) {
    message.replace(at, 1, "; ");
  }
  if (message.empty()) message = "image library failed";
  return AppError(std::move(message));
}

// Runs one libvips operation that writes its result to an out-parameter, as
//   auto out = vips_step([&](VipsImage** o) { return vips_flip(in, o, ..., nullptr); });
template <class Operation>
Result<VipsImagePtr> vips_step(Operation&& operation) {
  VipsImage* out = nullptr;
  if (operation(&out) != 0) {
    if (out) g_object_unref(out);
    return std::unexpected(vips_failure());
  }
  return VipsImagePtr(out);
}

}  // namespace sorvi::media
