#pragma once
// CatalogSteps: a catalogue that a long job reaches one short step at a time, so that
// the slow work between its steps (reading thumbnails, grouping thousands of rows) holds
// no lock: each step runs under a hold of SharedDb's outer lock of its own, or, for a
// catalogue the caller already has to itself (a test's, a job's private connection),
// directly.
//
// Cheap to copy; safe from any thread when shared, one thread at a time when direct.

#include <optional>
#include <type_traits>
#include <utility>

#include "core/db_engine/catalog_db.h"

namespace sorvi::db {

class CatalogSteps {
 public:
  // Both implicit: either catalogue may be passed where steps are taken.
  // Each step under a hold of the outer lock of `shared`.
  CatalogSteps(SharedDb shared) : shared_(std::move(shared)) {}
  // Each step on `own` as it is; the caller keeps whatever guards it, and `own` outlives
  // the steps.
  CatalogSteps(CatalogDb& own) : own_(&own) {}

  // Runs `step(CatalogDb&)`, which returns a Result<T> or a Status, and returns what it
  // returns; a poisoned lock that cannot be taken back answers its error, and `step`
  // does not run.
  template <class Step>
  auto run(Step&& step) const -> std::invoke_result_t<Step, CatalogDb&> {
    if (own_ != nullptr) return std::forward<Step>(step)(*own_);
    auto guard = shared_->lock();
    if (!guard) return std::unexpected(std::move(guard.error()));
    return std::forward<Step>(step)(**guard);
  }

 private:
  SharedDb shared_;
  CatalogDb* own_ = nullptr;  // not owned
};

}  // namespace sorvi::db
