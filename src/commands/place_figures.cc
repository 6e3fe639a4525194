#include "commands/place_figures.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "commands/catalog_access.h"
#include "core/analysis/memory_places.h"
#include "core/analysis/places_summary.h"

namespace sorvi::commands {

namespace {

using SummaryPointer = std::shared_ptr<const analysis::PlacesSummary>;

Result<SummaryPointer> places_summary_at(const AppState& state,
                                         std::optional<std::uint64_t> generation) {
  return remembered_value_at<SummaryPointer>(state, generation, "places_summary", [&] {
    return with_catalog_reading(state, [](db::CatalogDb& db) -> Result<SummaryPointer> {
      Result<analysis::PlacesSummary> summary = analysis::PlacesSummary::read(db);
      if (!summary) return std::unexpected(std::move(summary.error()));
      return std::make_shared<const analysis::PlacesSummary>(std::move(*summary));
    });
  });
}

// Whether the filter keeps a range of capture days: the places of every day are read
// as they are, which costs less than reading the summary, so that the first visit of
// the map after a change (a scan's, the watcher's) is no slower for it; the summary is
// read when the year slider first moves.
bool asks_for_days(const MediaFilter& filter) {
  return filter.captured_after.has_value() || filter.captured_before.has_value();
}

// Calls `answer(generation, summary)` with the generation the answer is remembered
// under and the summary of that state when it answers `filter` (else none): an answer
// is never worked out from a summary older than the state it is kept for.
template <class Answer>
auto with_places_summary(const AppState& state, const MediaFilter& filter, Answer&& answer)
    -> std::invoke_result_t<Answer, std::optional<std::uint64_t>,
                            const analysis::PlacesSummary*> {
  Result<std::optional<std::uint64_t>> generation = remembering_generation(state);
  if (!generation) return std::unexpected(std::move(generation.error()));
  SummaryPointer summary;
  if (*generation && asks_for_days(filter) && analysis::PlacesSummary::answers(filter)) {
    Result<SummaryPointer> read = places_summary_at(state, *generation);
    if (!read) return std::unexpected(std::move(read.error()));
    summary = std::move(*read);
  }
  return std::forward<Answer>(answer)(*generation, summary.get());
}

}  // namespace

Result<MemoryPlaces> remembered_memory_places(const AppState& state, const MediaFilter& filter) {
  return with_places_summary(
      state, filter,
      [&](std::optional<std::uint64_t> generation, const analysis::PlacesSummary* summary) {
        return remembered_value_at<MemoryPlaces>(
            state, generation, "memory_places " + to_json_text(filter), [&] {
              return with_catalog_reading(state, [&](db::CatalogDb& db) {
                return analysis::memory_places(db, filter, summary);
              });
            });
      });
}

Result<WrittenAnswer<MapPlaces>> remembered_map_places(const AppState& state,
                                                       const MediaFilter& filter) {
  return with_places_summary(
      state, filter,
      [&](std::optional<std::uint64_t> generation, const analysis::PlacesSummary* summary) {
        return remembered_answer_at(state, generation, "map_places " + to_json_text(filter),
                                    [&](db::CatalogDb& db) {
                                      return analysis::map_places(db, filter, summary);
                                    });
      });
}

void read_map_places_ahead(const AppState& state) {
  // Failures are passed over: whoever asks next reads afresh and meets them.
  (void)remembered_map_places(state, {});
  // Then the summary the year slider's first move asks for, for the state the catalogue
  // is in now; a move made meanwhile waits for this read rather than making its own.
  Result<std::optional<std::uint64_t>> generation = remembering_generation(state);
  if (generation && *generation) (void)places_summary_at(state, **generation);
}

}  // namespace sorvi::commands
