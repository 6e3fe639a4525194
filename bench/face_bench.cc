// face_bench: matching faces to people and grouping unnamed faces, on synthetic 512-
// dimension embeddings shaped like a real library's (faces of known people near their
// person's centre, strangers scattered), each beside the straightforward loop on the
// same data: every candidate against every reference with one running sum, and the
// greedy grouping visiting groups and members one face at a time. Both must give the
// same answers bit for bit; the benchmark checks that and says so.
//
// 1. 10,000 unassigned faces against 2,000 references of 400 people, in memory.
// 2. The same through the catalogue: match_unassigned_faces reading, comparing and
//    storing the matches.
// 3. Grouping 4,000 unnamed faces, in memory, and the people overview built from a
//    catalogue holding them.
//
// Usage: face_bench [CANDIDATES REFERENCES UNNAMED]   (10000 2000 4000 by default)

#include <fmt/format.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ai/face_grouping.h"
#include "core/ai/face_matcher.h"
#include "core/ai/face_matching.h"
#include "core/ai/people_overview.h"
#include "core/ai/straightforward_faces.h"
#include "core/db/catalog_db.h"
#include "core/db/embedding_blob.h"
#include "core/db/face_store.h"
#include "core/db/media_store.h"
#include "core/db/people_store.h"
#include "synthetic_catalogue.h"

