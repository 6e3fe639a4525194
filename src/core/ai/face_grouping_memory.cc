#include "core/ai/face_grouping_memory.h"

#include <algorithm>
#include <functional>
#include <map>

namespace sorvi::ai {
namespace {

// The groups of `group_of` renumbered in the order of their first face.
std::vector<std::size_t> numbered_in_order(const std::vector<std::size_t>& group_of) {
  std::map<std::size_t, std::size_t> numbers;
  std::vector<std::size_t> out;
  out.reserve(group_of.size());
  for (std::size_t group : group_of) {
    out.push_back(numbers.try_emplace(group, numbers.size()).first->second);
  }
  return out;
}

}  // namespace

std::uint64_t FaceGroupingMemory::fingerprint(std::string_view embedding_blob) {
  return std::hash<std::string_view>{}(embedding_blob);
}

std::optional<std::vector<std::size_t>> FaceGroupingMemory::from_kept(
    const std::vector<Face>& faces) {
  if (faces == faces_) return group_of_;
  // Every face kept as it was: the groups it was in.
  std::vector<std::size_t> kept;
  kept.reserve(faces.size());
  std::size_t at = 0;
  for (const Face& face : faces) {
    while (at < faces_.size() && faces_[at].id < face.id) ++at;
    if (at == faces_.size() || faces_[at] != face) return std::nullopt;
    kept.push_back(group_of_[at]);
  }
  if (faces.empty()) return std::nullopt;
  faces_ = faces;
  group_of_ = numbered_in_order(kept);
  return group_of_;
}

std::vector<std::size_t> FaceGroupingMemory::groups(
    const std::vector<Face>& faces, const std::function<FaceEmbeddings()>& embeddings) {
  {
    std::unique_lock hold(mutex_);
    grouped_.wait(hold, [this] { return !grouping_; });
    if (std::optional<std::vector<std::size_t>> kept = from_kept(faces)) return std::move(*kept);
    grouping_ = true;
  }
  // The next caller goes on however this grouping ends, a failure or a panic included.
  struct Ended {
    FaceGroupingMemory& memory;
    ~Ended() {
      {
        std::lock_guard hold(memory.mutex_);
        memory.grouping_ = false;
      }
      memory.grouped_.notify_all();
    }
  } ended{*this};
  std::vector<std::size_t> fresh = group_faces(embeddings());
  std::lock_guard hold(mutex_);
  faces_ = faces;
  group_of_ = fresh;
  return fresh;
}

}  // namespace sorvi::ai
