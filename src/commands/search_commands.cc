#include "commands/search_commands.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "base/call_stop.h"
#include "base/text.h"
#include "commands/catalog_access.h"
#include "core/ai/clip_models.h"
#include "core/ai/clip_search.h"
#include "core/analysis/duplicate_analysis.h"
#include "core/analysis/duplicate_outline.h"
#include "core/db/media_queries.h"
#include "core/db/media_store.h"
#include "core/db_engine/catalog_readers.h"

namespace sorvi::commands {
namespace {

constexpr std::int64_t kDefaultVectorLimit = 24;
constexpr std::int64_t kMaxVectorLimit = 500;

ai::ClipSearchContext search_context(const AppState& state) {
  return {.readers = state.readers,
          .vectors = state.clip_vectors,
          .data_dir = state.data_dir,
          .settings = state.ai_settings};
}

// The semantic hits first, in rank order, then the text hits in theirs; each item once.
// A semantic hit that is gone (or cannot be read) is skipped.
Result<std::vector<MediaItem>> merge_hits(db::CatalogDb& catalog,
                                          const std::vector<std::int64_t>& semantic_ids,
                                          std::vector<MediaItem> text_hits) {
  std::vector<MediaItem> merged;
  merged.reserve(semantic_ids.size() + text_hits.size());
  std::unordered_set<std::int64_t> seen;
  for (const std::int64_t id : semantic_ids) {
    if (!seen.insert(id).second) continue;
    Result<std::optional<MediaItem>> item = db::get_media_item_by_id(catalog, id);
    if (item && *item) merged.push_back(std::move(**item));
  }
  for (MediaItem& item : text_hits) {
    if (seen.insert(item.id).second) merged.push_back(std::move(item));
  }
  return merged;
}

// Whether the caller of the current call stopped waiting (base/call_stop.h): a search
// then stops where it stands, its reads at their next step.
bool caller_left() { return current_call_stop().stop_requested(); }

AppError stopped_search() { return AppError(std::string(db::kStoppedLeaseText)); }

// What a search answers: `found`, unless its caller left meanwhile. Then a read the stop
// cut short failed with the database's "interrupted", or a part that failed was passed
// over; either way the search ends as a stopped read does.
template <class T>
Result<T> unless_caller_left(Result<T> found) {
  if (caller_left()) return fail(stopped_search());
  return found;
}

Result<std::vector<MediaItem>> search_media(TaskContext& task, const AppState& state,
                                            const std::string& text) {
  // On a read-only connection: a search for a rare word reads most of the library, and
  // holds up no other command meanwhile.
  Result<std::vector<MediaItem>> text_hits = with_catalog_reading(
      state, [&](db::CatalogDb& catalog) { return db::search_media_text(catalog, text); });
  if (!text_hits) return fail(std::move(text_hits.error()));

  // Nobody waits for the image model's run.
  if (caller_left()) return fail(stopped_search());
  std::vector<std::int64_t> semantic_ids;
  if (ai::clip_models_ready(state.data_dir)) {
    auto ranked = task.run_blocking(
        [search = search_context(state), text] { return ai::semantic_search_top80(search, text); });
    if (!ranked) return fail(std::move(ranked.error()));
    // A semantic search that fails leaves the text hits to answer alone.
    if (*ranked) semantic_ids = std::move(**ranked);
  }

  // The merge passes over an item it cannot read: stopped, it would answer a part.
  if (caller_left()) return fail(stopped_search());
  return with_catalog_reading(state, [&](db::CatalogDb& catalog) {
    return merge_hits(catalog, semantic_ids, std::move(*text_hits));
  });
}

}  // namespace

Result<std::vector<MediaItem>> search_media_cmd(TaskContext& task, const AppState& state,
                                                std::string query) {
  const std::string text(trim(query));
  if (text.empty()) return std::vector<MediaItem>();
  return unless_caller_left(search_media(task, state, text));
}

Result<std::vector<std::int64_t>> vector_search_cmd(TaskContext& task, const AppState& state,
                                                    std::string query,
                                                    std::optional<std::int64_t> limit) {
  const std::string text(trim(query));
  if (text.empty()) return std::vector<std::int64_t>();
  if (!ai::clip_models_ready(state.data_dir)) {
    return fail(
        "Semantic search is not ready yet \u2014 AI models are still downloading in the "
        "background.");
  }
  const auto count =
      static_cast<std::size_t>(std::clamp<std::int64_t>(limit.value_or(kDefaultVectorLimit), 1,
                                                        kMaxVectorLimit));
  auto ranked = task.run_blocking([search = search_context(state), text, count] {
    return ai::vector_search_cmd_blocking(search, text, count);
  });
  if (!ranked) return fail(std::move(ranked.error()));
  return unless_caller_left(std::move(*ranked));
}

Result<std::vector<DuplicateGroup>> get_duplicate_groups(TaskContext& task, AppHandle app,
                                                         const AppState& state,
                                                         std::uint32_t near_threshold) {
  const auto analyse = [&]() -> Result<std::vector<DuplicateGroup>> {
    auto groups = task.run_blocking([events = app.events, db = state.db,
                                     kept = state.duplicate_groups, near_threshold]() mutable {
      return kept->groups(*events, db, near_threshold);
    });
    if (!groups) return fail(std::move(groups.error()));
    return std::move(*groups);
  };
  // The groups of a library that has not changed since are the same: the home screen,
  // the clean-up screen and the library's stacks each ask for them. A change that leaves
  // the groups as they were (faces, labels or places found meanwhile) costs a look at
  // the rows they were made of, and any other change regroups only the components it
  // touched (analysis/kept_duplicate_groups.h), not a whole run.
  return remembered_value<std::vector<DuplicateGroup>>(
      state, fmt::format("duplicate_groups {}", near_threshold), analyse);
}

Result<WrittenAnswer<std::vector<DuplicateOutline>>> get_duplicate_outline(
    TaskContext& task, AppHandle app, const AppState& state, std::uint32_t near_threshold) {
  // Kept apart from the whole groups, and kept written, so that asking again copies the
  // outline's text alone; made from the groups the command above keeps, so that both
  // answers of one state of the library name the same groups by the same ids.
  return remembered_value<WrittenAnswer<std::vector<DuplicateOutline>>>(
      state, fmt::format("duplicate_outline {}", near_threshold),
      [&]() -> Result<WrittenAnswer<std::vector<DuplicateOutline>>> {
        Result<std::vector<DuplicateGroup>> groups =
            get_duplicate_groups(task, app, state, near_threshold);
        if (!groups) return fail(std::move(groups.error()));
        return written_answer(analysis::outline_of(*groups));
      });
}

}  // namespace sorvi::commands
