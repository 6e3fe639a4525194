#pragma once
// The on-device AI as the enrichment job sees it (enrichment_ai.h), over the AI
// services of this program.

#include <memory>

#include "core/ai/ai_settings.h"
#include "core/enrich/enrichment_ai.h"

namespace sorvi::enrich {

// Safe to hand to the job's thread; `settings` say where the models and the private
// Python environment come from.
std::shared_ptr<EnrichmentAi> make_local_enrichment_ai(ai::AiSettings settings);

}  // namespace sorvi::enrich
