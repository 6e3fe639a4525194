#pragma once
// Small pieces shared by the worker drivers: what a worker's captured diagnostics
// become on our standard error, how its 64-bit numbers are narrowed, the provider
// named when a worker names none, and which embeddings are accepted. Pure or writing only to
// standard error; safe from any thread.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/system/child_process.h"
#include "core/system/exit_status.h"

namespace sorvi::ai {

// The provider of a worker whose ready line names none.
std::string default_worker_provider();

// Each value rounded to the nearest 32-bit float, in order.
std::vector<float> f64_vec_to_f32(std::span<const double> values);

// Writes the bytes to standard error line by line: decoded as UTF-8 with invalid
// sequences replaced by U+FFFD, split at line feeds (a carriage return before one goes
// too), each line followed by a line end. A final line feed adds no empty line; empty
// input writes nothing.
void echo_worker_stderr(std::string_view bytes);

// What a worker that ended on its own left us to tell why, for its failure message:
// how it ended, when known ("exit status 3", "signal 9 (SIGKILL)"), then "; its
// standard error ended with: " and the end of what it wrote there (decoded as in
// echo_worker_stderr, trimmed), or "; nothing on its standard error".
std::string worker_end_text(const std::optional<system::ExitStatus>& status,
                            std::string_view error_text);

// Why a one-shot run that exited with failure failed: its standard error, decoded and
// trimmed, as a traceback says it all; for a run that a signal ended or that said
// nothing there, worker_end_text.
std::string failed_run_text(const system::ProgramRun& run);

// Accepts an embedding of `length` numbers from `worker` ("face worker") when it is not
// empty and as long as every one before it from the same source: `dimension` holds
// that length, set by the first embedding accepted. A model gives every embedding the
// same length, and a vector of another length would never match anything stored.
// Failures: "{worker} sent an empty embedding", "{worker} sent an embedding of {length}
// numbers after ones of {dimension}".
Status accept_embedding_length(std::string_view worker, std::size_t length,
                               std::optional<std::size_t>& dimension);

}  // namespace sorvi::ai
