/*
 * Starts from the default settings and replaces only what a usable environment variable names; an
 * empty or malformed value counts as unset.
 */
#include "core/ai/ai_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sorvi::ai {

AiSettings ai_settings_from_environment(const GetEnvironment& env) {
  AiSettings settings;
  if (std::optional<std::string> python = env("SORVI_PYTHON"); python && !python->empty())
    settings.runtime.host_interpreters = {{*python, {}}};
  if (std::optional<std::string> store = env("SORVI_MODEL_STORE"); store && !store->empty())
    settings.models = model_sources_at(*store, std::move(settings.models));
  if (std::optional<std::string> limit = env("SORVI_WORKER_TIME_LIMIT"); limit) {
    double seconds = 0;
    const char* end = limit->data() + limit->size();
    // The whole text must be a number: "2.5" gives 2500 ms, "5s" changes nothing.
    const auto [stop, error] = std::from_chars(limit->data(), end, seconds);
    // from_chars also reads "inf" and "nan", hence the finiteness check; the upper bound keeps the
    // milliseconds within range.
    if (error == std::errc() && stop == end && std::isfinite(seconds) && seconds > 0 &&
        seconds < 1e9) {
      const auto time = std::chrono::milliseconds(std::llround(seconds * 1000));
      // A tiny limit such as 0.0001 would round to zero.
      settings.workers.ready_time = std::max(time, std::chrono::milliseconds(1));
      settings.workers.answer_time = settings.workers.ready_time;
    }
  }
  return settings;
}

}  // namespace sorvi::ai
