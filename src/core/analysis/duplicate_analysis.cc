#include "core/analysis/duplicate_analysis.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/call_stop.h"
#include "base/encoding.h"
#include "core/analysis/catalog_looks.h"
#include "core/analysis/grouping.h"
#include "core/analysis/joined_groups.h"
#include "core/analysis/look_batches.h"
#include "core/analysis/media_row.h"
#include "core/analysis/row_sets.h"
#include "core/db/calendar_queries.h"
#include "core/db/grouping_inputs.h"
#include "core/system/free_memory.h"

namespace sorvi::analysis {

namespace {

constexpr std::int64_t kBurstGapSeconds = 2;
constexpr std::uint32_t kBurstHashSlack = 4;

// A second look that only notes which rows the groupings ask about and links nothing:
// a grouping run with it costs no picture, and tells which looks the real run needs
// (the rows a grouping asks about follow from hashes and times alone).
class LookNeeds final : public SecondLook {
 public:
  Status prepare(std::span<const std::size_t> rows) override {
    asked_.insert(asked_.end(), rows.begin(), rows.end());
    return {};
  }
  bool alike(std::size_t, std::size_t, Scrutiny) const override { return false; }
  bool colourless(std::size_t) const override { return false; }

  const std::vector<std::size_t>& asked() const { return asked_; }

