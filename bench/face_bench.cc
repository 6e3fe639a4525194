// face_bench: matching faces to people and grouping unnamed faces, on synthetic 512-
// dimension embeddings.
//
// 1. 10,000 unassigned faces against 2,000 references of 400 people, in memory, beside
//    the straightforward loop (every candidate against every reference with one running
//    sum), which must give the same answers bit for bit; the benchmark says whether it
//    did. Faces of known people lie near their person's centre, strangers scattered.
// 2. The same through the catalogue: match_unassigned_faces reading, comparing and
//    storing the matches.
// 3. Grouping faces drawn to a real recogniser's figures on a real library
//    (tests/core/ai/synthetic_face_library.h): the pairwise precision and recall of the
//    groups by average link at a few thresholds, beside single link, the rule the people
//    overview had.
// 4. Grouping 10,000 and UNNAMED faces of a large library so drawn (people seen a few to
//    hundreds of times, a fifth strangers): the time, by random-projection buckets and,
//    at 10,000, by comparing every pair, with the precision and recall of each.
// 5. The people overview of UNNAMED unnamed faces through the catalogue: the first
//    time, again unchanged, and after a group was named.
//
// Usage: face_bench [CANDIDATES REFERENCES UNNAMED]   (10000 2000 50000 by default)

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

#include "base/json_codec.h"
#include "core/ai/alike_faces.h"
#include "core/ai/average_link.h"
#include "core/ai/face_grouping.h"
#include "core/ai/face_grouping_memory.h"
#include "core/ai/face_matcher.h"
#include "core/ai/face_matching.h"
#include "core/ai/people_overview.h"
#include "core/ai/straightforward_faces.h"
#include "core/ai/synthetic_face_library.h"
#include "core/db/open_database.h"
#include "synthetic_catalogue.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db/face_store.h"
#include "core/db/media_store.h"
#include "core/db/people_store.h"
#include "core/system/free_memory.h"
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

// The library of a real recogniser's figures: how well each rule's groups are people.
void bench_grouping_quality() {
  const ai::testing::SyntheticFaces library = ai::testing::measured_library();
  const ai::testing::LibraryFigures figures = ai::testing::library_figures(library);
  fmt::print(
      "\nGrouping {} faces drawn to a real library's figures (27 people, 80 strangers)\n"
      "  same person: lowest {:.2f}, tenth percentile {:.2f}, median {:.2f}; different people: "
      "highest {:.2f}, {:.1f} % of {} pairs at 0.35 or more; nearest face the same person: {} "
      "of {}\n",
      library.embeddings.size(), figures.same_lowest, figures.same_tenth, figures.same_median,
      figures.different_highest, 100 * figures.different_share_from_035, figures.different_pairs,
      figures.nearest_same, figures.faces);
  fmt::print("  {:<42} {:>9} {:>9} {:>7}\n", "rule", "precision", "recall", "groups");
  const auto line = [&](const std::string& rule, const std::vector<std::size_t>& groups) {
    const ai::testing::PairScores scores = ai::testing::pair_scores(groups, library.person);
    fmt::print("  {:<42} {:>9.3f} {:>9.3f} {:>7}\n", rule, scores.precision, scores.recall,
               *std::max_element(groups.begin(), groups.end()) + 1);
  };
  line("single link at the match threshold 0.35",
       ai::testing::single_link_groups(library.embeddings, 0.35f));
  for (float t : {0.4f, 0.45f, 0.5f, 0.55f}) {
    line(fmt::format("average link at {:.2f}{}", t,
                     t == ai::kFaceGroupingThreshold ? " (the default)" : ""),
         ai::group_faces(library.embeddings, t));
  }
}

// Many unnamed faces: the time to group them in memory, by buckets and (up to a size
// where it is bearable) by every pair, and how alike their groups are to the people.
void bench_grouping_size(std::size_t count, bool every_pair) {
  const ai::testing::SyntheticFaces library = ai::testing::large_library(count);
  std::vector<float> data;
  for (const Vector& e : library.embeddings) data.insert(data.end(), e.begin(), e.end());
  const ai::EmbeddingRows rows{data.data(), library.embeddings.size(), kDimension};
  const float t = ai::kFaceGroupingThreshold;
  fmt::print("\nGrouping {} unnamed faces of {} dimensions\n", count, kDimension);
  const auto run = [&](const char* name, bool pairwise) {
    Timer timer;
    const auto alike = ai::alike_faces(rows, t, pairwise);
    const double alike_ms = timer.ms();
    const std::vector<std::size_t> groups = ai::average_link_groups(rows, alike, t);
    const double total_ms = timer.ms();
    const ai::testing::PairScores scores = ai::testing::pair_scores(groups, library.person);
    fmt::print("  {:<30} {:9.1f} ms (alike faces {:.1f} ms)  precision {:.3f} recall {:.3f}\n",
               name, total_ms, alike_ms, scores.precision, scores.recall);
  };
  run("sorvi, random-projection buckets", false);
  if (every_pair) run("every pair compared", true);
}

