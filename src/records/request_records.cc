/*
 * Converts the enrichment mode to text and back through one shared table, so whatever text is
 * written can be read again.
 */
#include "records/request_records.h"

#include <array>
#include <utility>

namespace sorvi {

namespace {

// A new mode needs a row here and its name in the message of mode_from_text, which lists them by
// hand.
constexpr std::array<std::pair<std::string_view, EnrichmentMode>, 4> kModes = {{
    {"full", EnrichmentMode::kFull},
    {"places", EnrichmentMode::kPlaces},
    {"people", EnrichmentMode::kPeople},
    {"scenes", EnrichmentMode::kScenes},
}};

Status mode_from_text(std::string_view text, EnrichmentMode& out) {
  for (const auto& [name, mode] : kModes) {
    if (name == text) {
      out = mode;
      return {};
    }
  }
  return fail("unknown variant `{}`, expected one of `full`, `places`, `people`, `scenes`", text);
}

}  // namespace

std::string_view enrichment_mode_text(EnrichmentMode mode) {
  for (const auto& [name, value] : kModes) {
    if (value == mode) return name;
  }
  // Reached only by a value without a row in the table.
  return "full";
}

Status JsonCodec<EnrichmentMode>::read(const Json& json, EnrichmentMode& out) {
  if (json.is_string()) return mode_from_text(json.get_ref<const std::string&>(), out);
  if (json.is_object()) {
    // Checked before the first member is used, since an empty object has none.
    if (json.size() != 1) return fail(invalid_value_error("map", "map with a single key"));
    const auto member = json.begin();
    EnrichmentMode mode;
    if (Status status = mode_from_text(member.key(), mode); !status) return status;
    if (!member.value().is_null()) return fail(invalid_type_error(member.value(), "unit"));
    // Set last, so {"full": 1} fails on its value and leaves out untouched.
    out = mode;
    return {};
  }
  return fail(invalid_type_error(json, "string or map"));
}

}  // namespace sorvi
