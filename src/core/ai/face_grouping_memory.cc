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

FaceGroupingMemory::StillGrouped FaceGroupingMemory::still_grouped(
    const std::vector<Face>& grouped, const std::vector<std::size_t>& group_of,
    const std::vector<Face>& now) {
  StillGrouped out;
  std::vector<std::size_t> kept;
  std::size_t at = 0;
  for (std::size_t k = 0; k < now.size(); ++k) {
    while (at < grouped.size() && grouped[at].id < now[k].id) ++at;
    if (at == grouped.size() || grouped[at] != now[k]) continue;
    out.at.push_back(k);
    kept.push_back(group_of[at]);
  }
  out.group_of = numbered_in_order(kept);
  return out;
}

std::optional<std::vector<std::size_t>> FaceGroupingMemory::from_kept(
    const std::vector<Face>& faces) {
  if (faces == faces_) return group_of_;
  // Every face kept as it was: the groups it was in.
  if (faces.empty()) return std::nullopt;
  StillGrouped still = still_grouped(faces_, group_of_, faces);
  if (still.at.size() != faces.size()) return std::nullopt;
  faces_ = faces;
  group_of_ = std::move(still.group_of);
  return group_of_;
}

std::optional<std::vector<std::size_t>> FaceGroupingMemory::kept_groups(
    const std::vector<Face>& faces) {
  std::lock_guard hold(mutex_);
  if (grouping_) return std::nullopt;
  return from_kept(faces);
}

Result<std::vector<std::size_t>> FaceGroupingMemory::groups(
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
  Result<std::vector<std::size_t>> fresh = group_faces(embeddings());
  if (!fresh) return fresh;
  std::lock_guard hold(mutex_);
  faces_ = faces;
  group_of_ = *fresh;
  return fresh;
}

}  // namespace sorvi::ai
