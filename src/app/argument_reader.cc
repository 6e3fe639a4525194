/*
 * Words the errors that reject a call before its handler runs, and looks up one argument in the
 * call's JSON for read_argument to convert.
 */
#include "app/argument_reader.h"

namespace sorvi::app {

AppError invalid_args_error(std::string_view command, std::string_view key,
                            std::string_view inner) {
  return AppError::format("invalid args `{}` for command `{}`: {}", key, command, inner);
}

AppError state_not_managed_error(std::string_view command) {
  return AppError::format(
      "state not managed for field `state` on command `{}`. The application state must be "
      "registered before this command is used.",
      command);
}

Result<const Json*> find_argument(std::string_view command, std::string_view key,
                                  const std::optional<Json>& arguments) {
  if (!arguments) {
    return fail(invalid_args_error(
        command, key,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    command, key)));
  }
  if (!arguments->is_object()) return nullptr;
  const auto member = arguments->find(key);
  if (member == arguments->end()) return nullptr;
  // A member that holds JSON null still gives a pointer, so null and absent stay distinct here.
  // The pointer aims into `arguments`, which must outlive it.
  return &*member;
}

}  // namespace sorvi::app