 private:
  std::vector<std::size_t> asked_;
};

// The components of the rows some grouping may put together (RunComponent), each by
// ascending row position, in the order of their first rows; and of each row, its
// component or kNone.
struct Linked {
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::vector<std::size_t>> components;
  std::vector<std::uint32_t> component_of;
};

Linked linked_rows(std::size_t row_count, const std::vector<RowGroup>& exact,
                   const std::vector<std::vector<std::size_t>>& near_components,
                   const std::vector<std::vector<std::size_t>>& stretches) {
  RowSets sets(row_count);
  std::vector<bool> linked(row_count, false);
  const auto link = [&](std::span<const std::size_t> members) {
    sets.join(members);
    for (std::size_t at : members) linked[at] = true;
  };
  for (const RowGroup& group : exact) link(group.members);
  for (const std::vector<std::size_t>& component : near_components) link(component);
  for (const std::vector<std::size_t>& stretch : stretches) link(stretch);
  Linked out;
  out.component_of.assign(row_count, Linked::kNone);
  std::vector<std::uint32_t> of_set(row_count, Linked::kNone);
  for (std::size_t at = 0; at < row_count; ++at) {
    if (!linked[at]) continue;
    std::uint32_t& component = of_set[sets.find(at)];
    if (component == Linked::kNone) {
      component = static_cast<std::uint32_t>(out.components.size());
      out.components.emplace_back();
    }
    out.components[component].push_back(at);
    out.component_of[at] = component;
  }
  return out;
}

// A component's rows and stretches as this run reads them; no groups or looks yet.
RunComponent component_of_rows(std::span<const MediaRow> rows,
                               std::span<const std::size_t> members,
                               std::span<const int> stretch_of) {
  RunComponent made;
  made.rows.reserve(members.size());
  made.stretches.reserve(members.size());
  std::unordered_map<int, int> numbered;
  for (std::size_t at : members) {
    made.rows.push_back(rows[at]);
    const int stretch = stretch_of[at];
    made.stretches.push_back(
        stretch < 0 ? -1
                    : numbered.try_emplace(stretch, static_cast<int>(numbered.size())).first->second);
  }
  return made;
}

// Whether every look the component's groupings were given can be told again: a look
// only a thumbnail file gave may come out otherwise with no change to the catalogue.
bool looks_told(const RunComponent& component) {
  return std::ranges::all_of(component.looks,
                             [](const auto& look) { return look.second.has_value(); });
}

bool same_rows(const RunComponent& earlier, const RunComponent& now) {
  return earlier.rows.size() == now.rows.size() && earlier.stretches == now.stretches &&
         std::equal(earlier.rows.begin(), earlier.rows.end(), now.rows.begin(),
                    same_for_grouping) &&
         looks_told(earlier);
}

// Whether the thumbnail files of the component that could not be read are as they were,
// by `looks_now` (look_fingerprints_now of them at least).
bool same_unread_thumbnails(const RunComponent& component,
                            const std::unordered_map<std::int64_t, LookFingerprint>& looks_now) {
  return std::ranges::all_of(component.thumbnails_unread, [&](std::int64_t id) {
    const auto was = std::ranges::lower_bound(component.looks, id, {},
                                              [](const auto& look) { return look.first; });
    const auto now = looks_now.find(id);
    return was != component.looks.end() && was->first == id && now != looks_now.end() &&
           now->second == was->second;
  });
}

// Of each component now, the earlier component whose groups it takes, or none. Reads the
// looks of the candidates again unless nothing counted has changed since the earlier run
// read its rows (stored looks count).
Result<std::vector<const RunComponent*>> components_to_take(
    const db::CatalogSteps& catalog, const DuplicateRun& earlier,
    const std::optional<std::int64_t>& generation, std::span<const RunComponent> now) {
  std::unordered_map<std::int64_t, const RunComponent*> by_first_id;
  for (const RunComponent& component : earlier.components) {
    by_first_id.emplace(component.rows.front().id, &component);
  }
  std::vector<const RunComponent*> taken(now.size(), nullptr);
  std::vector<std::int64_t> look_ids;
  for (std::size_t k = 0; k < now.size(); ++k) {
    const auto found = by_first_id.find(now[k].rows.front().id);
    if (found == by_first_id.end() || !same_rows(*found->second, now[k])) continue;
    taken[k] = found->second;
    for (const auto& look : found->second->looks) look_ids.push_back(look.first);
  }
  // With nothing counted changed, only the thumbnail files that could not be read
  // are told again.
  const bool only_unread = generation && generation == earlier.generation;
  if (only_unread) {
    look_ids.clear();
    for (const RunComponent* component : taken) {
      if (component != nullptr) {
        look_ids.insert(look_ids.end(), component->thumbnails_unread.begin(),
                        component->thumbnails_unread.end());
      }
    }
    if (look_ids.empty()) return taken;
  }
  Result<std::unordered_map<std::int64_t, LookFingerprint>> looks_now =
      look_fingerprints_now(catalog, look_ids);
  if (!looks_now) return fail(std::move(looks_now.error()));
  for (const RunComponent*& component : taken) {
    if (component == nullptr) continue;
    const bool same_looks = only_unread ? same_unread_thumbnails(*component, *looks_now)
                                        : std::ranges::all_of(component->looks, [&](const auto& look) {
                                            const auto found = looks_now->find(look.first);
                                            return found != looks_now->end() &&
                                                   found->second == look.second;
                                          });
    if (!same_looks) component = nullptr;
  }
  return taken;
}

// A run's turn of duplicate_run_budget(), from before its rows are read until they are
// gone, or none when its caller stopped waiting before the turn came: the run then
// leaves the queue at once. A taken turn ends by handing what the run freed back to the
// system: the heaps of the threads that grouped keep it otherwise, and runs that take
// turns on other threads would each leave a heap at one run's peak.
class RunTurn {
 public:
  RunTurn()
      : held_(duplicate_run_budget().reserve(duplicate_run_budget().capacity(),
                                             current_call_stop())) {}
  RunTurn(const RunTurn&) = delete;
  RunTurn& operator=(const RunTurn&) = delete;
  ~RunTurn() {
    if (held_) system::give_back_free_memory();
  }

