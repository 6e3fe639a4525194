#pragma once
// The answer of a command whose handler is not built yet: "not implemented: NAME".
// Each handler issue replaces its stubs; the last one removes this file.

#include <string_view>

#include "base/app_error.h"
#include "commands/app_state.h"

namespace sorvi::commands {

inline std::unexpected<AppError> not_implemented(std::string_view name) {
  return fail("not implemented: {}", name);
}

// The same for a handler that will work on the catalogue: it takes the outer lock first,
// so that it already answers a poisoned lock as the finished handler will.
inline std::unexpected<AppError> not_implemented_on_catalog(const AppState& state,
                                                            std::string_view name) {
  if (auto guard = state.db->lock(); !guard) return std::unexpected(std::move(guard.error()));
  return not_implemented(name);
}

}  // namespace sorvi::commands
