/*
 * Splits a byte stream into lines and settles for each whether it goes to the sink or is only
 * counted. take() gathers bytes in pending_, hands finished lines to take_line(), and calls the
 * sink at most once with all that passed; end() settles the unfinished line and reports the loss.
 * take_line() feeds the tail before it looks at the budget, so tail() still shows the latest
 * output after passing has stopped.
 */
#include "core/system/error_passthrough.h"

#include <fmt/format.h>

#include <cstdio>
#include <utility>

namespace sorvi::system {
namespace {

void write_to_our_stderr(std::string_view text) {
  // One write for all the lines at hand, so another thread's lines do not cut into them.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

ErrorPassthrough::ErrorPassthrough(std::string label, std::size_t budget, std::size_t tail_bytes,
                                   Sink sink)
    : label_(std::move(label)),
      budget_(budget),
      tail_bytes_(tail_bytes),
      sink_(sink ? std::move(sink) : Sink(&write_to_our_stderr)) {}

ErrorPassthrough::ErrorPassthrough(ErrorPassthrough&& other) noexcept
    : label_(other.label_),
      budget_(other.budget_),
      tail_bytes_(other.tail_bytes_),
      sink_(other.sink_),
      pending_(std::move(other.pending_)),
      tail_(std::move(other.tail_)),
      tail_cut_(other.tail_cut_),
      passed_(other.passed_),
      dropped_(other.dropped_),
      ended_(std::exchange(other.ended_, true)) {}

void ErrorPassthrough::take(std::string_view bytes) {
  if (ended_ || bytes.empty()) return;
  pending_.append(bytes);
  std::string out;
  std::size_t start = 0;
  // With "ab\ncd" pending, the line is "ab\n", start becomes 3 and the erase leaves "cd". The
  // views point into pending_, so it must not change before the loop ends.
  for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
    take_line(std::string_view(pending_).substr(start, end + 1 - start), out);
  }
  pending_.erase(0, start);
  // A line that never ends must not grow without bound either.
  if (pending_.size() > tail_bytes_) {
    pending_ += '\n';
    take_line(pending_, out);
    pending_.clear();
  }
  if (!out.empty()) sink_(out);
}

void ErrorPassthrough::take_line(std::string_view line, std::string& out) {
  tail_.append(line);
  // Cutting only at twice the size keeps the erase rare: with 4096 tail bytes, the text grows past
  // 8192 before it shrinks to 4096.
  if (tail_.size() > 2 * tail_bytes_) {
    tail_.erase(0, tail_.size() - tail_bytes_);
    tail_cut_ = true;
  }
  // After one dropped line nothing passes, however short, so the sink gets an unbroken beginning.
  // With a budget of 10, lines of 6, 5 and 2 bytes pass only the first.
  if (dropped_ == 0 && passed_ + line.size() <= budget_) {
    passed_ += line.size();
    out.append(line);
    return;
  }
  if (dropped_ == 0) {
    out += fmt::format("{}: standard error passed {} bytes; the rest of this run's is dropped\n",
                       label_, budget_);
  }
  dropped_ += line.size();
}

void ErrorPassthrough::end() {
  if (ended_) return;
  std::string out;
  if (!pending_.empty()) {
    pending_ += '\n';
    take_line(pending_, out);
    pending_.clear();
  }
  if (dropped_ > 0) {
    out += fmt::format("{}: dropped {} bytes of standard error\n", label_, dropped_);
  }
  ended_ = true;
  if (!out.empty()) sink_(out);
}

std::string ErrorPassthrough::tail() const {
  std::string_view kept = tail_;
  bool cut = tail_cut_;
  if (kept.size() > tail_bytes_) {
    kept.remove_prefix(kept.size() - tail_bytes_);
    cut = true;
  }
  // A front that was cut off starts at the next line, unless that would leave nothing.
  if (const std::size_t line_end = kept.find('\n');
      cut && line_end != std::string_view::npos && line_end + 1 < kept.size()) {
    kept.remove_prefix(line_end + 1);
  }
  return std::string(kept) + pending_;
}

}  // namespace sorvi::system
