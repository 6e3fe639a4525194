#pragma once
// CommandAnswer: what a finished command hands back to its door: the JSON text of its
// result, or the refusal that rejects the call.

#include <expected>
#include <string>
#include <type_traits>

#include "base/app_error.h"
#include "base/json_codec.h"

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

}  // namespace sorvi::commands
