#pragma once
// The JSON forms of values and records, both directions, from one description per
// record.
//
// Writing: compact, keys in declared order, absent optionals as null (or no key at all
// for fields marked so), non-finite reals as null.
//
// Reading is strict, and its messages are part of what a command answers: a call whose
// arguments do not read is refused with the message (app/argument_reader.h), so the
// caller learns which value was wrong and why. A record is read from an object (by key;
// unknown keys skipped) or from an array (by position); every failure is one message,
// worded as below, and a failed read yields nothing:
//   invalid type: {found}, expected {what}     a value of the wrong JSON kind
//   invalid value: {found}, expected {what}    an integer beyond the target's range
//   missing field `{key}`                      a required key absent from an object
//   invalid length {n}, expected {what}        an array too short or too long
// Objects parsed by nlohmann::json hold their keys in byte order, and keys are visited
// in that order, so of several wrong values the one under the smallest key is named.
//
// A record type R is described by specialising JsonRecord<R>:
//   template <> struct JsonRecord<MediaQuery> {
//     static constexpr std::string_view kName = "MediaQuery";
//     static constexpr auto kFields = std::make_tuple(
//         field("offset", &MediaQuery::offset),
//         field("filter", &MediaQuery::filter).defaulted().may_be_left_off());
//   };
// Defaulted fields take the value the record's default member initialiser gives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/app_error.h"
#include "base/json_writer.h"

namespace sorvi {

using Json = nlohmann::json;

// ---- Messages -------------------------------------------------------------------

// How a JSON value is named in messages: null, boolean `true`, integer `5`,
// floating point `1.5`, string "abc", sequence, map.
std::string describe_json_value(const Json& value);

AppError invalid_type_error(const Json& found, std::string_view expected);
AppError invalid_value_error(std::string_view found_description, std::string_view expected);
AppError missing_field_error(std::string_view key);
AppError duplicate_field_error(std::string_view key);
AppError invalid_length_error(std::size_t length, std::string_view expected);

// Parses JSON text. Invalid UTF-8, a number beyond the range of a 64-bit real and any
// syntax error are refused with the parser's message.
Result<Json> parse_json_text(std::string_view text);

// Parses one line a worker process wrote: as parse_json_text, and an object that holds
// a key twice is refused with "duplicate field `{key}`".
Result<Json> parse_json_line(std::string_view text);

// ---- Field descriptions -----------------------------------------------------------

template <class Record, class Value>
struct JsonField {
  std::string_view key;
  Value Record::*member;
  bool required_in_object = true;  // else: absent key gives the default
  bool required_in_array = true;   // else: an array may end before this element
  bool omitted_when_none = false;  // writing: an absent optional leaves its key out

