#pragma once
// The places of the memories' counter and the map: answered from the library's places
// summary (analysis::PlacesSummary) whenever it answers the filter, the summary read
// once per state of the catalogue and the answers remembered under the same state.

#include <memory>
#include <string>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "commands/command_answer.h"
#include "records/media_filter.h"
#include "records/memory_records.h"

namespace sorvi::commands {

Result<MemoryPlaces> remembered_memory_places(const AppState& state, const MediaFilter& filter);
Result<WrittenAnswer<MapPlaces>> remembered_map_places(const AppState& state,
                                                       const MediaFilter& filter);

// Reads the summary for the catalogue's present state, so that the map's first visit
// finds it read: at launch, beside the first commands. A failure is passed over; the
// first answer that needs the summary reads it again.
void read_places_summary_ahead(const AppState& state);

}  // namespace sorvi::commands
