#include "core/analysis/catalog_looks.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/db/look_signatures.h"

namespace sorvi::analysis {
namespace {

// A look still to be taken from a thumbnail.
struct Missing {
  std::size_t slot;  // in looks_
  std::int64_t media_item_id;
  std::string thumbnail;
  std::string source;
};

unsigned reader_count(std::size_t missing) {
  // Below this many, starting threads costs more than the reads.
  if (missing < 16) return 1;
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Takes the looks from the thumbnails, a thumbnail per step from a shared counter.
std::vector<std::optional<media::LookSignature>> take_looks(const std::vector<Missing>& missing) {
  std::vector<std::optional<media::LookSignature>> taken(missing.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k = next++; k < missing.size(); k = next++) {
      // An unreadable thumbnail leaves the row without a look: it links nothing.
      if (Result<media::LookSignature> look = media::look_of_thumbnail(missing[k].thumbnail)) {
        taken[k] = std::move(*look);
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < reader_count(missing.size()); ++t) helpers.emplace_back(work);
    work();
  }
  return taken;
}

}  // namespace

CatalogLooks::CatalogLooks(db::CatalogDb& db, std::span<const MediaRow> rows)
    : db_(db), rows_(rows) {}

Status CatalogLooks::prepare(std::span<const std::size_t> rows) {
  prepared_.assign(rows.begin(), rows.end());
  std::sort(prepared_.begin(), prepared_.end());
  prepared_.erase(std::unique(prepared_.begin(), prepared_.end()), prepared_.end());
  looks_.assign(prepared_.size(), std::nullopt);

  std::vector<std::int64_t> ids;
  for (std::size_t row : prepared_) ids.push_back(rows_[row].id);
  Result<std::vector<db::LookSource>> sources = db::load_look_sources(db_, ids);
  if (!sources) return fail(std::move(sources.error()));
  std::unordered_map<std::int64_t, const db::LookSource*> source_of;
  for (const db::LookSource& source : *sources) source_of[source.media_item_id] = &source;

  std::vector<Missing> missing;
  for (std::size_t slot = 0; slot < prepared_.size(); ++slot) {
    const auto found = source_of.find(rows_[prepared_[slot]].id);
    if (found == source_of.end()) continue;  // deleted since the rows were read
    const db::LookSource& source = *found->second;
    if (source.look) {
      looks_[slot] = media::decode_look(*source.look);
      if (looks_[slot]) continue;
    }
    if (source.thumbnail_path) {
      missing.push_back({slot, source.media_item_id, *source.thumbnail_path, source.source});
    }
  }
  if (missing.empty()) return {};

  std::vector<std::optional<media::LookSignature>> taken = take_looks(missing);
  std::vector<db::StoredLook> to_store;
  for (std::size_t k = 0; k < missing.size(); ++k) {
    if (!taken[k]) continue;
    to_store.push_back(
        {missing[k].media_item_id, missing[k].source, media::encode_look(*taken[k])});
    looks_[missing[k].slot] = std::move(taken[k]);
  }
  if (Status stored = db::store_looks(db_, to_store); !stored) {
    // The looks are in hand for this analysis; the next one takes them again.
    fmt::print(stderr, "[looks] keep failed looks={} error={}\n", to_store.size(),
               stored.error().full_text());
  }
  return {};
}

const std::optional<media::LookSignature>* CatalogLooks::look_of(std::size_t row) const {
  const auto found = std::lower_bound(prepared_.begin(), prepared_.end(), row);
  if (found == prepared_.end() || *found != row) return nullptr;
  return &looks_[static_cast<std::size_t>(found - prepared_.begin())];
}

bool CatalogLooks::alike(std::size_t a, std::size_t b) const {
  const std::optional<media::LookSignature>* look_a = look_of(a);
  const std::optional<media::LookSignature>* look_b = look_of(b);
  return look_a && look_b && *look_a && *look_b && media::looks_alike(**look_a, **look_b);
}

}  // namespace sorvi::analysis