  constexpr JsonField defaulted() const {
    JsonField copy = *this;
    copy.required_in_object = false;
    return copy;
  }
  constexpr JsonField may_be_left_off() const {
    JsonField copy = *this;
    copy.required_in_array = false;
    return copy;
  }
  constexpr JsonField omitted_when_absent() const {
    JsonField copy = *this;
    copy.omitted_when_none = true;
    return copy;
  }
};

template <class Record, class Value>
constexpr JsonField<Record, Value> field(std::string_view key, Value Record::*member) {
  return {key, member};
}

template <class Record>
struct JsonRecord;  // specialised per record type

template <class T>
concept DescribedRecord = requires {
  JsonRecord<T>::kName;
  JsonRecord<T>::kFields;
};

// ---- Codecs -------------------------------------------------------------------------
// JsonCodec<T> has `static void write(JsonWriter&, const T&)` and, for types that are
// read, `static Status read(const Json&, T&)`.

template <class T, class Enable = void>
struct JsonCodec;

template <class T>
void write_json(JsonWriter& writer, const T& value) {
  JsonCodec<T>::write(writer, value);
}

// Reads `value` as a T; the whole T or the message of the first failure.
template <class T>
Result<T> read_json(const Json& value) {
  T out{};
  if (Status status = JsonCodec<T>::read(value, out); !status) {
    return std::unexpected(std::move(status.error()));
  }
  return out;
}

template <class T>
std::string to_json_text(const T& value) {
  std::string out;
  JsonWriter writer(out);
  write_json(writer, value);
  return out;
}

// A list's text past this many bytes is written into one reservation for the whole,
// foreseen from the elements written so far: a string grown by doubling holds up to
// three times its text while it moves.
inline constexpr std::size_t kForeseenJsonFrom = std::size_t{1} << 20;

// The same text as write_json gives. A long list (a library's people, a page of a
// million ids) is foreseen at the mean size of its first kForeseenJsonFrom bytes of
// elements, and an eighth more, so that its peak is near its own size. Measuring every
// element instead would write the list twice (some 100-200 ms for a library's people);
// a list whose later elements run longer than foreseen grows once more, as before.
template <class T>
std::string to_json_text(const std::vector<T>& values) {
  std::string out;
  JsonWriter writer(out);
  writer.begin_array();
  std::size_t next = 0;
  for (; next < values.size() && out.size() < kForeseenJsonFrom; ++next) {
    write_json(writer, values[next]);
  }
  if (next < values.size()) {
    const std::size_t mean = out.size() / next + 1;  // each element and its comma
    const std::size_t rest = (values.size() - next) * mean;
    // A fresh string: reserving in place may round up to twice what is held already.
    std::string whole;
    whole.reserve(out.size() + rest + rest / 8 + 1);
    whole += out;
    out = std::move(whole);
    for (; next < values.size(); ++next) write_json(writer, values[next]);
  }
  writer.end_array();
  return out;
}

// Parses the text and reads it as a T.
template <class T>
Result<T> read_json_text(std::string_view text) {
  Result<Json> parsed = parse_json_text(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return read_json<T>(*parsed);
}

template <>
struct JsonCodec<bool> {
  static void write(JsonWriter& w, bool v) { w.boolean(v); }
  static Status read(const Json& json, bool& out);
};

template <>
struct JsonCodec<std::string> {
  static void write(JsonWriter& w, const std::string& v) { w.string(v); }
  static Status read(const Json& json, std::string& out);
};

template <>
struct JsonCodec<double> {
  static void write(JsonWriter& w, double v) { w.real(v); }
  static Status read(const Json& json, double& out);
};

template <>
struct JsonCodec<float> {
  static void write(JsonWriter& w, float v) { w.real(v); }
  static Status read(const Json& json, float& out);
};

// Integers: a JSON number written without fraction or exponent. One beyond the type's
// range is an "invalid value"; every other number is of the wrong type.
Status read_json_integer(const Json& json, std::int64_t min, std::uint64_t max,
                         std::string_view expected, std::int64_t& out_signed,
                         std::uint64_t& out_unsigned);

template <class Int>
struct JsonCodec<Int, std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, bool>>> {
  static void write(JsonWriter& w, Int v) {
    if constexpr (std::is_signed_v<Int>) {
      w.integer(v);
    } else {
      w.unsigned_integer(v);
    }
  }
  static Status read(const Json& json, Int& out) {
    std::int64_t as_signed = 0;
    std::uint64_t as_unsigned = 0;
    constexpr std::string_view kExpected = std::is_signed_v<Int>
                                               ? (sizeof(Int) == 8   ? "i64"
                                                  : sizeof(Int) == 4 ? "i32"
                                                                     : "integer")
                                               : (sizeof(Int) == 8   ? "u64"
                                                  : sizeof(Int) == 4 ? "u32"
                                                                     : "integer");
    Status status = read_json_integer(json, std::numeric_limits<Int>::min(),
                                      std::numeric_limits<Int>::max(), kExpected, as_signed,
                                      as_unsigned);
    if (!status) return status;
    out = std::is_signed_v<Int> ? static_cast<Int>(as_signed) : static_cast<Int>(as_unsigned);
    return {};
  }
};

template <class T>
struct JsonCodec<std::optional<T>> {
  static void write(JsonWriter& w, const std::optional<T>& v) {
    if (v) {
      JsonCodec<T>::write(w, *v);
    } else {
      w.null();
    }
  }
  static Status read(const Json& json, std::optional<T>& out) {
    if (json.is_null()) {
      out.reset();
      return {};
    }
    T value{};
    if (Status status = JsonCodec<T>::read(json, value); !status) return status;
    out = std::move(value);
    return {};
  }
};

template <class T>
struct JsonCodec<std::vector<T>> {
  static void write(JsonWriter& w, const std::vector<T>& v) {
    w.begin_array();
    for (const T& element : v) JsonCodec<T>::write(w, element);
    w.end_array();
  }
  static Status read(const Json& json, std::vector<T>& out) {
    if (!json.is_array()) return fail(invalid_type_error(json, "a sequence"));
    std::vector<T> values;
    values.reserve(json.size());
    for (const Json& element : json) {
      T value{};
      if (Status status = JsonCodec<T>::read(element, value); !status) return status;
      values.push_back(std::move(value));
    }
    out = std::move(values);
    return {};
  }
};

// A fixed-size array is a JSON array of exactly N elements.
template <class T, std::size_t N>
struct JsonCodec<std::array<T, N>> {
  static void write(JsonWriter& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const T& element : v) JsonCodec<T>::write(w, element);
    w.end_array();
  }
  static Status read(const Json& json, std::array<T, N>& out) {
    const std::string expected = "an array of length " + std::to_string(N);
    if (!json.is_array()) return fail(invalid_type_error(json, expected));
    if (json.size() != N) return fail(invalid_length_error(json.size(), expected));
    std::array<T, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
      if (Status status = JsonCodec<T>::read(json[i], values[i]); !status) return status;
    }
    out = values;
    return {};
  }
};

