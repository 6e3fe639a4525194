#pragma once
// CommandAnswer: what a finished command hands back to its door: the JSON text of its
// result, or the plain text that rejects the call.

#include <expected>
#include <string>
#include <type_traits>

#include "base/app_error.h"
#include "base/json_codec.h"

namespace sorvi::commands {

using CommandAnswer = std::expected<std::string, std::string>;

// The answer to a handler's outcome: its value written as compact JSON (no value is
// null), or the outermost message of its error alone.
template <class T>
CommandAnswer encode_answer(const Result<T>& outcome) {
  if (!outcome) return std::unexpected(outcome.error().plain_text());
  if constexpr (std::is_void_v<T>) {
    return std::string("null");
  } else {
    return to_json_text(*outcome);
  }
}

}  // namespace sorvi::commands
