#pragma once
// Answering a Range header for one file: the loopback door serves a single byte range
// (what a video element asks for when it seeks) and the whole file otherwise.
//
//   no header, another unit, a malformed set   -> the whole file (200)
//   one satisfiable range                      -> that range (206, "bytes F-L/SIZE")
//   no range that overlaps the file            -> 416 with "bytes */SIZE"
//   several ranges, at least one satisfiable   -> the whole file (200)
//
// Several ranges are never served part by part: an answer is never larger than the file,
// however many overlapping ranges a request lists. Pure; safe from any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvi::platform {

struct RangeAnswer {
  enum class Kind { kWhole, kPart, kUnsatisfiable };
  Kind kind = Kind::kWhole;
  // For kPart: the first byte and the number of bytes (at least 1).
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// What to serve of a file of `size` bytes for the Range header `header` (empty when
// the request has none).
RangeAnswer answer_range(std::string_view header, std::uint64_t size);

// The Content-Range value of an answer: "bytes F-L/SIZE" for a part, "bytes */SIZE" for
// an unsatisfiable range. Precondition: the kind is not kWhole.
std::string content_range(const RangeAnswer& answer, std::uint64_t size);

}  // namespace sorvi::platform
