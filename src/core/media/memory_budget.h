#pragma once
// MemoryBudget: a bound on the bytes that work running on many threads at once may hold
// together. Indexing reads files whole and decodes pictures on every core; without a
// bound its peak grows with the file sizes and the number of cores. Each holder reserves
// what it is about to hold and waits while the budget has no room; a reservation is
// returned when it is dropped.
//
// A request larger than the whole budget is granted the whole budget once nothing else
// is held, so one huge file still goes through, alone. A thread that already holds part
// of a budget is never made to wait for it: it could be waiting for itself (a picture
// kept while another is decoded), so it is granted at once, beyond the capacity if need
// be. Threads that wait hold nothing of that budget, so no two wait for each other;
// indexing takes its two budgets in one order, file bytes before pixels. A wait may be
// given up (a stop token): the holder that gives up leaves no place behind it.
//
// Safe for concurrent use.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace sorvi::media {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t capacity) : capacity_(capacity) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Bytes held; given back when dropped. Move-only.
  class Reservation {
   public:
    Reservation() = default;
    Reservation(Reservation&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)),
          bytes_(other.bytes_),
          holder_(other.holder_) {}
    Reservation& operator=(Reservation&& other) noexcept;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation() { release(); }

    std::size_t bytes() const { return budget_ ? bytes_ : 0; }

   private:
    friend class MemoryBudget;
    Reservation(MemoryBudget* budget, std::size_t bytes, std::thread::id holder)
        : budget_(budget), bytes_(bytes), holder_(holder) {}
    void release();

    MemoryBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
    std::thread::id holder_;  // the thread that reserved
  };

  // Waits until `bytes` (at most the capacity) fit beside what is held, and holds them.
  Reservation reserve(std::size_t bytes);
  // The same, unless `stop` is requested before the bytes fit: none then, and nothing
  // held or waited for.
  std::optional<Reservation> reserve(std::size_t bytes, std::stop_token stop);

  std::size_t capacity() const { return capacity_; }
  // The most held at once since the budget was made.
  std::size_t peak() const;
  // Threads waiting for room now.
  std::size_t waiting() const;

 private:
  void give_back(std::size_t bytes, std::thread::id holder);

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable_any room_;
  // Guarded by mutex_:
  std::size_t held_ = 0;
  std::size_t peak_ = 0;
  std::size_t waiting_ = 0;
  std::map<std::thread::id, std::size_t> held_by_;  // threads holding something
};

// Indexing's budgets, shared by every thread of the process: file contents held in
// memory (128 MiB), and what decoding holds (256 MiB: a progressive JPEG keeps every DCT
// coefficient while it decodes, 3 to 6 bytes per pixel, so a budget of 128 MiB let only
// one or two large ones decode at once). Indexing holds at most 384 MiB of both however
// large the files and however many cores read them.
MemoryBudget& file_bytes_budget();
MemoryBudget& pixel_budget();

}  // namespace sorvi::media
