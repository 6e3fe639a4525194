/*
 * Builds the configuration line for the image-text worker: the model folder and the built-in
 * labels, prompts and thresholds are gathered into one record, which is then written as JSON.
 */
#include "core/ai/clip_taxonomy.h"

#include "base/text.h"
#include "records/worker_records.h"

namespace sorvi::ai {

std::string clip_worker_config_line(const std::filesystem::path& model_dir) {
  ClipWorkerConfig config{.model_dir = display_path(model_dir),
                          .stream = true,
                          .images = {},
                          .taxonomy = {},
                          .io_prompts = {},
                          .min_score = kMinLabelScore,
                          .min_relative_to_peak = kMinRelativeToPeak,
                          .top_k = kTopLabels};
  // Entries are appended in table order, each string view copied into a string.
  for (const SceneLabelPrompt& entry : kSmartLabelTaxonomy) {
    config.taxonomy.push_back({std::string(entry.slug), std::string(entry.prompt)});
  }
  for (std::string_view prompt : kIndoorOutdoorPrompts) config.io_prompts.emplace_back(prompt);
  return to_json_text(config) + "\n";
}

}  // namespace sorvi::ai