// A pair or tuple is an array of its members in order.
template <class... T>
struct JsonCodec<std::tuple<T...>> {
  static void write(JsonWriter& w, const std::tuple<T...>& v) {
    w.begin_array();
    std::apply([&](const auto&... member) { (write_json(w, member), ...); }, v);
    w.end_array();
  }
};

template <class A, class B>
struct JsonCodec<std::pair<A, B>> {
  static void write(JsonWriter& w, const std::pair<A, B>& v) {
    w.begin_array();
    write_json(w, v.first);
    write_json(w, v.second);
    w.end_array();
  }
};

// A map with text keys is an object.
template <class V>
struct JsonCodec<std::map<std::string, V>> {
  static void write(JsonWriter& w, const std::map<std::string, V>& v) {
    w.begin_object();
    for (const auto& [key, value] : v) {
      w.key(key);
      write_json(w, value);
    }
    w.end_object();
  }
};

// Parses a worker's line and reads it as a T.
template <class T>
Result<T> read_json_line(std::string_view text) {
  Result<Json> parsed = parse_json_line(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  return read_json<T>(*parsed);
}

// ---- Records --------------------------------------------------------------------------

template <class R>
std::string record_expected_text() {
  return "struct " + std::string(JsonRecord<R>::kName);
}

template <class R>
std::string record_length_text() {
  constexpr std::size_t n = std::tuple_size_v<std::decay_t<decltype(JsonRecord<R>::kFields)>>;
  return record_expected_text<R>() + " with " + std::to_string(n) +
         (n == 1 ? " element" : " elements");
}

template <class Fields, class Visit>
constexpr void for_each_field(const Fields& fields, Visit&& visit) {
  std::apply(
      [&](const auto&... each) {
        std::size_t index = 0;
        (visit(index++, each), ...);
      },
      fields);
}

template <DescribedRecord R>
struct JsonCodec<R> {
  static void write(JsonWriter& w, const R& record) {
    w.begin_object();
    for_each_field(JsonRecord<R>::kFields, [&](std::size_t, const auto& f) {
      const auto& value = record.*(f.member);
      if constexpr (requires { value.has_value(); }) {
        if (f.omitted_when_none && !value.has_value()) return;
      }
      w.key(f.key);
      write_json(w, value);
    });
    w.end_object();
  }

  static Status read(const Json& json, R& out) {
    R record{};
    Status status;
    if (json.is_object()) {
      status = read_object(json, record);
    } else if (json.is_array()) {
      status = read_array(json, record);
    } else {
      return fail(invalid_type_error(json, record_expected_text<R>()));
    }
    if (!status) return status;
    out = std::move(record);
    return {};
  }

 private:
  static constexpr std::size_t kFieldCount =
      std::tuple_size_v<std::decay_t<decltype(JsonRecord<R>::kFields)>>;

  template <class F>
  static Status read_member(const Json& json, R& record, const F& f) {
    using Value = std::remove_reference_t<decltype(record.*(f.member))>;
    return JsonCodec<Value>::read(json, record.*(f.member));
  }

  static Status read_object(const Json& json, R& record) {
    bool given[kFieldCount] = {};
    for (const auto& [key, value] : json.items()) {
      Status status;
      for_each_field(JsonRecord<R>::kFields, [&](std::size_t index, const auto& f) {
        if (!status || given[index] || f.key != key) return;
        given[index] = true;
        status = read_member(value, record, f);
      });
      if (!status) return status;
    }
    Status missing;
    for_each_field(JsonRecord<R>::kFields, [&](std::size_t index, const auto& f) {
      if (missing && !given[index] && f.required_in_object) missing = fail(missing_field_error(f.key));
    });
    return missing;
  }

  static Status read_array(const Json& json, R& record) {
    Status status;
    for_each_field(JsonRecord<R>::kFields, [&](std::size_t index, const auto& f) {
      if (!status) return;
      if (index < json.size()) {
        status = read_member(json[index], record, f);
      } else if (f.required_in_array) {
        status = fail(invalid_length_error(index, record_length_text<R>()));
      }
    });
    if (!status) return status;
    if (json.size() > kFieldCount) {
      return fail(invalid_length_error(json.size(), "fewer elements in array"));
    }
    return {};
  }
};

}  // namespace sorvi
