#pragma once
// Reading a command's inputs from a call, with the texts that reject a call before its
// handler runs:
//   invalid args `KEY` for command `COMMAND`: INNER
// where INNER is "command COMMAND missing required key KEY", the bytes-payload text, or
// the JSON reader's message for a value of the wrong type or range (base/json_codec.h).

#include <optional>
#include <string_view>
#include <type_traits>

#include "base/app_error.h"
#include "base/json_codec.h"

namespace sorvi::app {

AppError invalid_args_error(std::string_view command, std::string_view key, std::string_view inner);

// "state not managed for field `state` on command `COMMAND`", then a sentence on what is
// missing.
AppError state_not_managed_error(std::string_view command);

// The member `key` of the argument object: null when the key is absent (an argument
// value that is not an object has no members). `arguments` is none for a call that
// carried a raw byte payload, which fails for every key.
Result<const Json*> find_argument(std::string_view command, std::string_view key,
                                  const std::optional<Json>& arguments);

template <class T>
inline constexpr bool kIsOptionalArgument = false;
template <class T>
inline constexpr bool kIsOptionalArgument<std::optional<T>> = true;

// One argument in the type T that the handler takes. A std::optional argument may be
// absent or null, both meaning none; any other argument must be present, and null is a
// value of the wrong type for it. Members the command does not read are ignored.
template <class T>
Result<T> read_argument(std::string_view command, std::string_view key,
                        const std::optional<Json>& arguments) {
  Result<const Json*> found = find_argument(command, key, arguments);
  if (!found) return std::unexpected(std::move(found.error()));
  if (*found == nullptr) {
    if constexpr (kIsOptionalArgument<T>) {
      return T{};
    } else {
      return fail(invalid_args_error(
          command, key, fmt::format("command {} missing required key {}", command, key)));
    }
  }
  Result<T> value = read_json<T>(**found);
  if (!value) return fail(invalid_args_error(command, key, value.error().plain_text()));
  return value;
}

}  // namespace sorvi::app
