#pragma once
// AppError: the one error value of the core. It keeps the whole story of a failure as
// a chain of messages, outermost first. Commands show the outermost message alone
// (plain text); start-up logs and dialogs show the whole chain (full text). A failure
// the interface knows, such as a refused job, also carries a code: a stable name that
// commands send beside the text, so that the interface can word it in its own
// language.
//
// Result<T> is std::expected<T, AppError>; Status is Result<void>.
//
// AppError is a plain movable value; it may be moved between threads freely.

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace sorvi {

class AppError {
 public:
  // An error made from a message; no causes.
  explicit AppError(std::string message);

  template <class... Args>
  static AppError format(fmt::format_string<Args...> pattern, Args&&... args) {
    return AppError(fmt::format(pattern, std::forward<Args>(args)...));
  }

  // An error from a foreign failure that reports a chain of its own (outermost first).
  static AppError from_chain(std::vector<std::string> chain);

  // An operating-system error: the system's message for the code, then " (os error N)".
  static AppError from_errno(int code);
  static AppError from_error_code(const std::error_code& code);

  // The outermost message alone: what commands hand to the front end.
  const std::string& plain_text() const { return chain_.front(); }

  // The outermost message followed by every cause, joined by ": ".
  std::string full_text() const;

  // The messages below the outermost one, nearest first.
  std::vector<std::string> causes() const { return {chain_.begin() + 1, chain_.end()}; }

  // This error wrapped in a context message: the message becomes the outermost one
  // and this error's whole chain follows it. The code stays: it names the failure,
  // whatever the words around it.
  AppError with_context(std::string message) &&;

  // The same error with a code (snake_case, such as "scan_running").
  AppError with_code(std::string_view code) &&;

  // The failure's code; empty for a failure the interface words with the text alone.
  const std::string& code() const { return code_; }

  friend bool operator==(const AppError&, const AppError&) = default;

 private:
  AppError() = default;
  std::vector<std::string> chain_;  // never empty
  std::string code_;
};

template <class T>
using Result = std::expected<T, AppError>;
using Status = Result<void>;

// Shorthand for returning a failure from a function that returns Result<T>.
inline std::unexpected<AppError> fail(AppError error) {
  return std::unexpected<AppError>(std::move(error));
}
template <class... Args>
std::unexpected<AppError> fail(fmt::format_string<Args...> pattern, Args&&... args) {
  return fail(AppError::format(pattern, std::forward<Args>(args)...));
}
inline std::unexpected<AppError> fail_errno(int code) { return fail(AppError::from_errno(code)); }

// error_with_context: the context message over the cause.
inline AppError error_with_context(std::string message, AppError cause) {
  return std::move(cause).with_context(std::move(message));
}

// The generic context step. A success passes through untouched and the message is
// never formed; a failure is wrapped in the message that `make_message()` returns.
// `make_message` is any callable returning std::string (see context_messages.h).
template <class T, class MakeMessage>
Result<T> add_context(Result<T> outcome, MakeMessage&& make_message) {
  if (outcome) return outcome;
  return std::unexpected<AppError>(std::move(outcome.error()).with_context(make_message()));
}

}  // namespace sorvi
