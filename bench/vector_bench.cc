// vector_bench: free-text search's ranking of a synthetic library whose every item has
// an image embedding (unit vectors of 768 dimensions, as the image-text model gives),
// for one query, with the embeddings kept in memory (ClipVectorIndex, what search uses)
// beside:
// - a plain loop over the same vectors in memory: one row at a time, its dot product
//   summed in order, then a stable sort of every (id, score) pair;
// - SQLite scanning the blobs: the catalogue's own ranking, which reads every stored
//   embedding through a statement for each search;
// - the memory floor: one thread reading the vectors' bytes once, doing nothing with
//   them (the search shares its reading between up to four threads).
// Every ranking is checked against the catalogue's. Then a one-row read and a one-row
// write on the connection the commands share, alone and while searches rank on another
// thread (the first of them loading every vector into an empty index): searches read on
// read-only connections and hold no lock the commands take. Prints milliseconds (median
// of the warm runs, and the slowest beside it); asserts nothing.
//
//   vector_bench [ROWS] [DIMENSION] [RUNS]   (100000, 768, 15 by default)

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/db/open_database.h"
#include "core/db/clip_embeddings.h"
#include "core/db/clip_vector_index.h"
#include "core/db/media_store.h"
#include "synthetic_catalogue.h"

namespace sorvi::bench {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::int64_t>;

double resident_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

std::vector<float> unit_vector(std::mt19937& random, std::size_t dimension) {
  std::normal_distribution<float> normal;
  std::vector<float> vector(dimension);
  double norm = 0;
  for (float& v : vector) {
    v = normal(random);
    norm += static_cast<double>(v) * v;
  }
  for (float& v : vector) v = static_cast<float>(v / std::sqrt(norm));
  return vector;
}

template <class Body>
double median_ms(int runs, Body&& body) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const Timer timer;
    body();
    times.push_back(timer.ms());
  }
  return median(times);
}

