#pragma once
// CommandAnswer: what a finished command hands back to its door: the JSON text of its
// result, or the refusal that rejects the call.

#include <expected>
#include <memory>
#include <string>
#include <type_traits>

#include "base/app_error.h"
#include "base/json_codec.h"
#include "base/json_shape.h"

namespace sorvi::commands {

// A rejected call: the error's outermost message, and its code when it has one.
struct Refusal {
  std::string text;
  std::string code;  // empty when the failure has none
};

using CommandAnswer = std::expected<std::string, Refusal>;

// The answer to a handler's outcome: its value written as compact JSON (no value is
// null), or the outermost message of its error alone, with the error's code.
template <class T>
CommandAnswer encode_answer(const Result<T>& outcome) {
  if (!outcome) return std::unexpected(Refusal{outcome.error().plain_text(), outcome.error().code()});
  if constexpr (std::is_void_v<T>) {
    return std::string("null");
  } else {
    return to_json_text(*outcome);
  }
}

// A value of T already written as its JSON text: a large answer kept per state of the
// catalogue is written once, not again on every call that finds it kept. The text is
// shared, so handing it out copies none of it; it never changes once written.
template <class T>
struct WrittenAnswer {
  std::shared_ptr<const std::string> text;
};

template <class T>
WrittenAnswer<T> written_answer(const T& value) {
  return {std::make_shared<const std::string>(to_json_text(value))};
}

template <class T>
CommandAnswer encode_answer(const Result<WrittenAnswer<T>>& outcome) {
  if (!outcome) return std::unexpected(Refusal{outcome.error().plain_text(), outcome.error().code()});
  return *outcome->text;
}

}  // namespace sorvi::commands

namespace sorvi {

// On the wire a written answer is the value it was written from.
template <class T>
struct JsonShape<commands::WrittenAnswer<T>> {
  static std::string kind(WireRecordCatalog& c) { return json_kind<T>(c); }
};

}  // namespace sorvi
