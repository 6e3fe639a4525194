/*
 * Gives out views of the byte ranges linked into the program between pairs of begin and end
 * symbols, and cuts a requirements text into its package pins.
 */
#include "core/ai/worker_files.h"

#include "base/text.h"

extern "C" {
// Declared as arrays, the names stand for the symbols' addresses; declared as pointers, the first
// bytes of the file would be read as an address.
extern const char sorvi_requirements_begin[], sorvi_requirements_end[];
extern const char sorvi_face_worker_begin[], sorvi_face_worker_end[];
extern const char sorvi_clip_worker_begin[], sorvi_clip_worker_end[];
extern const char sorvi_worker_protocol_begin[], sorvi_worker_protocol_end[];
}

namespace sorvi::ai {
namespace {

std::string_view between(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::string_view pinned_requirements() {
  return between(sorvi_requirements_begin, sorvi_requirements_end);
}
std::string_view face_worker_source() {
  return between(sorvi_face_worker_begin, sorvi_face_worker_end);
}
std::string_view clip_worker_source() {
  return between(sorvi_clip_worker_begin, sorvi_clip_worker_end);
}
std::string_view worker_protocol_source() {
  return between(sorvi_worker_protocol_begin, sorvi_worker_protocol_end);
}

std::vector<std::string> package_specs(std::string_view requirements) {
  std::vector<std::string> specs;
  while (!requirements.empty()) {
    const std::size_t end = requirements.find('\n');
    std::string_view line = requirements.substr(0, end);
    requirements =
        end == std::string_view::npos ? std::string_view() : requirements.substr(end + 1);
    // The comment is cut before the trim, so the blanks in front of "#" go too: "a==1  # why"
    // gives "a==1", and a line that is all comment gives nothing.
    line = trim(line.substr(0, line.find('#')));
    if (!line.empty()) specs.emplace_back(line);
  }
  return specs;
}

}  // namespace sorvi::ai
