#include "core/ai/ai_settings.h"

namespace sorvi::ai {

AiSettings ai_settings_from_environment(const GetEnvironment& env) {
  AiSettings settings;
  if (std::optional<std::string> python = env("SORVI_PYTHON"); python && !python->empty())
    settings.runtime.host_interpreters = {{*python, {}}};
  if (std::optional<std::string> store = env("SORVI_MODEL_STORE"); store && !store->empty())
    settings.models = model_sources_at(*store, std::move(settings.models));
  return settings;
}

}  // namespace sorvi::ai