// The reference: one row at a time, summed in order, every pair sorted.
Ids plain_loop(const std::vector<std::int64_t>& ids, const std::vector<float>& rows,
               const std::vector<float>& query, std::size_t limit) {
  const std::size_t dimension = query.size();
  std::vector<std::pair<std::int64_t, double>> scored;
  scored.reserve(ids.size());
  for (std::size_t r = 0; r < ids.size(); ++r) {
    const float* row = &rows[r * dimension];
    double score = 0;
    for (std::size_t i = 0; i < dimension; ++i) score += static_cast<double>(query[i]) * row[i];
    scored.emplace_back(ids[r], score);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  Ids out;
  for (std::size_t i = 0; i < std::min(limit, scored.size()); ++i) out.push_back(scored[i].first);
  return out;
}

int run(int rows, std::size_t dimension, int runs) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("sorvi-vector-bench-{}", ::getpid());
  fs::create_directories(dir);
  Result<db::CatalogDb> opened = db::open_database(dir / "sorvi.db");
  if (!opened) {
    fmt::print(stderr, "open: {}\n", opened.error().full_text());
    return 1;
  }
  db::CatalogDb& db = *opened;
  build_catalogue(db, rows);

  std::mt19937 random(768);
  std::vector<std::int64_t> ids;
  std::vector<float> vectors;  // row after row, for the plain loop and the floor
  {
    const Timer timer;
    if (!db.lock()->exec("BEGIN")) return 1;
    for (std::int64_t id = 1; id <= rows; ++id) {
      const std::vector<float> vector = unit_vector(random, dimension);
      if (!db::set_clip_embedding(db, id, vector)) return 1;
      ids.push_back(id);
      vectors.insert(vectors.end(), vector.begin(), vector.end());
    }
    if (!db.lock()->exec("COMMIT")) return 1;
    fmt::print("{} rows with {}-dimension embeddings ({:.0f} MB of vectors) stored in {:.0f} ms\n",
               rows, dimension, vectors.size() * 4.0 / 1e6, timer.ms());
  }
  std::vector<std::vector<float>> queries;
  for (int i = 0; i < runs; ++i) queries.push_back(unit_vector(random, dimension));

  db::CatalogReaders readers(dir / "sorvi.db", 2);
  db::ClipVectorIndex index;
  const double before_mb = resident_mb();
  double cold_ms = 0;
  {
    const Timer timer;
    if (!index.rank(readers, queries[0], 80)) return 1;
    cold_ms = timer.ms();
  }
  const double index_mb = resident_mb() - before_mb;

  bool same = true;
  const auto check = [&](const Ids& got, const std::vector<float>& query, std::size_t limit) {
    Result<Ids> expected = db::rank_media_by_clip_embedding(db, query, limit);
    same = same && expected && *expected == got;
  };

  // Medians per method, for the top 80 and for the whole ranking.
  double in_memory[2], plain[2], sqlite[2];
  const std::size_t limits[2] = {80, static_cast<std::size_t>(rows)};
  for (int column = 0; column < 2; ++column) {
    const std::size_t limit = limits[column];
    int q = 0;
    Ids last;
    in_memory[column] =
        median_ms(runs, [&] { last = *index.rank(readers, queries[q++ % runs], limit); });
    check(last, queries[(q - 1) % runs], limit);
    q = 0;
    plain[column] =
        median_ms(runs, [&] { last = plain_loop(ids, vectors, queries[q++ % runs], limit); });
    check(last, queries[(q - 1) % runs], limit);
    q = 0;
    sqlite[column] = median_ms(std::max(3, runs / 5), [&] {
      last = *db::rank_media_by_clip_embedding(db, queries[q++ % runs], limit);
    });
  }
  fmt::print("\nranking one query, median ms               top 80   all {}\n", rows);
  const auto line = [](std::string_view method, const double (&ms)[2]) {
    fmt::print("  {:<40} {:>7.1f} {:>8.1f}\n", method, ms[0], ms[1]);
  };
  line("embeddings in memory (search)", in_memory);
  line("plain loop over the same vectors", plain);
  line("SQLite scanning the blobs", sqlite);
  volatile float sink = 0;  // keeps the reading from being optimised away
  const double floor = median_ms(runs, [&] {
    float lanes[16] = {};
    for (std::size_t i = 0; i + 16 <= vectors.size(); i += 16) {
      for (int l = 0; l < 16; ++l) lanes[l] += vectors[i + l];
    }
    sink = sink + std::accumulate(std::begin(lanes), std::end(lanes), 0.0f);
  });
  fmt::print("  {:<40} {:>7.1f}\n", "memory floor: one thread reading them", floor);

  double reload_ms = 0;
  {
    if (!db::set_clip_embedding(db, 1, unit_vector(random, dimension))) return 1;
    const Timer timer;
    if (!index.rank(readers, queries[0], 80)) return 1;
    reload_ms = timer.ms();
  }
  fmt::print(
      "\nfirst search, loading the vectors: {:.0f} ms; again after one embedding changed: {:.0f} "
      "ms\n",
      cold_ms, reload_ms);
  fmt::print("memory held by the kept vectors: {:.0f} MB\n", index_mb);
  fmt::print("rankings equal to the catalogue's: {}\n", same ? "yes" : "NO");

  // The commands' connection while searches run.
  {
    std::int64_t next = 0;
    const auto read_one = [&] { (void)db::get_media_item_by_id(db, 1 + next++ % rows); };
    const auto write_one = [&] {
      (void)db::set_clip_embedding(db, 1 + next++ % rows, unit_vector(random, dimension));
    };
    struct Timing {
      double median_ms = 0;
      double slowest_ms = 0;
    };
    const auto time = [&](const auto& body, int times) {
      std::vector<double> all;
      for (int i = 0; i < times; ++i) {
        const Timer timer;
        body();
        all.push_back(timer.ms());
      }
      return Timing{median(all), *std::max_element(all.begin(), all.end())};
    };
    const int times = runs * 20;
    const Timing read_alone = time(read_one, times);
    const Timing write_alone = time(write_one, times);
    db::ClipVectorIndex empty_index;
    std::atomic<bool> stop = false;
    std::atomic<int> searches = 0;
    std::thread searching([&] {
      for (int q = 0; !stop.load(); ++q) {
        (void)empty_index.rank(readers, queries[q % runs], 80);
        ++searches;
      }
    });
    const Timing read_during = time(read_one, times);
    const Timing write_during = time(write_one, times);
    stop = true;
    searching.join();
    fmt::print("\non the commands' connection, ms        alone (slowest)   during {} searches "
               "(slowest)\n",
               searches.load());
    for (const auto& [what, alone, during] :
         {std::tuple{"one-row read", read_alone, read_during},
          std::tuple{"one-row write", write_alone, write_during}}) {
      fmt::print("  {:<36} {:>7.2f} ({:>6.2f})   {:>7.2f} ({:>6.2f})\n", what, alone.median_ms,
                 alone.slowest_ms, during.median_ms, during.slowest_ms);
    }
  }

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return same ? 0 : 1;
}

}  // namespace
}  // namespace sorvi::bench

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100'000;
  const std::size_t dimension = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 768;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 15;
  return sorvi::bench::run(rows, dimension, runs);
}