 private:
  std::optional<media::MemoryBudget::Reservation> held_;
};

// A run whose caller no longer waits stops at its next step, as a read does
// (base/call_stop.h), waiting for its turn or taking looks; what it kept on the way
// (looks) stays kept for the next run. Once it groups, it finishes: its groups are kept
// only with the run, and the next screen that shows them (home, the clean-up, the
// stacks) would group them again, often a moment later.
Status still_asked() {
  if (current_call_stop().stop_requested()) return fail(AppError(std::string(kStoppedRunText)));
  return {};
}

// Rows read again per step, each under a hold of the catalogue of its own.
constexpr std::size_t kRowsPerStep = 2048;

// Whether nothing the earlier run grouped has changed: no counted change (rows, their
// order, hashes, times, thumbnails, looks) since it read its rows, so its components are
// the same rows in the same stretches with the same stored looks; every look it was
// given was stored, or was wanted of a thumbnail file that could not be read and is
// still as it was; and each of their rows, read again by id, reads the same in every
// other field the groupings read. Fails with the catalogue's error.
Result<bool> unchanged_since(const db::CatalogSteps& catalog, const DuplicateRun& earlier) {
  if (!earlier.generation) return false;
  Result<std::optional<std::int64_t>> generation =
      catalog.run([](db::CatalogDb& db) { return db::grouping_inputs_generation(db); });
  if (!generation) return fail(std::move(generation.error()));
  if (*generation != earlier.generation) return false;
  std::vector<const MediaRow*> grouped;
  for (const RunComponent& component : earlier.components) {
    if (!looks_told(component)) return false;
    for (const MediaRow& row : component.rows) grouped.push_back(&row);
  }
  std::sort(grouped.begin(), grouped.end(),
            [](const MediaRow* a, const MediaRow* b) { return a->id < b->id; });
  std::vector<std::int64_t> ids;
  ids.reserve(grouped.size());
  for (const MediaRow* row : grouped) ids.push_back(row->id);
  for (std::size_t from = 0; from < ids.size(); from += kRowsPerStep) {
    const std::span<const std::int64_t> step =
        std::span(ids).subspan(from, std::min(kRowsPerStep, ids.size() - from));
    Result<std::vector<MediaRow>> now =
        catalog.run([&](db::CatalogDb& db) { return load_media_rows_of(db, step); });
    if (!now) return fail(std::move(now.error()));
    // A row gone since is a counted change, but the read may have come after it.
    if (now->size() != step.size()) return false;
    std::sort(now->begin(), now->end(),
              [](const MediaRow& a, const MediaRow& b) { return a.id < b.id; });
    for (std::size_t k = 0; k < step.size(); ++k) {
      if (!same_for_grouping((*now)[k], *grouped[from + k])) return false;
    }
  }
  // The one input the generation does not count: thumbnail files that could not be read.
  std::vector<std::int64_t> unread;
  for (const RunComponent& component : earlier.components) {
    unread.insert(unread.end(), component.thumbnails_unread.begin(),
                  component.thumbnails_unread.end());
  }
  if (unread.empty()) return true;
  Result<std::unordered_map<std::int64_t, LookFingerprint>> looks_now =
      look_fingerprints_now(catalog, unread);
  if (!looks_now) return fail(std::move(looks_now.error()));
  return std::ranges::all_of(earlier.components, [&](const RunComponent& component) {
    return same_unread_thumbnails(component, *looks_now);
  });
}

FoundGroup found_group(std::span<const MediaRow> rows, const JoinedGroup& group) {
  FoundGroup made;
  made.id = new_uuid_v4();
  made.member_ids.reserve(group.members.size());
  for (std::size_t member : group.members) made.member_ids.push_back(rows[member].id);
  made.best_id = rows[group.keeper].id;
  made.reason = std::string(group.reason);
  made.confidence = std::string(confidence_text(group.confidence));
  made.order_id = rows[group.order_row].id;
  return made;
}

// All groups in the order join_groups gives them: exact copies, then near duplicates,
// each by its first row, then bursts by the time (and row) of their first shots.
std::vector<FoundGroup> in_answer_order(std::span<const MediaRow> rows,
                                        std::span<const RunComponent> components) {
  std::unordered_map<std::int64_t, std::size_t> position_of;
  position_of.reserve(rows.size());
  for (std::size_t at = 0; at < rows.size(); ++at) position_of.emplace(rows[at].id, at);
  struct Placed {
    int kind;
    std::string_view time;
    std::size_t position;
    const FoundGroup* group;
  };
  std::vector<Placed> placed;
  for (const RunComponent& component : components) {
    for (const FoundGroup& group : component.groups) {
      const std::size_t at = position_of.at(group.order_id);
      const int kind = group.reason == kExactDuplicate ? 0 : group.reason == kNearDuplicate ? 1 : 2;
      const std::string_view time =
          kind == 2 && rows[at].captured_at ? std::string_view(*rows[at].captured_at) : "";
      placed.push_back({kind, time, at, &group});
    }
  }
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return std::tie(a.kind, a.time, a.position) < std::tie(b.kind, b.time, b.position);
  });
  std::vector<FoundGroup> out;
  out.reserve(placed.size());
  for (const Placed& p : placed) out.push_back(*p.group);
  return out;
}

