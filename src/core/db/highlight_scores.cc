/*
 * Writes scores and flags to media_items row by row, under one lock and in one transaction that is
 * committed only after the last update succeeds.
 */
#include "core/db/highlight_scores.h"

namespace sorvi::db {

Status store_highlight_scores(CatalogDb& db, const std::vector<HighlightUpdate>& updates) {
  if (updates.empty()) return {};
  auto connection = db.lock();
  Result<Transaction> transaction = Transaction::begin(*connection);
  if (!transaction) return fail(std::move(transaction.error()));
  for (const HighlightUpdate& update : updates) {
    Status stored = connection->execute(
        "UPDATE media_items SET highlight_score = ?1, is_duplicate_extra = ?2 WHERE id = ?3",
        update.highlight_score, update.is_duplicate_extra, update.media_item_id);
    // Leaving before the commit also drops the updates already made in this batch.
    if (!stored) return stored;
  }
  return transaction->commit();
}

}  // namespace sorvi::db
