/*
 * Puts an ExitStatus into words: a nonzero signal wins over the exit code, and one without a known
 * abbreviation is shown by number alone.
 */
#include "core/system/exit_status.h"

#include <fmt/format.h>

#include <cstring>

namespace sorvi::system {

std::string describe(const ExitStatus& status) {
  if (status.signal == 0) return fmt::format("exit status {}", status.exit_code);
  const char* name = ::sigabbrev_np(status.signal);
  if (name == nullptr) return fmt::format("signal {}", status.signal);
  return fmt::format("signal {} (SIG{})", status.signal, name);
}

}  // namespace sorvi::system
