#pragma once
// Poisonable<T>: a value behind a mutex that remembers when a holder failed. When an
// exception (a panic) unwinds through a guard, the lock is released all the same and
// marked poisoned; later lockers are refused, so no one works on a value that a failed
// holder may have left half changed. A value that knows how to make itself whole again
// (set_repair) is repaired by the next locker instead, and the poison cleared; without
// a repair, or when the repair fails, the poison stays for good.
//
// Safe for concurrent use. Not re-entrant: a thread must not lock it twice.

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

#include "base/app_error.h"
#include "base/panic.h"

namespace sorvi {

inline constexpr std::string_view kPoisonedLockText = "poisoned lock: another task failed inside";

template <class T>
class Poisonable {
 public:
  template <class... Args>
  explicit Poisonable(Args&&... args) : value_(std::forward<Args>(args)...) {}

  Poisonable(const Poisonable&) = delete;
  Poisonable& operator=(const Poisonable&) = delete;

  // Makes a value that a failed holder left behind whole again, under the lock: true
  // when it did (later lockers are let in), false when it cannot (the lock stays
  // poisoned). A repair that throws leaves the lock poisoned, and its exception goes on
  // up as a panic of the locker.
  using Repair = std::function<bool(T&)>;

  // Set before the value is shared.
  void set_repair(Repair repair) { repair_ = std::move(repair); }

  // Holds the lock; marks the owner poisoned when destroyed by an unwinding exception.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;

    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > exceptions_at_entry_) {
        owner_->poisoned_.store(true);
      }
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Poisonable;
    explicit Guard(Poisonable& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}

    Poisonable* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  // Waits for the lock. A poisoned lock is repaired first; one that stays poisoned
  // gives the error "poisoned lock: another task failed inside" (after the lock was
  // taken and released again).
  Result<Guard> lock() {
    Guard guard(*this);
    if (poisoned_.load() && !repaired(guard)) {
      return fail(AppError(std::string(kPoisonedLockText)));
    }
    return guard;
  }

  // The same, for locks whose poisoning is itself a bug worth a panic.
  Guard lock_or_panic(std::source_location where = std::source_location::current()) {
    Guard guard(*this);
    if (poisoned_.load() && !repaired(guard)) panic(std::string(kPoisonedLockText), where);
    return guard;
  }

  bool is_poisoned() const { return poisoned_.load(); }

 private:
  // Runs the repair with the lock held (by `guard`); clears the poison when it worked.
  bool repaired(const Guard& guard) {
    if (!repair_ || !repair_(*guard)) return false;
    poisoned_.store(false);
    return true;
  }

  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  Repair repair_;  // fixed before the value is shared
  T value_;        // guarded by mutex_
};

}  // namespace sorvi
