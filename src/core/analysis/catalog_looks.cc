#include "core/analysis/catalog_looks.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/cores.h"
#include "base/spread_work.h"
#include "core/analysis/look_batches.h"
#include "core/media/thumbnail_file.h"
#include "core/system/file_bytes.h"

namespace sorvi::analysis {
namespace {

// Looks taken from thumbnails, or decoded from stored ones, per thread at least: below
// that, starting a thread costs more than the looks.
constexpr std::size_t kThumbnailsPerThread = 8;
constexpr std::size_t kStoredLooksPerThread = 64;

// Stands for an item without a thumbnail: a value std::hash is as unlikely to give as
// any other.
constexpr std::uint64_t kNoThumbnail = 0x9e3779b97f4a7c15ULL;

LookFingerprint fingerprint_of(const db::LookSource& source) {
  if (source.look) return std::hash<std::string_view>{}(*source.look);
  if (!source.thumbnail_path) return kNoThumbnail;
  return std::nullopt;
}

// A thumbnail file as a read of it would find it, told without reading it: its file,
// size and times of writing and of change, or that there is none. A file written again
// or put in its place tells otherwise.
std::string thumbnail_state(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "none";
  return fmt::format("{}:{}:{:o}:{}:{}.{}:{}.{}", info.st_dev, info.st_ino, info.st_mode,
                     info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ctim.tv_sec,
                     info.st_ctim.tv_nsec);
}

// Whether a thumbnail whose look could not be taken failed by what its file is (none,
// not a file, too large, bytes that give no look), which fails again while the file
// stays as it was, rather than by its reading, which may pass (a read error, too many
// files open).
bool failed_by_its_file(const std::string& path) {
  struct stat info {};
  // Gone since its state was told: that state tells otherwise later.
  if (::stat(path.c_str(), &info) != 0) return true;
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > media::kThumbnailFileLimit) {
    return true;
  }
  return static_cast<bool>(system::read_small_file(path, media::kThumbnailFileLimit));
}

// The fingerprint of an item whose thumbnail could not be read, in the state `state`
// (thumbnail_state, told before the read): a read of the same file in the same state
// fails again.
LookFingerprint unread_fingerprint(const db::LookSource& source, std::string_view state) {
  return std::hash<std::string>{}(fmt::format("unread\x1f{}\x1f{}", source.source, state));
}

// Takes the looks from the thumbnails on every core; of each thumbnail that could not
// be read by what its file is, the fingerprint of the state it was in
// (unread_fingerprint) in `unread`, of one whose reading failed none.
std::vector<std::optional<media::LookSignature>> take_looks(
    std::span<const db::LookSource> missing, std::vector<LookFingerprint>& unread) {
  std::vector<std::optional<media::LookSignature>> taken(missing.size());
  unread.assign(missing.size(), std::nullopt);
  spread_work(missing.size(), usable_cores(), kThumbnailsPerThread, [&](std::size_t k) {
    // Told before the read: a file written after it then tells otherwise later, while a
    // file written between the two is only read once more than needed.
    const std::string state = thumbnail_state(*missing[k].thumbnail_path);
    // An unreadable thumbnail leaves the row without a look: it links nothing.
    if (Result<media::LookSignature> look = media::look_of_thumbnail(*missing[k].thumbnail_path)) {
      taken[k] = std::move(*look);
    } else if (failed_by_its_file(*missing[k].thumbnail_path)) {
      unread[k] = unread_fingerprint(missing[k], state);
    }
  });
  return taken;
}

// Reads the look sources of the ids a step of kIdsPerStep at a time, each step under a
// hold of its own, so that a command waiting for the catalogue waits for one step at
// most.
template <class Read>
Result<std::vector<db::LookSource>> read_in_steps(const db::CatalogSteps& catalog,
                                                  std::span<const std::int64_t> ids,
                                                  const Read& read) {
  std::vector<db::LookSource> sources;
  for (std::size_t from = 0; from < ids.size(); from += kIdsPerStep) {
    const std::span<const std::int64_t> step =
        ids.subspan(from, std::min(kIdsPerStep, ids.size() - from));
    Result<std::vector<db::LookSource>> read_now =
        catalog.run([&](db::CatalogDb& db) { return read(db, step); });
    if (!read_now) return fail(std::move(read_now.error()));
    std::move(read_now->begin(), read_now->end(), std::back_inserter(sources));
  }
  return sources;
}

}  // namespace

Result<std::unordered_map<std::int64_t, LookFingerprint>> look_fingerprints_now(
    const db::CatalogSteps& catalog, std::span<const std::int64_t> ids) {
  Result<std::vector<db::LookSource>> sources =
      read_in_steps(catalog, ids, [](db::CatalogDb& db, std::span<const std::int64_t> step) {
        return db::load_look_sources(db, step);
      });
  if (!sources) return fail(std::move(sources.error()));
  std::unordered_map<std::int64_t, LookFingerprint> out;
  out.reserve(sources->size());
  for (const db::LookSource& source : *sources) {
    // A thumbnail with no stored look of it: as the file is now, which an earlier read
    // that could not take its look told the same way.
    out.emplace(source.media_item_id,
                source.look || !source.thumbnail_path
                    ? fingerprint_of(source)
                    : unread_fingerprint(source, thumbnail_state(*source.thumbnail_path)));
  }
  return out;
}

