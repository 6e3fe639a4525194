#pragma once
// CatalogLooks: the second look (second_look.h) at catalogue rows, from their stored
// thumbnails. A look, once taken, is kept in the catalogue with what it was taken from
// (db/look_signatures.h), so later analyses read it instead of the thumbnail; a changed
// file or thumbnail is looked at afresh. Looks that are missing are taken from the
// thumbnails on several threads. A row without a readable thumbnail has no look and is
// alike to nothing: without a second look nothing is linked.
//
// prepare() from one thread at a time; alike() from any number between prepare()
// calls.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/analysis/media_row.h"
#include "core/analysis/second_look.h"
#include "core/db/catalog_db.h"
#include "core/media/look_signature.h"

namespace sorvi::analysis {

class CatalogLooks final : public SecondLook {
 public:
  // `rows` are the rows the groupings are given; borrowed, as is `db`, for the life of
  // the object.
  CatalogLooks(db::CatalogDb& db, std::span<const MediaRow> rows);

  // Reads the stored looks of the rows, takes the missing and stale ones from the
  // thumbnails and stores them. Fails only with the catalogue's error of the read; a
  // failed store costs the next analysis the same thumbnail reads, nothing more.
  Status prepare(std::span<const std::size_t> rows) override;

  bool alike(std::size_t a, std::size_t b) const override;

 private:
  db::CatalogDb& db_;
  const std::span<const MediaRow> rows_;
  std::vector<std::size_t> prepared_;                       // sorted row positions
  std::vector<std::optional<media::LookSignature>> looks_;  // of prepared_[k]

  const std::optional<media::LookSignature>* look_of(std::size_t row) const;
};

}  // namespace sorvi::analysis
