#pragma once
// CatalogMemo: values worked out from the catalogue (the library's statistics, its
// folder groups, trips, event albums), each kept under a key with the catalogue
// generation it was read at (CatalogReaders::generation), and answered again while the
// generation stays the same: the figures a screen shows are worked out once per state
// of the library, however many screens ask for them. A value asked for while it is
// being worked out for the same generation is waited for, not worked out twice (the
// start of the interface asks for some side by side). A failure is not kept.
//
// A computation stopped because its caller no longer waits (base/call_stop.h) is begun
// again by a waiter that still does.
//
// Only values that depend on nothing but the catalogue's content belong here (not on
// the clock, the disk, or the files). Values of an older generation are dropped when a
// newer one is kept; at most kMaxEntries are kept, the oldest dropped first.
//
// Safe for concurrent use.

#include <any>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/app_error.h"
#include "base/call_stop.h"

namespace sorvi::db {

class CatalogMemo {
 public:
  static constexpr std::size_t kMaxEntries = 64;

  // The value kept under `key` for `generation`, or the one `compute()` (returning a
  // Result<T>) works out now, kept unless it failed. `generation` must be taken before
  // the reads `compute` makes, so that a value read after a change is never kept under
  // the generation from before it. A `key` holds values of one type only.
  template <class T, class Compute>
  Result<T> remember(const std::string& key, std::uint64_t generation, Compute&& compute) {
    // None: the computing call was stopped (its caller no longer waits); the waiters
    // then work it out themselves, as if no one had begun.
    using Shared = std::shared_future<std::optional<Result<T>>>;
    for (;;) {
      std::promise<std::optional<Result<T>>> promise;
      Shared shared;
      bool computes = false;
      {
        std::lock_guard lock(mutex_);
        if (Entry* kept = find(key, generation)) {
          shared = std::any_cast<Shared>(kept->value);
        } else {
          shared = promise.get_future().share();
          keep(Entry{key, generation, shared});
          computes = true;
        }
      }
      if (!computes) {
        if (const std::optional<Result<T>>& value = shared.get()) return *value;
        continue;
      }
      std::optional<Result<T>> value;
      try {
        value.emplace(std::forward<Compute>(compute)());
      } catch (...) {
        // A panic: the waiters' futures break and they panic in turn, as they would have
        // computing it themselves; the next asker tries afresh.
        forget(key, generation);
        throw;
      }
      if (!*value) forget(key, generation);
      promise.set_value(!*value && current_call_stop().stop_requested() ? std::nullopt : value);
      return std::move(*value);
    }
  }

  // The value kept under `key` for `generation` when it is worked out already: none
  // while it is being worked out, when it failed, or when none is kept. Never waits.
  template <class T>
  std::optional<T> finished(const std::string& key, std::uint64_t generation) {
    using Shared = std::shared_future<std::optional<Result<T>>>;
    Shared shared;
    {
      std::lock_guard lock(mutex_);
      Entry* kept = find(key, generation);
      if (!kept) return std::nullopt;
      shared = std::any_cast<Shared>(kept->value);
    }
    if (shared.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
    const std::optional<Result<T>>& value = shared.get();
    if (!value || !*value) return std::nullopt;
    return **value;
  }

 private:
  struct Entry {
    std::string key;
    std::uint64_t generation = 0;
    std::any value;  // std::shared_future<std::optional<Result<T>>>
  };

  // Requires mutex_.
  Entry* find(const std::string& key, std::uint64_t generation);
  void keep(Entry entry);
  void forget(const std::string& key, std::uint64_t generation);

  std::mutex mutex_;
  std::deque<Entry> entries_;  // guarded by mutex_; oldest first
};

}  // namespace sorvi::db