void CatalogLooks::saw(std::int64_t id, LookFingerprint look) {
  const auto [at, added] = seen_.try_emplace(id, look);
  if (!added && at->second != look) at->second = std::nullopt;
}

void CatalogLooks::saw_unread(std::int64_t id, LookFingerprint look) {
  saw(id, look);
  // None where the reading failed: nothing to tell again.
  if (look) unread_.insert(id);
}

media::MemoryBudget& prepared_looks_budget() {
  static media::MemoryBudget budget(kLookBatch * kPreparedRowBytes);
  return budget;
}

CatalogLooks::CatalogLooks(db::CatalogSteps catalog, std::span<const MediaRow> rows,
                           media::MemoryBudget& budget)
    : catalog_(std::move(catalog)), rows_(rows), budget_(budget) {}

std::vector<std::optional<media::LookSignature>> CatalogLooks::take_and_keep(
    std::span<const db::LookSource> missing) {
  if (!missing.empty()) looked_at_thumbnails_ = true;
  std::vector<LookFingerprint> unread;
  std::vector<std::optional<media::LookSignature>> taken = take_looks(missing, unread);
  std::vector<db::StoredLook> to_store;
  for (std::size_t k = 0; k < missing.size(); ++k) {
    if (!taken[k]) {
      unreadable_.emplace(missing[k].media_item_id, unread[k]);
      continue;
    }
    to_store.push_back(
        {missing[k].media_item_id, missing[k].source, media::encode_look(*taken[k])});
  }
  // A transaction of a few looks at a time: a command waiting for the catalogue waits
  // for one of them at most, not for a whole batch.
  for (std::size_t from = 0; from < to_store.size(); from += kLooksPerTransaction) {
    const std::span<const db::StoredLook> step = std::span(to_store).subspan(
        from, std::min(kLooksPerTransaction, to_store.size() - from));
    Result<db::GenerationsAround> stored = catalog_.run(
        [&](db::CatalogDb& db) { return db::store_looks_telling_generations(db, step); });
    if (!stored) {
      // The looks are in hand for this analysis; the next one takes them again.
      fmt::print(stderr, "[looks] keep failed looks={} error={}\n", step.size(),
                 stored.error().full_text());
      followed_generation_.reset();
      continue;
    }
    // Only a store that began where the last one ended tells that nothing else changed.
    followed_generation_ = followed_generation_ && stored->before == followed_generation_
                               ? stored->after
                               : std::nullopt;
  }
  return taken;
}

Status CatalogLooks::take_missing(std::span<const std::size_t> rows, const Progress& progress) {
  std::vector<std::int64_t> ids;
  ids.reserve(rows.size());
  for (std::size_t row : rows) ids.push_back(rows_[row].id);
  Result<std::vector<db::LookSource>> missing =
      read_in_steps(catalog_, ids, [](db::CatalogDb& db, std::span<const std::int64_t> step) {
        return db::load_looks_to_take(db, step, media::kLookFormat);
      });
  if (!missing) return fail(std::move(missing.error()));
  std::erase_if(*missing, [&](const db::LookSource& source) {
    return unreadable_.contains(source.media_item_id);
  });
  if (missing->empty()) return {};
  const std::uint64_t total = missing->size();
  if (Status going_on = progress(0, total); !going_on) return going_on;
  for (std::size_t done = 0; done < missing->size();) {
    const std::size_t batch = std::min(kLooksPerBatch, missing->size() - done);
    take_and_keep(std::span(*missing).subspan(done, batch));
    done += batch;
    if (Status going_on = progress(done, total); !going_on) return going_on;
  }
  return {};
}

