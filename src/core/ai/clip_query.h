#pragma once
// The embedding of a search text: one run of the image-text worker in its query mode,
// started, given the text, and waited for; nothing is kept between runs.

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/ai/ai_settings.h"

namespace sorvi::ai {

// The text's embedding (unit length, the model's dimension), trimmed first. Prepares
// the model files (downloading what is missing) and the script, then runs the worker
// within the settings' limits (worker_limits.h); its standard error is echoed to ours
// when the run ends by itself.
// Failures: "empty query" for a blank text; those of ensure_clip_models and
// ensure_clip_worker_script unchanged; "spawn clip embed_query {interpreter}", "write
// embed_query stdin", "run clip embed_query {interpreter}" over the cause; "clip
// embed_query failed: {its standard error, trimmed}" for a non-zero exit (for a run a
// signal ended or that said nothing there, "clip embed_query failed: {how}",
// worker_end_text); "parse
// embed_query JSON" over the parser's error; "clip embed_query returned empty vector";
// "CLIP worker did not finish within {t}; it was stopped", "... wrote a line longer
// than {n} ...", "... wrote more than {n} to standard error ...".
Result<std::vector<float>> clip_embed_query(const std::filesystem::path& data_dir,
                                            const AiSettings& settings, std::string_view text);

}  // namespace sorvi::ai
