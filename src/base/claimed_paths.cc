/*
 * Keeps the claimed paths in one process-wide multiset behind a mutex: a PathClaim adds its paths
 * when built and removes the same ones when destroyed.
 */
#include "base/claimed_paths.h"

#include <mutex>
#include <set>

namespace sorvi {

namespace {

class Claims {
 public:
  void add(const std::vector<std::string>& paths) {
    std::lock_guard guard(mutex_);
    paths_.insert(paths.begin(), paths.end());
  }
  void remove(const std::vector<std::string>& paths) {
    std::lock_guard guard(mutex_);
    for (const std::string& path : paths) {
      // Erasing by iterator removes one entry; erasing by value would remove all equal ones, so
      // the first of two claims to end would release both.
      if (const auto found = paths_.find(path); found != paths_.end()) paths_.erase(found);
    }
  }
  bool contains(std::string_view path) const {
    std::lock_guard guard(mutex_);
    return paths_.contains(path);
  }

 private:
  mutable std::mutex mutex_;
  std::multiset<std::string, std::less<>> paths_;  // guarded by mutex_
};

Claims& claims() {
  static Claims all;
  return all;
}

}  // namespace

PathClaim::PathClaim(std::vector<std::string> paths) : paths_(std::move(paths)) {
  claims().add(paths_);
}

PathClaim::~PathClaim() { claims().remove(paths_); }

bool is_claimed_path(std::string_view path) { return claims().contains(path); }

}  // namespace sorvi
