/*
 * Turns a Range header and a file size into the bytes to serve. answer_range splits the list at
 * its commas, parse_spec reads each element without knowing the size, and select then fits it to
 * the file. The two ways to fail stay apart: one malformed element makes the whole header count as
 * absent, while a well-formed range that misses the file counts as unsatisfiable.
 */
#include "platform/byte_range.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "base/panic.h"
#include "base/text.h"

namespace sorvi::platform {
namespace {

constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();

// One range as written: "F-L", "F-" or "-N" (the last N bytes).
struct RangeSpec {
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> last;  // or N for a suffix
};

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits only; a number too large for 64 bits saturates (it lies past any file).
std::optional<std::uint64_t> number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The test is made before multiplying, so the sum cannot wrap. A saturated value stays
    // saturated, and the remaining characters are still checked, so a long number with a letter in
    // it is malformed.
    value = value > (kHuge - digit) / 10 ? kHuge : value * 10 + digit;
  }
  return value;
}

std::optional<RangeSpec> parse_spec(std::string_view text) {
  text = trim_blanks(text);
  // Splits at the first dash only: "1-2-3" leaves "2-3" as the end, which number() refuses. A lone
  // "-" has neither end and is refused further down.
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view before = text.substr(0, dash);
  const std::string_view after = text.substr(dash + 1);
  RangeSpec spec;
  if (!before.empty() && !(spec.first = number(before))) return std::nullopt;
  if (!after.empty() && !(spec.last = number(after))) return std::nullopt;
  if (!spec.first && !spec.last) return std::nullopt;
  if (spec.first && spec.last && *spec.last < *spec.first) return std::nullopt;
  return spec;
}

// The part of a file of `size` bytes a spec selects; none when it selects nothing.
std::optional<RangeAnswer> select(const RangeSpec& spec, std::uint64_t size) {
  if (!spec.first) {  // the last N bytes
    if (*spec.last == 0 || size == 0) return std::nullopt;
    // For a file of 1000 bytes, "-200" gives first 800 and length 200, and "-5000" gives the whole
    // file as a part from 0.
    const std::uint64_t length = std::min(*spec.last, size);
    return RangeAnswer{RangeAnswer::Kind::kPart, size - length, length};
  }
  // This also catches the empty file, so size - 1 below cannot wrap.
  if (*spec.first >= size) return std::nullopt;
  // The end is inclusive and clipped: "900-2000" of 1000 bytes ends at 999, which makes 100 bytes.
  const std::uint64_t last = spec.last ? std::min(*spec.last, size - 1) : size - 1;
  return RangeAnswer{RangeAnswer::Kind::kPart, *spec.first, last - *spec.first + 1};
}

}  // namespace

RangeAnswer answer_range(std::string_view header, std::uint64_t size) {
  header = trim_blanks(header);
  constexpr std::string_view kUnit = "bytes=";
  if (header.size() < kUnit.size() || !ascii_iequals(header.substr(0, kUnit.size()), kUnit)) {
    return {};
  }
  std::vector<RangeSpec> specs;
  for (std::string_view rest = header.substr(kUnit.size());;) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    // Empty list elements are allowed and mean nothing.
    if (!trim_blanks(item).empty()) {
      const std::optional<RangeSpec> spec = parse_spec(item);
      if (!spec) return {};
      specs.push_back(*spec);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (specs.empty()) return {};
  constexpr RangeAnswer kUnsatisfiable{RangeAnswer::Kind::kUnsatisfiable, 0, 0};
  if (specs.size() == 1) return select(specs.front(), size).value_or(kUnsatisfiable);
  // With several ranges the sizes do not matter, just whether one of them overlaps the file.
  for (const RangeSpec& spec : specs) {
    if (select(spec, size)) return {};
  }
  return kUnsatisfiable;
}

std::string content_range(const RangeAnswer& answer, std::uint64_t size) {
  switch (answer.kind) {
    case RangeAnswer::Kind::kPart:
      // Turns the length back into an inclusive end: first 900 and length 100 give "bytes
      // 900-999/1000". A length of 0 would break this, and select never returns one.
      return fmt::format("bytes {}-{}/{}", answer.first, answer.first + answer.length - 1, size);
    case RangeAnswer::Kind::kUnsatisfiable:
      return fmt::format("bytes */{}", size);
    case RangeAnswer::Kind::kWhole:
      break;
  }
  panic("no Content-Range for a whole file");
}

}  // namespace sorvi::platform
