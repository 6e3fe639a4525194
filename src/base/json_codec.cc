/*
 * Parses JSON text, reads scalar values from it and words the messages for what does not fit. Both
 * parsers turn nlohmann's exceptions into returned errors; the one for lines also watches keys
 * during the parse, because a finished object no longer shows that a key came twice. The scalar
 * readers check the JSON kind before converting and leave the output untouched on failure, and
 * integers of every width share one range check.
 */
#include "base/json_codec.h"

#include <fmt/format.h>

#include <optional>
#include <set>
#include <vector>

#include "base/number_text.h"
#include "base/text.h"

namespace sorvi {

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    // The parser keeps negative whole numbers as signed and the others as unsigned; both are
    // worded as "integer".
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", float_description_text(value.get<double>()));
    case Json::value_t::string: return "string " + debug_quote(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "unknown";
  }
}

AppError invalid_type_error(const Json& found, std::string_view expected) {
  return AppError::format("invalid type: {}, expected {}", describe_json_value(found), expected);
}

AppError invalid_value_error(std::string_view found_description, std::string_view expected) {
  return AppError::format("invalid value: {}, expected {}", found_description, expected);
}

AppError missing_field_error(std::string_view key) {
  return AppError::format("missing field `{}`", key);
}

AppError duplicate_field_error(std::string_view key) {
  return AppError(fmt::format("duplicate field `{}`", key));
}

AppError invalid_length_error(std::size_t length, std::string_view expected) {
  return AppError::format("invalid length {}, expected {}", length, expected);
}

namespace {

// nlohmann's messages start with a tag such as "[json.exception.parse_error.101] ".
std::string parser_message(const Json::exception& e) {
  std::string_view message = e.what();
  // Cuts through the first "] ", so "[json.exception.parse_error.101] parse error" becomes "parse
  // error"; a message without the tag stays whole.
  if (const std::size_t end = message.find("] "); message.starts_with("[") && end != message.npos) {
    message.remove_prefix(end + 2);
  }
  return std::string(message);
}

}  // namespace

Result<Json> parse_json_text(std::string_view text) {
  // nlohmann refuses invalid UTF-8 and numbers beyond the range of a 64-bit real.
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return fail(AppError(parser_message(e)));
  }
}

Result<Json> parse_json_line(std::string_view text) {
  // Each open object's keys so far; the first key met twice is remembered.
  std::vector<std::set<std::string, std::less<>>> open_objects;
  std::optional<std::string> repeated;
  const Json::parser_callback_t watch_keys = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        // Only the innermost open object is consulted, so {"a":{"a":1}} passes while {"a":1,"a":2}
        // is noted; insert reports false for a key already there.
        if (!open_objects.back().insert(parsed.get<std::string>()).second && !repeated)
          repeated = parsed.get<std::string>();
        break;
      default:
        break;
    }
    return true;
  };
  Result<Json> parsed = [&]() -> Result<Json> {
    try {
      return Json::parse(text.begin(), text.end(), watch_keys);
    } catch (const Json::exception& e) {
      return fail(AppError(parser_message(e)));
    }
  }();
  // Looked at only after a successful parse, so a syntax error anywhere in the line is reported in
  // preference to a repeated key.
  if (parsed && repeated) return fail(duplicate_field_error(*repeated));
  return parsed;
}

Status JsonCodec<bool>::read(const Json& json, bool& out) {
  if (!json.is_boolean()) return fail(invalid_type_error(json, "a boolean"));
  out = json.get<bool>();
  return {};
}

Status JsonCodec<std::string>::read(const Json& json, std::string& out) {
  if (!json.is_string()) return fail(invalid_type_error(json, "a string"));
  out = json.get_ref<const std::string&>();
  return {};
}

Status JsonCodec<double>::read(const Json& json, double& out) {
  // Whole numbers count as well: 3 reads as 3.0.
  if (!json.is_number()) return fail(invalid_type_error(json, "f64"));
  out = json.get<double>();
  return {};
}

Status JsonCodec<float>::read(const Json& json, float& out) {
  if (!json.is_number()) return fail(invalid_type_error(json, "f32"));
  out = static_cast<float>(json.get<double>());
  return {};
}

// The bounds have different signedness so that one function covers both i64's minimum and u64's
// maximum. On success both outputs are set, and the caller takes the one matching its type.
Status read_json_integer(const Json& json, std::int64_t min, std::uint64_t max,
                         std::string_view expected, std::int64_t& out_signed,
                         std::uint64_t& out_unsigned) {
  // Must come before the signed test, since is_number_integer is also true for unsigned values.
  if (json.is_number_unsigned()) {
    const std::uint64_t value = json.get<std::uint64_t>();
    if (value > max) return fail(invalid_value_error(describe_json_value(json), expected));
    out_unsigned = value;
    // Above the signed maximum this copy turns negative, but only a u64 target lets such a value
    // through, and it takes the unsigned one.
    out_signed = static_cast<std::int64_t>(value);
    return {};
  }
  if (json.is_number_integer()) {
    const std::int64_t value = json.get<std::int64_t>();
    // The value > 0 test guards the cast: for an i32, -5 would become 2^64 - 5 and wrongly exceed
    // max. An unsigned target has min 0, so -1 fails the first test.
    if (value < min || (value > 0 && static_cast<std::uint64_t>(value) > max)) {
      return fail(invalid_value_error(describe_json_value(json), expected));
    }
    out_signed = value;
    out_unsigned = static_cast<std::uint64_t>(value);
    return {};
  }
  // Reals land here even when whole: 1.0 and 1e3 are parsed as floating point.
  return fail(invalid_type_error(json, expected));
}

}  // namespace sorvi
