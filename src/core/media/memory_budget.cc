/*
 * Grants and returns byte reservations against one total guarded by a mutex. A grant adds to the
 * total and to the calling thread's tally; releasing the reservation, by destructor or move
 * assignment, subtracts both and wakes the waiters.
 */
#include "core/media/memory_budget.h"

#include <algorithm>

namespace sorvi::media {

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = other.bytes_;
    holder_ = other.holder_;
  }
  return *this;
}

void MemoryBudget::Reservation::release() {
  // Clearing the pointer first makes a second release do nothing.
  if (MemoryBudget* budget = std::exchange(budget_, nullptr)) budget->give_back(bytes_, holder_);
}

MemoryBudget::Reservation MemoryBudget::reserve(std::size_t bytes) {
  // A default token can never be stopped, so the optional always holds a value here.
  return *reserve(bytes, std::stop_token());
}

std::optional<MemoryBudget::Reservation> MemoryBudget::reserve(std::size_t bytes,
                                                               std::stop_token stop) {
  bytes = std::min(bytes, capacity_);
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  // With capacity 100 and 80 held, a request for 30 waits, unless this thread is already a holder:
  // then the total becomes 110.
  const auto has_room = [&] { return held_ + bytes <= capacity_ || held_by_.contains(me); };
  if (!has_room()) {
    ++waiting_;
    const bool fits = room_.wait(lock, stop, has_room);
    --waiting_;
    if (!fits) return std::nullopt;
  }
  held_ += bytes;
  held_by_[me] += bytes;
  peak_ = std::max(peak_, held_);
  return Reservation(this, bytes, me);
}

std::size_t MemoryBudget::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

std::size_t MemoryBudget::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

// The holder is the thread that reserved, even when another thread drops the reservation.
void MemoryBudget::give_back(std::size_t bytes, std::thread::id holder) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
    const auto by = held_by_.find(holder);
    if ((by->second -= bytes) == 0) held_by_.erase(by);
  }
  // Waiters want different sizes, so waking just one could pick one that still does not fit.
  room_.notify_all();
}

MemoryBudget& file_bytes_budget() {
  static MemoryBudget budget(128u << 20);
  return budget;
}

MemoryBudget& pixel_budget() {
  static MemoryBudget budget(256u << 20);
  return budget;
}

}  // namespace sorvi::media