namespace sorvi::bench {
namespace {

namespace fs = std::filesystem;
using Vector = std::vector<float>;

constexpr std::size_t kDimension = 512;
constexpr double kThreshold = 0.35;

Vector unit(Vector v) {
  float norm = 0;
  for (float x : v) norm += x * x;
  for (float& x : v) x /= std::sqrt(norm);
  return v;
}

Vector random_unit(std::mt19937& random) {
  std::normal_distribution<float> normal(0.0f, 1.0f);
  Vector v(kDimension);
  for (float& x : v) x = normal(random);
  return unit(std::move(v));
}

// A face of the person around `centre`: cosines with the centre of about 0.7.
Vector near(const Vector& centre, std::mt19937& random) {
  const Vector noise = random_unit(random);
  Vector v(kDimension);
  for (std::size_t i = 0; i < kDimension; ++i) v[i] = centre[i] + noise[i];
  return unit(std::move(v));
}

struct Library {
  std::vector<Vector> centres;
  std::map<std::int64_t, std::vector<Vector>> references;  // by person id
  std::vector<Vector> candidates;
};

// Two thirds of the candidates show known people, the rest strangers.
Library make_library(int candidates, int references, std::mt19937& random) {
  Library library;
  const int people = std::max(1, references / 5);
  for (int p = 0; p < people; ++p) library.centres.push_back(random_unit(random));
  for (int r = 0; r < references; ++r) {
    const int p = r % people;
    library.references[p + 1].push_back(near(library.centres[p], random));
  }
  for (int c = 0; c < candidates; ++c) {
    library.candidates.push_back(c % 3 == 2 ? random_unit(random)
                                            : near(library.centres[random() % people], random));
  }
  return library;
}

void bench_matching_in_memory(const Library& library) {
  std::size_t reference_count = 0;
  for (const auto& [person, vectors] : library.references) reference_count += vectors.size();
  fmt::print("Matching {} unassigned faces against {} references of {} people, {} dimensions\n",
             library.candidates.size(), reference_count, library.references.size(), kDimension);
  Timer build;
  const ai::FaceMatcher matcher(library.references);
  const double build_ms = build.ms();
  Timer timer;
  // Pages of 2000, as the catalogue walk hands them over.
  std::vector<std::optional<ai::FaceMatcher::Match>> ours;
  for (std::size_t start = 0; start < library.candidates.size(); start += 2000) {
    const std::size_t count = std::min<std::size_t>(2000, library.candidates.size() - start);
    for (auto& match : matcher.best_matches(std::span(library.candidates).subspan(start, count))) {
      ours.push_back(match);
    }
  }
  const double ours_ms = timer.ms() + build_ms;

  const std::unordered_map<std::int64_t, std::vector<Vector>> hashed(library.references.begin(),
                                                                     library.references.end());
  std::vector<std::optional<ai::FaceMatcher::Match>> plain;
  Timer plain_timer;
  for (const Vector& face : library.candidates)
    plain.push_back(ai::testing::straightforward_match(hashed, face));
  const double plain_ms = plain_timer.ms();

  int same = 0, assigned = 0;
  for (std::size_t k = 0; k < ours.size(); ++k) {
    const bool equal = ours[k].has_value() == plain[k].has_value() &&
                       (!ours[k] || (ours[k]->person_id == plain[k]->person_id &&
                                     std::bit_cast<std::uint64_t>(ours[k]->score) ==
                                         std::bit_cast<std::uint64_t>(plain[k]->score)));
    same += equal;
    assigned += ours[k] && ours[k]->score >= kThreshold;
  }
  fmt::print("  sorvi, blocks of 32 references     {:9.1f} ms  ({} would be assigned at {})\n",
             ours_ms, assigned, kThreshold);
  fmt::print("  straightforward loop               {:9.1f} ms  ({:.1f}x)\n", plain_ms,
             plain_ms / ours_ms);
  fmt::print("  same person and score, bit for bit: {} of {}\n", same, ours.size());
}

void bench_matching_catalogue(const Library& library, const fs::path& dir) {
  Result<db::CatalogDb> db = db::open_database(dir / "match.db");
  if (!db) {
    fmt::print(stderr, "open: {}\n", db.error().full_text());
    std::exit(1);
  }
  Timer fill;
  (void)db->lock()->exec("BEGIN");
  MediaItem item;
  item.file_path = "/photos/1.jpg";
  item.file_name = "1.jpg";
  item.media_type = "photo";
  const std::int64_t media = *db::upsert_media_item(*db, item);
  for (const auto& [person, vectors] : library.references) {
    const std::int64_t id = *db::insert_person(*db, fmt::format("Person {}", person));
    for (const Vector& v : vectors) {
      (void)db::insert_face_instance(*db, media, "[0,0,10,10]", db::encode_embedding(v), id,
                                     std::nullopt, std::nullopt);
    }
  }
  for (const Vector& v : library.candidates) {
    (void)db::insert_face_instance(*db, media, "[0,0,10,10]", db::encode_embedding(v), std::nullopt,
                                   std::nullopt, std::nullopt);
  }
  (void)db->lock()->exec("COMMIT");
  fmt::print("  (catalogue filled in {:.0f} ms)\n", fill.ms());
  Timer timer;
  Result<std::int64_t> matched = ai::match_unassigned_faces(*db, kThreshold, 0.85, 500000);
  fmt::print("  match_unassigned_faces, whole call {:9.1f} ms  ({} assigned)\n", timer.ms(),
             matched.value_or(-1));
}

void bench_grouping(const std::vector<Vector>& faces, const fs::path& dir) {
  fmt::print("\nGrouping {} unnamed faces at threshold {}\n", faces.size(), kThreshold);
  const auto threshold = static_cast<float>(kThreshold);
  Timer timer;
  const std::vector<std::size_t> ours = ai::group_faces(faces, threshold);
  const double ours_ms = timer.ms();
  Timer plain_timer;
  const std::vector<std::size_t> plain = ai::testing::straightforward_groups(faces, threshold);
  const double plain_ms = plain_timer.ms();
  std::size_t groups = 0;
  for (std::size_t g : ours) groups = std::max(groups, g + 1);
  fmt::print("  sorvi, blocks of 32 faces          {:9.1f} ms  ({} groups)\n", ours_ms, groups);
  fmt::print("  straightforward loop               {:9.1f} ms  ({:.1f}x)\n", plain_ms,
             plain_ms / ours_ms);
  fmt::print("  same groups: {}\n", ours == plain ? "yes" : "NO");

  Result<db::CatalogDb> db = db::open_database(dir / "overview.db");
  if (!db) std::exit(1);
  (void)db->lock()->exec("BEGIN");
  for (std::size_t k = 0; k < faces.size(); ++k) {
    MediaItem item;
    item.file_path = fmt::format("/photos/{}.jpg", k / 3);
    item.file_name = fmt::format("{}.jpg", k / 3);
    item.media_type = "photo";
    const std::int64_t media = *db::upsert_media_item(*db, item);
    (void)db::insert_face_instance(*db, media, "[0,0,10,10]", db::encode_embedding(faces[k]),
                                   std::nullopt, std::nullopt, std::nullopt);
  }
  (void)db->lock()->exec("COMMIT");
  Timer overview;
  Result<std::vector<TrombinoscopeRow>> rows = ai::build_trombinoscope(*db, 4000);
  fmt::print("  people overview, whole call        {:9.1f} ms  ({} tiles)\n", overview.ms(),
             rows ? rows->size() : 0);
}

}  // namespace
}  // namespace sorvi::bench

int main(int argc, char** argv) {
  using namespace sorvi::bench;
  const int candidates = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int references = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int unnamed = argc > 3 ? std::atoi(argv[3]) : 4000;
  std::mt19937 random(2024);
  const Library library = make_library(candidates, references, random);
  bench_matching_in_memory(library);

  const fs::path dir = fs::temp_directory_path() / fmt::format("sorvi-face-bench-{}", ::getpid());
  fs::create_directories(dir);
  bench_matching_catalogue(library, dir);

  // Unnamed faces: a few hundred people seen several times each, and strangers.
  std::vector<Vector> faces;
  for (int k = 0; k < unnamed; ++k) {
    faces.push_back(k % 4 == 3 ? random_unit(random)
                               : near(library.centres[random() % library.centres.size()], random));
  }
  bench_grouping(faces, dir);
  fs::remove_all(dir);
  return 0;
}
