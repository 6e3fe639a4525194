/*
 * Finds, adds and drops memo entries by scanning the whole queue, which kMaxEntries keeps short.
 */
#include "core/db_engine/catalog_memo.h"

#include <algorithm>

namespace sorvi::db {

CatalogMemo::Entry* CatalogMemo::find(const std::string& key, std::uint64_t generation) {
  const auto kept = std::ranges::find_if(
      entries_, [&](const Entry& entry) { return entry.key == key && entry.generation == generation; });
  // The pointer is good only while mutex_ is held, since a later keep or forget may erase the
  // entry.
  return kept == entries_.end() ? nullptr : &*kept;
}

void CatalogMemo::keep(Entry entry) {
  // What was read before the catalogue changed answers no one any more.
  std::erase_if(entries_, [&](const Entry& kept) {
    return kept.generation < entry.generation || kept.key == entry.key;
  });
  if (entries_.size() >= kMaxEntries) entries_.pop_front();
  entries_.push_back(std::move(entry));
}

// Locks mutex_ itself, unlike find and keep, so calling it with the lock held would deadlock.
void CatalogMemo::forget(const std::string& key, std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& kept) {
    return kept.key == key && kept.generation == generation;
  });
}

}  // namespace sorvi::db