// The overview's answer as a command writes it (to_json_text: measured once it is long,
// then written into one reservation), beside the same text written in one pass into a
// string that grows by doubling; the memory each takes above the tiles held. Free memory
// goes back to the system before each, so that neither writes into pages the process
// kept from earlier work.
void answer_text_figures(const std::vector<TrombinoscopeRow>& rows) {
  system::give_back_free_memory();
  double before = (reset_peak_memory(), peak_memory_mb());
  Timer measured_timer;
  std::string measured = to_json_text(rows);
  const double measured_ms = measured_timer.ms();
  const double measured_peak = peak_memory_mb() - before;
  const std::size_t size = measured.size();
  measured = std::string();
  system::give_back_free_memory();
  before = (reset_peak_memory(), peak_memory_mb());
  Timer grown_timer;
  std::string grown;
  {
    JsonWriter writer(grown);
    write_json(writer, rows);
  }
  const double grown_ms = grown_timer.ms();
  const double grown_peak = peak_memory_mb() - before;
  fmt::print("  the answer, {:.1f} MB of text: measured and written in one reservation {:7.1f} ms, "
             "{:.0f} MB above the tiles; grown by doubling {:7.1f} ms, {:.0f} MB\n",
             static_cast<double>(size) / (1 << 20), measured_ms, measured_peak, grown_ms,
             grown_peak);
}

// The people overview through the catalogue: every unnamed face grouped, then asked again
// with nothing changed, and after one group was named.
void bench_overview(std::size_t count, const fs::path& dir) {
  const ai::testing::SyntheticFaces library = ai::testing::large_library(count, 11);
  Result<db::CatalogDb> db = db::open_database(dir / "overview.db");
  if (!db) std::exit(1);
  (void)db->lock()->exec("BEGIN");
  for (std::size_t k = 0; k < library.embeddings.size(); ++k) {
    MediaItem item;
    item.file_path = fmt::format("/photos/{}.jpg", k / 3);
    item.file_name = fmt::format("{}.jpg", k / 3);
    item.media_type = "photo";
    const std::int64_t media = *db::upsert_media_item(*db, item);
    // Stored in half precision, as face indexing stores them.
    (void)db::insert_face_instance(*db, media, "[0,0,10,10]",
                                   db::encode_half_embedding(library.embeddings[k]), std::nullopt,
                                   std::nullopt, std::nullopt);
  }
  (void)db->lock()->exec("COMMIT");
  fmt::print("\nPeople overview of {} unnamed faces through the catalogue\n", count);
  ai::FaceGroupingMemory memory;
  // The library's embeddings are held for the whole bench; the peak is measured above it.
  const double before = (reset_peak_memory(), peak_memory_mb());
  Timer first;
  Result<std::vector<TrombinoscopeRow>> rows = ai::build_trombinoscope(*db, std::nullopt, &memory);
  fmt::print("  first time, every face grouped      {:9.1f} ms  ({} tiles)\n", first.ms(),
             rows ? rows->size() : 0);
  // The reference: the faces' vectors alone, once, as floats and as stored.
  const double vector_mb =
      static_cast<double>(count * library.embeddings.front().size() * sizeof(float)) / (1 << 20);
  fmt::print(
      "  memory at most {:.0f} MB above the {:.0f} MB before; the vectors alone {:.0f} MB in "
      "floats, {:.0f} MB in half precision\n",
      peak_memory_mb() - before, before, vector_mb, vector_mb / 2);
  Timer again;
  rows = ai::build_trombinoscope(*db, std::nullopt, &memory);
  fmt::print("  again, the same faces               {:9.1f} ms\n", again.ms());
  if (rows && !rows->empty()) {
    const std::int64_t person = *db::insert_person(*db, "Named");
    (void)db::set_faces_person(*db, rows->front().face_instance_ids, person, std::nullopt);
  }
  Timer named;
  rows = ai::build_trombinoscope(*db, std::nullopt, &memory);
  fmt::print("  after the largest group was named   {:9.1f} ms  ({} tiles)\n", named.ms(),
             rows ? rows->size() : 0);
  if (rows) answer_text_figures(*rows);
}

}  // namespace
}  // namespace sorvi::bench

int main(int argc, char** argv) {
  using namespace sorvi::bench;
  const int candidates = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int references = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int unnamed = argc > 3 ? std::atoi(argv[3]) : 50000;
  std::mt19937 random(2024);
  const Library library = make_library(candidates, references, random);
  bench_matching_in_memory(library);

  const fs::path dir = fs::temp_directory_path() / fmt::format("sorvi-face-bench-{}", ::getpid());
  fs::create_directories(dir);
  bench_matching_catalogue(library, dir);

  bench_grouping_quality();
  bench_grouping_size(10000, true);
  bench_grouping_size(static_cast<std::size_t>(unnamed), false);
  bench_overview(static_cast<std::size_t>(unnamed), dir);
  fs::remove_all(dir);
  return 0;
}