Status CatalogLooks::prepare(std::span<const std::size_t> rows) {
  if (slot_of_row_.size() != rows_.size()) slot_of_row_.assign(rows_.size(), kNoSlot);
  for (std::size_t row : prepared_) slot_of_row_[row] = kNoSlot;
  prepared_.assign(rows.begin(), rows.end());
  std::sort(prepared_.begin(), prepared_.end());
  prepared_.erase(std::unique(prepared_.begin(), prepared_.end()), prepared_.end());
  // The looks held so far go before the wait: an analysis that waits holds none, so
  // none waits for another that waits.
  looks_.clear();
  held_ = {};
  held_ = budget_.reserve(prepared_.size() * kPreparedRowBytes);
  looks_.assign(prepared_.size(), std::nullopt);
  for (std::size_t slot = 0; slot < prepared_.size(); ++slot) {
    slot_of_row_[prepared_[slot]] = static_cast<std::uint32_t>(slot);
  }

  std::vector<std::int64_t> ids;
  for (std::size_t row : prepared_) ids.push_back(rows_[row].id);
  Result<std::vector<db::LookSource>> sources =
      read_in_steps(catalog_, ids, [](db::CatalogDb& db, std::span<const std::int64_t> step) {
        return db::load_look_sources(db, step);
      });
  if (!sources) return fail(std::move(sources.error()));
  std::unordered_map<std::int64_t, const db::LookSource*> source_of;
  for (const db::LookSource& source : *sources) source_of[source.media_item_id] = &source;
  std::vector<const db::LookSource*> source_of_slot(prepared_.size(), nullptr);
  for (std::size_t slot = 0; slot < prepared_.size(); ++slot) {
    const auto found = source_of.find(rows_[prepared_[slot]].id);
    if (found != source_of.end()) source_of_slot[slot] = found->second;
  }
  // Decoding and preparing a stored look costs tens of microseconds, thousands of them
  // a batch: on every core, as looks taken from thumbnails are.
  spread_work(prepared_.size(), usable_cores(), kStoredLooksPerThread, [&](std::size_t slot) {
    const db::LookSource* source = source_of_slot[slot];
    if (source == nullptr || !source->look) return;
    if (const std::optional<media::LookSignature> look = media::decode_look(*source->look)) {
      looks_[slot] = media::prepare_look(*look);
    }
  });

  std::vector<db::LookSource> missing;
  std::vector<std::size_t> missing_slots;
  for (std::size_t slot = 0; slot < prepared_.size(); ++slot) {
    const std::int64_t id = rows_[prepared_[slot]].id;
    if (source_of_slot[slot] == nullptr) {  // deleted since the rows were read
      saw(id, std::nullopt);
      continue;
    }
    const db::LookSource& source = *source_of_slot[slot];
    if (looks_[slot]) {  // from its stored look
      saw(id, fingerprint_of(source));
      continue;
    }
    if (!source.thumbnail_path) {
      saw(id, fingerprint_of(source));
      continue;
    }
    if (const auto unread = unreadable_.find(id); unread != unreadable_.end()) {
      looked_at_thumbnails_ = true;
      saw_unread(id, unread->second);
      continue;
    }
    missing.push_back(source);
    missing_slots.push_back(slot);
  }
  if (!missing.empty()) {
    std::vector<std::optional<media::LookSignature>> taken = take_and_keep(missing);
    for (std::size_t k = 0; k < missing.size(); ++k) {
      const std::int64_t id = missing[k].media_item_id;
      if (taken[k]) {
        // A look from the file, which a later read may find otherwise.
        saw(id, std::nullopt);
        looks_[missing_slots[k]] = media::prepare_look(*taken[k]);
      } else {
        saw_unread(id, unreadable_.at(id));
      }
    }
  }
  if (colour_of_row_.size() != rows_.size()) colour_of_row_.assign(rows_.size(), Colour::kUnknown);
  for (std::size_t slot = 0; slot < prepared_.size(); ++slot) {
    const std::optional<media::PreparedLook>& look = looks_[slot];
    colour_of_row_[prepared_[slot]] =
        look && media::looks_colourless(*look) ? Colour::kColourless : Colour::kColoured;
  }
  return {};
}

const std::optional<media::PreparedLook>* CatalogLooks::look_of(std::size_t row) const {
  if (row >= slot_of_row_.size() || slot_of_row_[row] == kNoSlot) return nullptr;
  return &looks_[slot_of_row_[row]];
}

bool CatalogLooks::alike(std::size_t a, std::size_t b, Scrutiny scrutiny) const {
  const std::optional<media::PreparedLook>* look_a = look_of(a);
  const std::optional<media::PreparedLook>* look_b = look_of(b);
  if (!look_a || !look_b || !*look_a || !*look_b) return false;
  switch (scrutiny) {
    case Scrutiny::kUsual:
      return media::looks_alike(**look_a, **look_b);
    case Scrutiny::kCopy:
      return media::looks_copies(**look_a, **look_b);
    case Scrutiny::kStrict:
      return media::looks_the_same(**look_a, **look_b);
  }
  return false;
}

const media::PreparedLook* CatalogLooks::look(std::size_t row) const {
  const std::optional<media::PreparedLook>* found = look_of(row);
  return found && *found ? &**found : nullptr;
}

bool CatalogLooks::colourless(std::size_t row) const {
  const std::optional<media::PreparedLook>* look = look_of(row);
  return look && *look && media::looks_colourless(**look);
}

std::optional<bool> CatalogLooks::colourless_when_prepared(std::size_t row) const {
  if (row >= colour_of_row_.size() || colour_of_row_[row] == Colour::kUnknown) return std::nullopt;
  return colour_of_row_[row] == Colour::kColourless;
}

}  // namespace sorvi::analysis
