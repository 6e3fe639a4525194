#pragma once
// The highlight recompute's results: a score and a duplicate-extra flag per media item.

#include <cstdint>
#include <vector>

#include "base/app_error.h"
#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

struct HighlightUpdate {
  std::int64_t media_item_id = 0;
  double highlight_score = 0;
  bool is_duplicate_extra = false;
};

// Writes every update in one transaction: all of them or, when one fails, none. An id
// with no row changes nothing. Holds the CatalogDb's lock throughout; an empty list
// takes no lock.
Status store_highlight_scores(CatalogDb& db, const std::vector<HighlightUpdate>& updates);

}  // namespace sorvi::db
