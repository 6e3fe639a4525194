#pragma once
// The wire shape of a type: the JSON kind its codec writes and reads, in words, taken
// from the same JsonRecord field lists the codec walks, so it cannot say other than
// what goes over the wire.
//
// Kinds read: "string", "number", "boolean", "null" (a command without a value),
// "optional K" (K or null), "array of K", "tuple of (K, K)", "map of K" (an object with
// text keys), "record NAME". Every type with a JsonCodec has a JsonShape; a codec
// without one fails to compile where its shape is asked for.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json_codec.h"

namespace sorvi {

// One field of a record as it goes over the wire.
struct WireField {
  std::string key;
  std::string kind;
  bool may_be_left_out = false;       // reading: an absent key takes the default
  bool left_out_when_absent = false;  // writing: an absent optional leaves its key out
};

struct WireRecord {
  std::string name;
  std::vector<WireField> fields;  // in declared order
};

// The records a set of shapes reaches, by name. One thread at a time.
class WireRecordCatalog {
 public:
  // Adds the record of that name unless it is there; `type` tells one C++ type from
  // another. Two types under one name would make the name ambiguous on the wire: that
  // is a bug and panics. Returns whether it was new, so its fields are described once.
  bool reserve(std::string_view name, const void* type);
  void set_fields(std::string_view name, std::vector<WireField> fields);

  const std::map<std::string, WireRecord, std::less<>>& records() const { return records_; }

 private:
  std::map<std::string, WireRecord, std::less<>> records_;
  std::map<std::string, const void*, std::less<>> types_;
};

// One address per record type, naming it to the catalogue.
template <class R>
inline constexpr char kWireRecordTag = 0;

template <class T, class Enable = void>
struct JsonShape;

// The kind of T in words; records T reaches are added to the catalogue.
template <class T>
std::string json_kind(WireRecordCatalog& catalog) {
  return JsonShape<T>::kind(catalog);
}

template <>
struct JsonShape<bool> {
  static std::string kind(WireRecordCatalog&) { return "boolean"; }
};

template <>
struct JsonShape<std::string> {
  static std::string kind(WireRecordCatalog&) { return "string"; }
};

template <class Number>
struct JsonShape<Number,
                 std::enable_if_t<std::is_arithmetic_v<Number> && !std::is_same_v<Number, bool>>> {
  static std::string kind(WireRecordCatalog&) { return "number"; }
};

template <class T>
struct JsonShape<std::optional<T>> {
  static std::string kind(WireRecordCatalog& c) { return "optional " + json_kind<T>(c); }
};

template <class T>
struct JsonShape<std::vector<T>> {
  static std::string kind(WireRecordCatalog& c) { return "array of " + json_kind<T>(c); }
};

template <class T, std::size_t N>
struct JsonShape<std::array<T, N>> {
  static std::string kind(WireRecordCatalog& c) { return "array of " + json_kind<T>(c); }
};

template <class... T>
std::string tuple_kind(WireRecordCatalog& c) {
  std::string out = "tuple of (";
  bool first = true;
  ((out += (std::exchange(first, false) ? "" : ", ") + json_kind<T>(c)), ...);
  return out + ")";
}

template <class... T>
struct JsonShape<std::tuple<T...>> {
  static std::string kind(WireRecordCatalog& c) { return tuple_kind<T...>(c); }
};

template <class A, class B>
struct JsonShape<std::pair<A, B>> {
  static std::string kind(WireRecordCatalog& c) { return tuple_kind<A, B>(c); }
};

template <class V>
struct JsonShape<std::map<std::string, V>> {
  static std::string kind(WireRecordCatalog& c) { return "map of " + json_kind<V>(c); }
};

template <DescribedRecord R>
struct JsonShape<R> {
  static std::string kind(WireRecordCatalog& c) {
    const std::string_view name = JsonRecord<R>::kName;
    // Reserved before its fields are described, so a record that reaches itself ends.
    if (c.reserve(name, &kWireRecordTag<R>)) {
      std::vector<WireField> fields;
      for_each_field(JsonRecord<R>::kFields, [&](std::size_t, const auto& f) {
        using Value = std::remove_cvref_t<decltype(std::declval<R&>().*(f.member))>;
        fields.push_back(
            {std::string(f.key), json_kind<Value>(c), !f.required_in_object, f.omitted_when_none});
      });
      c.set_fields(name, std::move(fields));
    }
    return "record " + std::string(name);
  }
};

}  // namespace sorvi
