/*
 * Both directions of the cache run through the same templates, so that one list of fields sets the
 * order for writing and reading. A run is streamed as its threshold, generation, rows and
 * components, and the answer's groups follow as positions into those components, not as second
 * copies. Reading takes the parts back in that order, checks each component and position, and
 * rebuilds the answer's list by copying the groups the positions name. A change of order on one
 * side needs the same change on the other.
 */
#include "core/analysis/kept_run_file.h"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/system/kept_file.h"

namespace sorvi::analysis {

// The values of a run that are not the file's own kinds, for writing and reading alike;
// found by system::KeptFileOut and KeptFileIn beside the types they keep.
void kept_fields(system::KeptFileOut& out, const MediaRow& row);
void kept_fields(system::KeptFileIn& in, MediaRow& row);
void kept_fields(system::KeptFileOut& out, const FoundGroup& group);
void kept_fields(system::KeptFileIn& in, FoundGroup& group);
void kept_fields(system::KeptFileOut& out, const RunComponent& component);
void kept_fields(system::KeptFileIn& in, RunComponent& component);

namespace {

constexpr system::KeptFileKind kKind{
    .magic = "SORVIRUN", .end = "RUNEND!!", .format = kKeptRunFormat, .name = "run"};

// Every field of a row, in order, for writing and reading alike. The structured binding
// names them all: a field added to MediaRow stops this from compiling until it is kept
// here too (and kKeptRunFormat raised).
template <class Io, class Row>
void media_row_fields(Io& io, Row& row) {
  // The names bind by position, so they must follow MediaRow's order of declaration: two members
  // of one type listed the wrong way round would still compile.
  auto& [id, is_photo, is_video, file_hash, has_phash, near_hash, burst_hash, captured_at,
         width, height, file_size, blur_score, duration_secs, face_count, aesthetic_score,
         gps_lat, gps_lon, place_label, shot_time_known, camera_known, edited_by_software,
         marked_as_copy, path_length, file_time] = row;
  io.field(id);
  io.field(is_photo);
  io.field(is_video);
  io.field(file_hash);
  io.field(has_phash);
  io.field(near_hash);
  io.field(burst_hash);
  io.field(captured_at);
  io.field(width);
  io.field(height);
  io.field(file_size);
  io.field(blur_score);
  io.field(duration_secs);
  io.field(face_count);
  io.field(aesthetic_score);
  io.field(gps_lat);
  io.field(gps_lon);
  io.field(place_label);
  io.field(shot_time_known);
  io.field(camera_known);
  io.field(edited_by_software);
  io.field(marked_as_copy);
  io.field(path_length);
  io.field(file_time);
}

template <class Io, class Group>
void found_group_fields(Io& io, Group& group) {
  auto& [id, member_ids, best_id, reason, confidence, order_id] = group;
  io.field(id);
  io.field(member_ids);
  io.field(best_id);
  io.field(reason);
  io.field(confidence);
  io.field(order_id);
}

template <class Io, class Component>
void component_fields(Io& io, Component& component) {
  auto& [rows, stretches, looks, thumbnails_unread, groups] = component;
  io.field(rows);
  io.field(stretches);
  io.field(looks);
  io.field(thumbnails_unread);
  io.field(groups);
}

// Where each group of the answer stands among the components' groups.
using GroupPlace = std::pair<std::uint64_t, std::uint64_t>;

// Finds each group of the answer by its id among the components' groups. If component 0 holds
// groups A and B, component 1 holds C, and the answer lists C then A, the result is (1, 0), (0,
// 0). The map's keys are views of the ids inside `run`, which must stay unchanged meanwhile.
std::vector<GroupPlace> group_places(const DuplicateRun& run) {
  std::unordered_map<std::string_view, GroupPlace> place_of;
  for (std::size_t k = 0; k < run.components.size(); ++k) {
    const std::vector<FoundGroup>& groups = run.components[k].groups;
    // For an id met twice, emplace keeps the first place.
    for (std::size_t g = 0; g < groups.size(); ++g) place_of.emplace(groups[g].id, GroupPlace{k, g});
  }
  std::vector<GroupPlace> out;
  out.reserve(run.groups.size());
  // Each group of the answer must also stand in a component: at() throws for an id that none
  // holds.
  for (const FoundGroup& group : run.groups) out.push_back(place_of.at(group.id));
  return out;
}

system::KeptFileOwner owner_of(const KeptRunLabel& label) {
  return {label.program, label.catalogue};
}

}  // namespace

void kept_fields(system::KeptFileOut& out, const MediaRow& row) { media_row_fields(out, row); }
void kept_fields(system::KeptFileIn& in, MediaRow& row) { media_row_fields(in, row); }
void kept_fields(system::KeptFileOut& out, const FoundGroup& group) { found_group_fields(out, group); }
void kept_fields(system::KeptFileIn& in, FoundGroup& group) { found_group_fields(in, group); }
void kept_fields(system::KeptFileOut& out, const RunComponent& component) {
  component_fields(out, component);
}
void kept_fields(system::KeptFileIn& in, RunComponent& component) {
  component_fields(in, component);
  // Stretches pair with rows by position, so 3 rows with 2 stretches are rejected, and so is a
  // component without rows.
  if (component.stretches.size() != component.rows.size() || component.rows.empty()) in.reject();
}

Status write_kept_run(const std::filesystem::path& file, const KeptRunLabel& label,
                      const DuplicateRun& run) {
  return system::write_kept_file(file, kKind, owner_of(label), [&](system::KeptFileOut& out) {
    // The threshold goes first in the body, so that the reader can turn away another threshold's
    // run before reading its rows.
    out.field(label.threshold);
    out.field(run.generation);
    out.field(run.rows);
    out.field(run.components);
    out.field(group_places(run));
  });
}

std::optional<DuplicateRun> read_kept_run(const std::filesystem::path& file,
                                          const KeptRunLabel& label) {
  DuplicateRun run;
  std::vector<GroupPlace> places;
  const bool whole = system::read_kept_file(file, kKind, owner_of(label), [&](system::KeptFileIn& in) {
    std::uint32_t threshold = 0;
    in.field(threshold);
    // ok() is asked first, because the number means nothing after a failed read.
    if (!in.ok() || threshold != label.threshold) return false;
    in.field(run.generation);
    in.field(run.rows);
    in.field(run.components);
    in.field(places);
    return true;
  });
  // The run may be partly filled here, so it is dropped as a whole.
  if (!whole) return std::nullopt;
  run.groups.reserve(places.size());
  for (const auto& [component, group] : places) {
    // The component is checked before its groups are indexed. With 2 components, the place (2, 0)
    // gives up the whole run, not just that group.
    if (component >= run.components.size() || group >= run.components[component].groups.size()) {
      return std::nullopt;
    }
    run.groups.push_back(run.components[component].groups[group]);
  }
  // The two counters are not in the file: they tell what a call did, and reading groups nothing.
  run.components_grouped = 0;
  run.components_taken = run.components.size();
  return run;
}

}  // namespace sorvi::analysis