template <class Of>
std::vector<Of> of_rows_to_group(const std::vector<Of>& all, const std::vector<bool>& to_group,
                                 const Linked& linked) {
  const auto first = [](const Of& part) -> std::size_t {
    if constexpr (std::is_same_v<Of, RowGroup>) {
      return part.members.front();
    } else {
      return part.front();
    }
  };
  std::vector<Of> out;
  for (const Of& part : all) {
    if (to_group[linked.component_of[first(part)]]) out.push_back(part);
  }
  return out;
}

}  // namespace

media::MemoryBudget& duplicate_run_budget() {
  static media::MemoryBudget budget(static_cast<std::size_t>(kDuplicateAnalysisRows) *
                                        kRunBytesPerRow +
                                    kLookBatch * kPreparedRowBytes);
  return budget;
}

void emit_dup_analyze_progress(EventSink& events, std::string phase, std::uint64_t current,
                               std::uint64_t total) {
  // The interface may have stopped listening; the analysis goes on regardless.
  (void)emit_json(events, kDupAnalyzeProgressEvent,
                  DupAnalyzeProgress{std::move(phase), current, total});
}

Result<std::vector<DuplicateGroup>> duplicate_groups_of(EventSink& events,
                                                        const db::CatalogSteps& catalog,
                                                        std::span<const FoundGroup> found,
                                                        std::uint64_t rows) {
  std::vector<std::int64_t> ids;
  for (const FoundGroup& group : found) {
    ids.insert(ids.end(), group.member_ids.begin(), group.member_ids.end());
  }
  Result<std::vector<MediaItem>> items =
      catalog.run([&](db::CatalogDb& db) { return db::list_media_recent_by_ids(db, ids); });
  if (!items) return fail(AppError(items.error().plain_text()));
  // Of each item, where it is and how many groups still list it: an item stands in one
  // group as a rule, and moves there rather than being copied beside the one read.
  struct Read {
    MediaItem* item;
    std::size_t uses;
  };
  std::unordered_map<std::int64_t, Read> item_of;
  item_of.reserve(items->size());
  for (MediaItem& item : *items) item_of.emplace(item.id, Read{&item, 0});
  for (const std::int64_t id : ids) {
    if (const auto read = item_of.find(id); read != item_of.end()) ++read->second.uses;
  }
  std::vector<DuplicateGroup> out;
  out.reserve(found.size());
  for (const FoundGroup& group : found) {
    DuplicateGroup made;
    made.items.reserve(group.member_ids.size());
    const bool has_best = item_of.contains(group.best_id);
    for (std::int64_t id : group.member_ids) {
      if (const auto read = item_of.find(id); read != item_of.end()) {
        if (--read->second.uses == 0) {
          made.items.push_back(std::move(*read->second.item));
        } else {
          made.items.push_back(*read->second.item);
        }
      }
    }
    if (made.items.size() < 2 || !has_best) continue;
    made.id = group.id;
    made.best_id = group.best_id;
    made.reason = group.reason;
    made.confidence = group.confidence;
    out.push_back(std::move(made));
  }
  emit_dup_analyze_progress(events, "done", out.size(), rows);
  return out;
}

