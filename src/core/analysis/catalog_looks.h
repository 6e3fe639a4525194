#pragma once
// CatalogLooks: the second look (second_look.h) at catalogue rows, from their stored
// thumbnails. Indexing keeps the look of every thumbnail it writes; a look, once taken
// here, is kept too, with what it was taken from (db/look_signatures.h), so later
// analyses read it instead of the thumbnail; a changed file or thumbnail is looked at
// afresh. Looks that are missing (rows indexed by builds before, thumbnails made
// elsewhere) are taken from the thumbnails on every core. A row without a readable
// thumbnail has no look and is alike to nothing: without a second look nothing is
// linked.
//
// The catalogue is reached a short step at a time (db/catalog_steps.h): no lock is held
// while thumbnails are read, and looks are read and kept a few hundred at a time.
//
// take_missing() and prepare() from one thread at a time; alike() from any number
// between prepare() calls.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/app_error.h"
#include "core/analysis/media_row.h"
#include "core/analysis/second_look.h"
#include "core/db_engine/catalog_steps.h"
#include "core/db/look_signatures.h"
#include "core/media/look_comparison.h"
#include "core/media/look_signature.h"
#include "core/media/memory_budget.h"

namespace sorvi::analysis {

// What one row prepared for the groupings holds at most: its look's views with what
// comparing them takes (media::PreparedView), and what the groupings index of them.
inline constexpr std::size_t kPreparedRowBytes = 16 << 10;

// What the looks prepared by every analysis of the process (a duplicate analysis, which
// takes turns with the others, and the highlight recompute beside it) hold together:
// one batch of kLookBatch rows. An analysis that finds no room waits in prepare(),
// holding no look, until another prepares a smaller batch or is done with its looks.
media::MemoryBudget& prepared_looks_budget();

// Looks taken between two progress reports.
inline constexpr std::size_t kLooksPerBatch = 1024;
// Looks kept per transaction, and items whose looks are read per step: each under a
// hold of the catalogue of its own, short enough that the commands of a page waiting
// behind it do not notice.
inline constexpr std::size_t kLooksPerTransaction = 64;
inline constexpr std::size_t kIdsPerStep = 512;

// A look as an analysis read it, told again by a later read: a fingerprint of the
// stored look, one that stands for an item without a thumbnail (no look, nothing to
// take), or one of the thumbnail file that could not be read, as it was before the
// read (its file, size and times, or that there was none: a read of the file in that
// state fails again). None for a look that only a thumbnail file could give, which a
// later read may find otherwise.
using LookFingerprint = std::optional<std::uint64_t>;

// The fingerprints of the present looks of these items, by id; an item gone has none.
// An item with a thumbnail and no stored look of it has the fingerprint of its
// thumbnail file as it is now, the same as an earlier read that could not read the
// file told, when the file is as it was then. Reads a step of kIdsPerStep items at a
// time; fails with the catalogue's error.
Result<std::unordered_map<std::int64_t, LookFingerprint>> look_fingerprints_now(
    const db::CatalogSteps& catalog, std::span<const std::int64_t> ids);

class CatalogLooks final : public SecondLook {
 public:
  // Told how many of the looks to take are taken: (taken, to take). A failure stops the
  // taking there, with that failure.
  using Progress = std::function<Status(std::uint64_t, std::uint64_t)>;

  // `rows` are the rows the groupings are given; borrowed for the life of the object, as
  // is `budget`, which the prepared rows' looks are held under.
  CatalogLooks(db::CatalogSteps catalog, std::span<const MediaRow> rows,
               media::MemoryBudget& budget = prepared_looks_budget());

  // Takes and keeps, ahead of the groupings, the looks these rows lack, so that a long
  // wait can be shown: `progress` hears (0, n) first and then after every batch of
  // kLooksPerBatch looks, but nothing when there is no look to take. Fails with the
  // catalogue's error of the read, or with the failure `progress` answers; a batch that
  // cannot be kept is reported on standard error and taken again by the next analysis.
  Status take_missing(std::span<const std::size_t> rows, const Progress& progress);

