/*
 * Turns what workers send into what the drivers use: standard error bytes into log lines or
 * failure messages, doubles into floats, embedding lengths into accepted or refused. Text passes
 * through lossy_utf8 before it is split, trimmed or quoted.
 */
#include "core/ai/worker_output.h"

#include <cstdio>

#include "base/text.h"

namespace sorvi::ai {

std::string default_worker_provider() { return "unknown"; }

std::vector<float> f64_vec_to_f32(std::span<const double> values) {
  return std::vector<float>(values.begin(), values.end());
}

void echo_worker_stderr(std::string_view bytes) {
  const std::string text = lossy_utf8(bytes);
  std::string_view rest = text;
  std::string out;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Only a carriage return before a line feed goes: in "a\r\nb\r" the one after "a" is dropped
    // and the one after "b" is kept.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    out.append(line);
    out += '\n';
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  // One write, so the lines of one worker are not torn apart by another thread's.
  std::fwrite(out.data(), 1, out.size(), stderr);
}

std::string worker_end_text(const std::optional<system::ExitStatus>& status,
                            std::string_view error_text) {
  std::string text = status ? system::describe(*status) + "; " : std::string();
  const std::string decoded = lossy_utf8(error_text);
  const std::string_view said = trim(decoded);
  if (said.empty()) return text + "nothing on its standard error";
  text += "its standard error ended with: ";
  text += said;
  return text;
}

std::string failed_run_text(const system::ProgramRun& run) {
  const std::string log = lossy_utf8(run.err);
  // After a signal the log alone would hide how the run ended, so even a full log then goes
  // through worker_end_text, which puts the exit status first.
  if (run.signal == 0 && !is_blank(log)) return std::string(trim(log));
  return worker_end_text(system::ExitStatus{run.exit_code, run.signal}, run.err);
}

Status accept_embedding_length(std::string_view worker, std::size_t length,
                               std::optional<std::size_t>& dimension) {
  // A refused length, zero or different, leaves `dimension` as it was, so one bad embedding cannot
  // change what later ones are measured against.
  if (length == 0) return fail("{} sent an empty embedding", worker);
  if (dimension && *dimension != length) {
    return fail("{} sent an embedding of {} numbers after ones of {}", worker, length, *dimension);
  }
  dimension = length;
  return {};
}

}  // namespace sorvi::ai