Result<DuplicateRun> run_duplicate_analysis(EventSink& events, const db::CatalogSteps& catalog,
                                            std::uint32_t near_threshold,
                                            const DuplicateRun* earlier) {
  emit_dup_analyze_progress(events, "loading", 0, 1);
  if (earlier != nullptr) {
    // The common case (faces, labels, places or protection of photos in no group) costs
    // a read of the grouped rows alone.
    Result<bool> unchanged = unchanged_since(catalog, *earlier);
    if (!unchanged) return fail(AppError(unchanged.error().plain_text()));
    if (*unchanged) {
      DuplicateRun same = *earlier;
      same.components_grouped = 0;
      same.components_taken = same.components.size();
      return same;
    }
  }
  // Declared before the rows, so that the turn ends once they are gone.
  const RunTurn turn;
  // Also when the turn came as the caller left.
  if (Status asked = still_asked(); !asked) return fail(std::move(asked.error()));
  DuplicateRun run;
  Result<std::vector<MediaRow>> loaded =
      catalog.run([&](db::CatalogDb& db) -> Result<std::vector<MediaRow>> {
        // Before the rows: a change between the two is then told by the next call.
        Result<std::optional<std::int64_t>> generation = db::grouping_inputs_generation(db);
        if (!generation) return fail(std::move(generation.error()));
        run.generation = *generation;
        return load_media_rows(db, kDuplicateAnalysisRows);
      });
  if (!loaded) return fail(AppError(loaded.error().plain_text()));
  const std::vector<MediaRow>& rows = *loaded;
  const std::uint64_t n = rows.size();
  run.rows = n;

  const std::uint32_t hash_limit =
      near_threshold > std::numeric_limits<std::uint32_t>::max() - kBurstHashSlack
          ? std::numeric_limits<std::uint32_t>::max()
          : near_threshold + kBurstHashSlack;
  // What decides which rows are compared follows from hashes and times alone, and costs
  // little: it is found afresh for all rows, and splits them into components.
  const std::vector<RowGroup> exact = exact_duplicate_groups(rows);
  const std::vector<std::vector<std::size_t>> components =
      near_duplicate_components(rows, near_threshold);
  const std::vector<std::vector<std::size_t>> stretches = burst_stretches(rows, kBurstGapSeconds);
  const Linked linked = linked_rows(rows.size(), exact, components, stretches);
  std::vector<int> stretch_of(rows.size(), -1);
  for (std::size_t k = 0; k < stretches.size(); ++k) {
    for (std::size_t at : stretches[k]) stretch_of[at] = static_cast<int>(k);
  }
  run.components.reserve(linked.components.size());
  for (const std::vector<std::size_t>& members : linked.components) {
    run.components.push_back(component_of_rows(rows, members, stretch_of));
  }
  std::vector<const RunComponent*> taken(run.components.size(), nullptr);
  if (earlier != nullptr) {
    Result<std::vector<const RunComponent*>> found =
        components_to_take(catalog, *earlier, run.generation, run.components);
    if (!found) return fail(AppError(found.error().plain_text()));
    taken = std::move(*found);
  }
  std::vector<bool> to_group(run.components.size(), false);
  for (std::size_t k = 0; k < taken.size(); ++k) {
    if (taken[k] != nullptr) {
      run.components[k] = *taken[k];
      ++run.components_taken;
    } else {
      to_group[k] = true;
      ++run.components_grouped;
    }
  }

  if (earlier == nullptr || run.components_grouped > 0) {
    const std::vector<RowGroup> exact_now = of_rows_to_group(exact, to_group, linked);
    const std::vector<std::vector<std::size_t>> components_now =
        of_rows_to_group(components, to_group, linked);
    const std::vector<std::vector<std::size_t>> stretches_now =
        of_rows_to_group(stretches, to_group, linked);
    CatalogLooks looks(catalog, rows);
    looks.follow_generation(run.generation);
    emit_dup_analyze_progress(events, "exact", 0, n);
    if (Status asked = still_asked(); !asked) return fail(std::move(asked.error()));

    // The looks that rows indexed before looks were kept still lack are taken here, all
    // of them ahead of the groupings, so that the wait can be shown. Runs with LookNeeds
    // cannot fail and find no group: only the rows they ask about count.
    LookNeeds needs;
    for (const std::vector<std::size_t>& component : components_now) (void)needs.prepare(component);
    (void)burst_groups_of(rows, stretches_now, hash_limit, needs);
    // Joining asks about the members of every group: those of exact copies are all it
    // can know of without looks.
    (void)join_groups(rows, exact_now, {}, {}, needs);
    Status taken_looks =
        looks.take_missing(needs.asked(), [&](std::uint64_t done, std::uint64_t total) {
          emit_dup_analyze_progress(events, "looks", done, total);
          return still_asked();
        });
    if (!taken_looks) return fail(AppError(taken_looks.error().plain_text()));

    if (Status asked = still_asked(); !asked) return fail(std::move(asked.error()));
    emit_dup_analyze_progress(events, "near", exact_now.size(), n);
    Result<std::vector<RowGroup>> near = near_duplicate_groups_of(rows, components_now, looks);
    if (!near) return fail(AppError(near.error().plain_text()));
    emit_dup_analyze_progress(events, "burst", exact_now.size() + near->size(), n);
    Result<std::vector<RowGroup>> bursts =
        burst_groups_of(rows, stretches_now, hash_limit, looks);
    if (!bursts) return fail(AppError(bursts.error().plain_text()));
    Result<std::vector<JoinedGroup>> joined = join_groups(rows, exact_now, *near, *bursts, looks);
    if (!joined) return fail(AppError(joined.error().plain_text()));
    for (const JoinedGroup& group : *joined) {
      FoundGroup found = found_group(rows, group);
      // With nothing taken, joining gave all groups in their order already.
      if (run.components_taken == 0) run.groups.push_back(found);
      run.components[linked.component_of[group.members.front()]].groups.push_back(
          std::move(found));
    }
    // The looks the groupings were given, so that a later run can tell them again.
    const auto& seen = looks.looks_seen();
    const auto& unread = looks.thumbnails_unread();
    for (std::size_t k = 0; k < run.components.size(); ++k) {
      if (!to_group[k]) continue;
      RunComponent& component = run.components[k];
      for (const MediaRow& row : component.rows) {
        if (const auto look = seen.find(row.id); look != seen.end()) {
          component.looks.emplace_back(row.id, look->second);
          if (unread.contains(row.id)) component.thumbnails_unread.push_back(row.id);
        }
      }
      std::sort(component.looks.begin(), component.looks.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      std::sort(component.thumbnails_unread.begin(), component.thumbnails_unread.end());
    }
    // The looks this run kept changed the generation, and nothing else did: the run
    // holds of the catalogue as they left it. A look kept for a row it had read already
    // gave that row no fingerprint (looks_seen), so its component is never taken on
    // the strength of this.
    if (const std::optional<std::int64_t> reached = looks.followed_generation()) {
      run.generation = reached;
    }
  }
  if (run.components_taken > 0) run.groups = in_answer_order(rows, run.components);
  return run;
}

Result<std::vector<DuplicateGroup>> analyze_duplicates(EventSink& events,
                                                       const db::CatalogSteps& catalog,
                                                       std::uint32_t near_threshold) {
  Result<DuplicateRun> run = run_duplicate_analysis(events, catalog, near_threshold);
  if (!run) return fail(std::move(run.error()));
  // Nothing keeps the run: its components' rows go before the members' items come.
  const std::vector<FoundGroup> groups = std::move(run->groups);
  const std::uint64_t rows = run->rows;
  *run = DuplicateRun{};
  return duplicate_groups_of(events, catalog, groups, rows);
}

}  // namespace sorvi::analysis
