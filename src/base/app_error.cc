/*
 * Builds error values as a chain of messages, outermost first, and joins or extends that chain.
 */
#include "base/app_error.h"

#include <cstring>

namespace sorvi {

AppError::AppError(std::string message) { chain_.push_back(std::move(message)); }

AppError AppError::from_chain(std::vector<std::string> chain) {
  AppError error;
  error.chain_ = std::move(chain);
  // An empty chain gets one empty message, because plain_text() and full_text() read front()
  // unchecked.
  if (error.chain_.empty()) error.chain_.emplace_back();
  return error;
}

AppError AppError::from_errno(int code) {
  char buffer[256];
  // GNU strerror_r returns the message, which may or may not live in `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return AppError(fmt::format("{} (os error {})", text, code));
}

AppError AppError::from_error_code(const std::error_code& code) {
  // Values in these two categories are errno numbers here; other categories number their errors
  // their own way, so only their message is used.
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return from_errno(code.value());
  }
  return AppError(code.message());
}

std::string AppError::full_text() const {
  std::string text = chain_.front();
  // The chain {"open a", "denied"} gives "open a: denied"; a single message gets no separator.
  for (std::size_t i = 1; i < chain_.size(); ++i) {
    text += ": ";
    text += chain_[i];
  }
  return text;
}

AppError AppError::with_context(std::string message) && {
  chain_.insert(chain_.begin(), std::move(message));
  return std::move(*this);
}

AppError AppError::with_code(std::string_view code) && {
  code_ = std::string(code);
  return std::move(*this);
}

}  // namespace sorvi