  // Reads the stored looks of the rows, takes the missing and stale ones from the
  // thumbnails and stores them. First lets the rows prepared before go, then waits for
  // room for these in the budget (kPreparedRowBytes each), which they hold until the
  // next prepare() or the end of the object; no catalogue lock is held while it waits.
  // Fails only with the catalogue's error of the read; a failed store costs the next
  // analysis the same thumbnail reads, nothing more.
  Status prepare(std::span<const std::size_t> rows) override;

  bool alike(std::size_t a, std::size_t b, Scrutiny scrutiny) const override;
  bool colourless(std::size_t row) const override;
  std::optional<bool> colourless_when_prepared(std::size_t row) const override;
  bool gives_looks() const override { return true; }
  const media::PreparedLook* look(std::size_t row) const override;

  // Whether every look this object handed out was read as stored: none was taken, or
  // wanted and not had, from a thumbnail, whose file an analysis run later could find
  // otherwise.
  bool used_stored_looks_only() const { return !looked_at_thumbnails_; }

  // By media item id, the fingerprint of the look each row prepared so far was given
  // (of its thumbnail file where that could not be read): none for one whose look came
  // from a thumbnail file, whose row was gone, or that was read twice and found
  // changed.
  const std::unordered_map<std::int64_t, LookFingerprint>& looks_seen() const {
    return seen_;
  }

  // Of looks_seen, the items whose fingerprint is of a thumbnail file that could not be
  // read (LookFingerprint): no change to the catalogue tells of a change to the file,
  // so whoever relies on such a fingerprint reads it again (look_fingerprints_now).
  const std::unordered_set<std::int64_t>& thumbnails_unread() const { return unread_; }

  // Follows the catalogue's generation (db/grouping_inputs.h) from `known` through the
  // looks this object keeps from now on: a kept run then names the catalogue as its own
  // looks left it, not as it was before them, and the next analysis need not check
  // again what the run itself changed.
  void follow_generation(std::optional<std::int64_t> known) { followed_generation_ = known; }

  // The generation the catalogue came to from the one followed by this object's kept
  // looks alone; none once another change came between, or a store failed.
  std::optional<std::int64_t> followed_generation() const { return followed_generation_; }

 private:
  // Takes the looks from the thumbnails on every core, keeps those it could take, and
  // remembers the rows whose thumbnail could not be read. The looks, by entry.
  std::vector<std::optional<media::LookSignature>> take_and_keep(
      std::span<const db::LookSource> missing);

  const db::CatalogSteps catalog_;
  const std::span<const MediaRow> rows_;
  media::MemoryBudget& budget_;
  // Of budget_, for the rows prepared; declared before looks_, so given back after
  // them.
  media::MemoryBudget::Reservation held_;
  // Media items whose thumbnail could not be read by this object, with the fingerprint
  // of the file as it was: not tried again.
  std::unordered_map<std::int64_t, LookFingerprint> unreadable_;
  bool looked_at_thumbnails_ = false;
  std::optional<std::int64_t> followed_generation_;
  std::unordered_map<std::int64_t, LookFingerprint> seen_;
  std::unordered_set<std::int64_t> unread_;
  void saw(std::int64_t id, LookFingerprint look);
  void saw_unread(std::int64_t id, LookFingerprint look);
  std::vector<std::size_t> prepared_;                      // sorted row positions
  std::vector<std::optional<media::PreparedLook>> looks_;  // of prepared_[k]
  // By row position: whether its picture had no colour when it was last prepared.
  enum class Colour : std::uint8_t { kUnknown, kColoured, kColourless };
  std::vector<Colour> colour_of_row_;
  // By row position, the slot of its look in looks_, or kNoSlot: the groupings ask
  // about a pair of rows many times over.
  static constexpr std::uint32_t kNoSlot = UINT32_MAX;
  std::vector<std::uint32_t> slot_of_row_;

  const std::optional<media::PreparedLook>* look_of(std::size_t row) const;
};

}  // namespace sorvi::analysis
