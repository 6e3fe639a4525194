#pragma once
// The places of the memories' counter and the map: a range of capture days is answered
// from the library's places summary (analysis::PlacesSummary), read once per state of
// the catalogue, and every answer is remembered under the same state.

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

// Works out the map's places of every year for the catalogue's present state, so that
// the map's first visit finds them, and then the places summary, so that the year
// slider's first move finds it: at launch, beside the first commands, on a read-only
// connection. A call asking for either while it is read waits for that read. A failure
// is passed over; the map's first visit or the slider's first move asks again.
void read_map_places_ahead(const AppState& state);

}  // namespace sorvi::commands
