#pragma once
// Small pieces shared by the worker drivers: what a worker's captured diagnostics
// become on our standard error, how its 64-bit numbers are narrowed, and the provider
// named when a worker names none. Pure or writing only to standard error; safe from any
// thread.

#include <span>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace sorvi::ai
