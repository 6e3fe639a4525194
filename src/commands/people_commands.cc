#include "commands/people_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "commands/catalog_access.h"
#include "core/ai/face_matching.h"
#include "core/ai/people_overview.h"
#include "core/db/face_previews.h"
#include "core/db/face_queries.h"
#include "core/db/face_store.h"
#include "core/db/people_cooccurrence.h"
#include "core/db/people_figures.h"
#include "core/db/people_store.h"
#include "core/db/settings.h"

namespace sorvi::commands {

namespace {

constexpr std::int64_t kDefaultFacesForPerson = 20000;
constexpr std::int64_t kDefaultCoOccurring = 12;
constexpr std::array<std::string_view, 3> kSocialCategories = {"family", "friends", "other"};

// A display name as people are kept under: trimmed, never empty.
Result<std::string> person_name(std::string_view display_name) {
  const std::string_view name = trim(display_name);
  if (name.empty()) return fail("Name is empty");
  return std::string(name);
}

// The person who carries the name (ASCII case ignored; the lowest id of several), made
// when nobody does.
Result<std::int64_t> find_or_add_person(db::CatalogDb& db, const std::string& name) {
  Result<std::optional<std::int64_t>> found = db::find_person_by_name(db, name);
  if (!found) return fail(std::move(found.error()));
  if (*found) return **found;
  return db::insert_person(db, name);
}

// Under the lock and in one transaction, finds or makes the person who carries the
// (checked) name and runs `give(db, person id)`; the person id. When `give` fails,
// nothing is left changed, a person made for it included.
template <class Give>
Result<std::int64_t> give_to_person_named(const AppState& state, const std::string& name,
                                          Give&& give) {
  return with_catalog_in_one_transaction(state, [&](db::CatalogDb& db) -> Result<std::int64_t> {
    Result<std::int64_t> person = find_or_add_person(db, name);
    if (!person) return person;
    if (Status given = give(db, *person); !given) return fail(std::move(given.error()));
    return person;
  });
}

// The category as stored: none for an absent or blank one, else one of the known
// categories in lower case.
Result<std::optional<std::string>> social_category(const std::optional<std::string>& given) {
  if (!given || is_blank(*given)) return std::nullopt;
  std::string category = to_lower(trim(*given));
  if (std::ranges::find(kSocialCategories, category) == kSocialCategories.end()) {
    return fail("Invalid category: {}", category);
  }
  return category;
}

// The preview path as the front end shows it: the whole path of the file a row's
// recorded path names (rows record it relative to the data folder); none for a
// recorded path that names no preview.
std::optional<std::string> shown_preview_path(const AppState& state,
                                              const std::optional<std::string>& recorded) {
  if (!recorded) return std::nullopt;
  std::optional<std::filesystem::path> file =
      db::face_preview_file(*recorded, db::face_preview_dir(state.thumbs_dir));
  if (!file) return std::nullopt;
  return display_path(*file);
}

// The rows' previews' paths as the front end shows them.
template <class Row>
void show_previews(const AppState& state, std::vector<Row>& rows) {
  for (Row& row : rows) row.face_preview_path = shown_preview_path(state, row.face_preview_path);
}

template <class Row>
Result<std::vector<Row>> with_shown_previews(const AppState& state, Result<std::vector<Row>> rows) {
  if (rows) show_previews(state, *rows);
  return rows;
}

// The overview of the unnamed faces with the lowest ids up to `unnamed_limit` (at least
// 1), or of every one.
std::optional<std::int64_t> overview_limit(std::optional<std::int64_t> unnamed_limit) {
  if (!unnamed_limit) return std::nullopt;
  return std::max<std::int64_t>(*unnamed_limit, 1);
}

std::string overview_key(std::optional<std::int64_t> limit) {
  return fmt::format("face_list_trombinoscope {}", limit ? std::to_string(*limit) : "all");
}

// The whole overview as the kept wall's record is written: the rows, then that no face
// was left out.
WrittenAnswer<std::optional<KeptTrombinoscope>> whole_overview_as_kept(
    const WrittenAnswer<std::vector<TrombinoscopeRow>>& whole) {
  return {std::make_shared<const std::string>("{\"rows\":" + *whole.text + ",\"complete\":true}")};
}

// Each read takes a connection of its own: none is held while the faces are grouped.
ai::CatalogRead overview_reads(const AppState& state) {
  return [&state](const std::function<Status(db::CatalogDb&)>& body) {
    return with_catalog_reading(state, body);
  };
}

}  // namespace

Result<std::vector<FaceRecord>> face_list_for_media(const AppState& state, std::int64_t media_id) {
  return with_shown_previews(state, with_catalog_reading(state, [&](db::CatalogDb& db) {
                               return db::list_faces_for_media(db, media_id);
                             }));
}

Result<std::vector<FaceRecord>> face_list_for_person(const AppState& state, std::int64_t person_id,
                                                     std::optional<std::int64_t> limit) {
  return with_shown_previews(state, with_catalog_reading(state, [&](db::CatalogDb& db) {
                               return db::list_faces_for_person(
                                   db, person_id, limit.value_or(kDefaultFacesForPerson));
                             }));
}

Result<std::vector<FaceRecord>> face_list_by_ids(const AppState& state,
                                                 std::vector<std::int64_t> face_instance_ids) {
  return with_shown_previews(state, with_catalog_reading(state, [&](db::CatalogDb& db) {
                               return db::list_faces_by_ids(db, face_instance_ids);
                             }));
}

Status face_set_assignment(const AppState& state, std::int64_t face_instance_id,
                           std::optional<std::int64_t> person_id) {
  return with_catalog(state, [&](db::CatalogDb& db) {
    return db::set_face_person(db, face_instance_id, person_id, std::nullopt);
  });
}

Status face_clear_assignment(const AppState& state, std::int64_t face_instance_id) {
  return face_set_assignment(state, face_instance_id, std::nullopt);
}

Status face_delete_face_instances(const AppState& state,
                                  std::vector<std::int64_t> face_instance_ids) {
  // Their previews (thousands for a large group) go once the lock is let go.
  Result<std::vector<std::string>> previews = with_catalog(
      state, [&](db::CatalogDb& db) { return db::remove_face_rows(db, face_instance_ids); });
  if (!previews) return fail(std::move(previews.error()));
  db::remove_face_previews(*previews, db::face_preview_dir(state.thumbs_dir));
  return {};
}

Status face_delete_unnamed_cluster(const AppState& state,
                                   std::vector<std::int64_t> face_instance_ids) {
  if (face_instance_ids.empty()) return {};
  return face_delete_face_instances(state, std::move(face_instance_ids));
}

Result<std::int64_t> face_assign_name(const AppState& state, std::int64_t face_instance_id,
                                      std::string display_name) {
  Result<std::string> name = person_name(display_name);
  if (!name) return fail(std::move(name.error()));
  return give_to_person_named(state, *name, [&](db::CatalogDb& db, std::int64_t person) {
    return db::set_face_person(db, face_instance_id, person, std::nullopt);
  });
}

Result<std::int64_t> face_assign_name_bulk(const AppState& state,
                                           std::vector<std::int64_t> face_instance_ids,
                                           std::string display_name) {
  Result<std::string> name = person_name(display_name);
  if (!name) return fail(std::move(name.error()));
  if (face_instance_ids.empty()) return fail("No faces selected");
  return give_to_person_named(state, *name, [&](db::CatalogDb& db, std::int64_t person) {
    return db::set_faces_person(db, face_instance_ids, person, std::nullopt);
  });
}

Result<std::int64_t> face_reassign_person_display_name(const AppState& state,
                                                       std::int64_t person_id,
                                                       std::string display_name) {
  Result<std::string> name = person_name(display_name);
  if (!name) return fail(std::move(name.error()));
  return with_catalog_in_one_transaction(state, [&](db::CatalogDb& db) -> Result<std::int64_t> {
    Result<std::optional<std::int64_t>> carrier = db::find_person_by_name(db, *name);
    if (!carrier) return fail(std::move(carrier.error()));
    if (!*carrier) {
      if (Status renamed = db::rename_person(db, person_id, *name); !renamed) {
        return fail(std::move(renamed.error()));
      }
      return person_id;
    }
    // The name is taken: the person joins the one carrying it, whose spelling stays.
    // When that is the person itself, only the letter case differs and nothing changes.
    if (**carrier != person_id) {
      if (Status merged = db::merge_people(db, **carrier, person_id); !merged) {
        return fail(std::move(merged.error()));
      }
    }
    return **carrier;
  });
}

Result<WrittenAnswer<std::vector<TrombinoscopeRow>>> face_list_trombinoscope(
    const AppState& state, std::optional<std::int64_t> unnamed_limit) {
  const std::optional<std::int64_t> limit = overview_limit(unnamed_limit);
  using Rows = std::vector<TrombinoscopeRow>;
  const auto overview = [&]() -> Result<WrittenAnswer<Rows>> {
    // Set aside on the data directory's disk: the system's temporary folder may be held
    // in memory.
    Result<Rows> rows = with_shown_previews(
        state, ai::build_trombinoscope(overview_reads(state), limit, state.face_groups.get(),
                                       state.data_dir));
    if (!rows) return fail(std::move(rows.error()));
    return written_answer(*rows);
  };
  return remembered_value<WrittenAnswer<Rows>>(state, overview_key(limit), overview);
}

Result<WrittenAnswer<std::optional<KeptTrombinoscope>>> face_list_trombinoscope_kept(
    const AppState& state, std::optional<std::int64_t> unnamed_limit) {
  const std::optional<std::int64_t> limit = overview_limit(unnamed_limit);
  using Rows = std::vector<TrombinoscopeRow>;
  using Kept = std::optional<KeptTrombinoscope>;
  // Not remembered as such: it depends on the kept groups as well as on the catalogue.
  // The overview itself, when worked out for this state of the catalogue, is the answer.
  Result<std::optional<std::uint64_t>> generation = remembering_generation(state);
  if (!generation) return fail(std::move(generation.error()));
  if (*generation) {
    if (std::optional<WrittenAnswer<Rows>> whole =
            state.memo->finished<WrittenAnswer<Rows>>(overview_key(limit), **generation)) {
      return whole_overview_as_kept(*whole);
    }
  }
  Result<Kept> kept =
      ai::build_trombinoscope_from_kept(overview_reads(state), limit, *state.face_groups);
  if (!kept) return fail(std::move(kept.error()));
  if (!*kept) return written_answer(*kept);
  show_previews(state, (*kept)->rows);
  if (!(*kept)->complete || !*generation) return written_answer(*kept);
  // With no face left out, the kept groups show the overview of this state of the
  // catalogue, remembered as such: the page asks for the overview only when faces were
  // left out, so otherwise every visit of the people screen would read and number the
  // library's faces again (seconds at a million items) to answer the same wall.
  Result<WrittenAnswer<Rows>> whole = remembered_value_at<WrittenAnswer<Rows>>(
      state, *generation, overview_key(limit),
      [&]() -> Result<WrittenAnswer<Rows>> { return written_answer((*kept)->rows); });
  if (!whole) return fail(std::move(whole.error()));
  return whole_overview_as_kept(*whole);
}

Result<std::uint64_t> face_match_unassigned(const AppState& state, std::int64_t limit) {
  return with_catalog(state, [&](db::CatalogDb& db) -> Result<std::uint64_t> {
    const db::AppSettings settings = db::load_settings(db);
    Result<std::int64_t> matched =
        ai::match_unassigned_faces(db, settings.face_match_threshold,
                                   settings.face_min_detection_score, std::max<std::int64_t>(limit, 1));
    if (!matched) return fail(std::move(matched.error()));
    return static_cast<std::uint64_t>(*matched);
  });
}

Result<std::vector<PersonSummary>> face_list_people(const AppState& state) {
  // Every page start and most screens ask for it, and counting each person's photos
  // takes a few hundred milliseconds at a million items; it changes only with the
  // catalogue.
  return remembered(state, "people_with_counts",
                    [](db::CatalogDb& db) { return db::list_people_with_counts(db); });
}

Result<PeopleFigures> people_figures_cmd(const AppState& state, MediaFilter filter) {
  return remembered(state, "people_figures " + to_json_text(filter),
                    [&](db::CatalogDb& db) { return db::people_figures(db, filter); });
}

Status face_merge_people(const AppState& state, std::int64_t keep_id, std::int64_t remove_id) {
  return with_catalog(state,
                      [&](db::CatalogDb& db) { return db::merge_people(db, keep_id, remove_id); });
}

Status face_delete_person(const AppState& state, std::int64_t person_id) {
  return with_catalog(state, [&](db::CatalogDb& db) { return db::delete_person(db, person_id); });
}

Status face_set_person_social_category(const AppState& state, std::int64_t person_id,
                                       std::optional<std::string> category) {
  Result<std::optional<std::string>> stored = social_category(category);
  if (!stored) return fail(std::move(stored.error()));
  return with_catalog(state, [&](db::CatalogDb& db) {
    return db::set_person_social_category(db, person_id, *stored);
  });
}

Status face_set_person_cover(const AppState& state, std::int64_t person_id,
                             std::optional<std::int64_t> media_item_id) {
  return with_catalog(state, [&](db::CatalogDb& db) -> Status {
    if (media_item_id) {
      // A cover must show the person's face; a manual link alone has nothing to show.
      Result<std::optional<db::LargestFace>> face =
          db::list_person_faces_in_media(db, person_id, *media_item_id);
      if (!face) return fail(std::move(face.error()));
      if (!*face) return fail("That photo does not include this person.");
    }
    return db::set_person_cover(db, person_id, media_item_id);
  });
}

Result<std::int64_t> media_assign_person_by_name(const AppState& state, std::int64_t media_item_id,
                                                 std::string display_name) {
  Result<std::string> name = person_name(display_name);
  if (!name) return fail(std::move(name.error()));
  return give_to_person_named(state, *name, [&](db::CatalogDb& db, std::int64_t person) {
    return db::add_media_person_link(db, media_item_id, person);
  });
}

Status media_remove_person_link(const AppState& state, std::int64_t media_item_id,
                                std::int64_t person_id) {
  return with_catalog(state, [&](db::CatalogDb& db) {
    return db::remove_media_person_link(db, media_item_id, person_id);
  });
}

Result<std::vector<ManualPersonLink>> media_list_manual_people(const AppState& state,
                                                               std::int64_t media_item_id) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::list_manual_people_for_media(db, media_item_id);
  });
}

Result<std::vector<CoOccurringPerson>> co_occurring_people_cmd(const AppState& state,
                                                               std::int64_t person_id,
                                                               std::optional<std::int64_t> limit) {
  return with_catalog_reading(state, [&](db::CatalogDb& db) {
    return db::co_occurring_people(db, person_id, limit.value_or(kDefaultCoOccurring));
  });
}

}  // namespace sorvi::commands
