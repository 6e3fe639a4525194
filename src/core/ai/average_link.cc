#include "core/ai/average_link.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <unordered_map>

#include "core/ai/embedding_dot.h"
#include "core/system/free_memory.h"

namespace sorvi::ai {
namespace {

// From this many links on, the lists' pages are given back before the merges: some
// megabytes of small blocks.
constexpr std::size_t kLinksWorthGivingBack = std::size_t{1} << 18;

// Two groups to weigh, as they were when their mean was worked out.
struct Candidate {
  double mean = 0;
  std::uint32_t a = 0, b = 0;  // a < b
  std::uint32_t version_a = 0, version_b = 0;
};

// The most alike pair on top; equal means: the lower numbers first, so the order of
// merges never depends on the queue's own order.
struct LessAlike {
  bool operator()(const Candidate& x, const Candidate& y) const {
    if (x.mean != y.mean) return x.mean < y.mean;
    if (x.a != y.a) return x.a > y.a;
    return x.b > y.b;
  }
};

class Groups {
 public:
  explicit Groups(const EmbeddingRows& rows)
      : rows_(rows),
        parent_(rows.count),
        size_(rows.count, 1),
        version_(rows.count, 0),
        sums_(rows.count),
        room_a_(rows.dimension),
        room_b_(rows.dimension) {
    for (std::size_t i = 0; i < rows.count; ++i) parent_[i] = static_cast<std::uint32_t>(i);
  }

  std::uint32_t find(std::uint32_t face) {
    while (parent_[face] != face) {
      parent_[face] = parent_[parent_[face]];
      face = parent_[face];
    }
    return face;
  }

  bool current(const Candidate& c) {
    return find(c.a) == c.a && find(c.b) == c.b && version_[c.a] == c.version_a &&
           version_[c.b] == c.version_b;
  }

  // The mean similarity of the faces of groups a and b (their roots).
  Candidate weigh(std::uint32_t a, std::uint32_t b) const {
    if (a > b) std::swap(a, b);
    const double dot =
        embedding_dot_wide(sum(a, room_a_.data()), sum(b, room_b_.data()), rows_.dimension);
    return {dot / (static_cast<double>(size_[a]) * size_[b]), a, b, version_[a], version_[b]};
  }

  void merge(std::uint32_t a, std::uint32_t b) {
    // The larger group takes the other in, so few sums are copied.
    const bool a_stays = size_[a] != size_[b] ? size_[a] > size_[b] : a < b;
    const std::uint32_t stays = a_stays ? a : b, goes = a_stays ? b : a;
    std::vector<float>& total = sums_[stays];
    if (total.empty()) {
      const float* own = rows_.row(stays, room_a_.data());
      total.assign(own, own + rows_.dimension);
    }
    const float* added = sum(goes, room_b_.data());
    for (std::size_t i = 0; i < rows_.dimension; ++i) total[i] += added[i];
    std::vector<float>().swap(sums_[goes]);
    size_[stays] += size_[goes];
    parent_[goes] = stays;
    ++version_[stays];
    ++version_[goes];
  }

 private:
  // `room` takes a lone face's embedding when it is held in halves.
  const float* sum(std::uint32_t group, float* room) const {
    return sums_[group].empty() ? rows_.row(group, room) : sums_[group].data();
  }

  const EmbeddingRows& rows_;
  std::vector<std::uint32_t> parent_;
  std::vector<std::uint32_t> size_;
  std::vector<std::uint32_t> version_;
  std::vector<std::vector<float>> sums_;  // of groups of several faces; empty: the face's own
  // Where lone faces held in halves are widened to be weighed.
  mutable std::vector<float> room_a_, room_b_;
};

}  // namespace

std::vector<std::size_t> average_link_groups(const EmbeddingRows& rows,
                                             std::vector<std::vector<AlikeFace>> alike,
                                             float threshold) {
  Groups groups(rows);
  // A hundred thousand faces have a few million links: each list is held only as long as
  // it is needed, in blocks of the size it takes, beside the groups' sums.
  std::size_t link_count = 0;
  for (const std::vector<AlikeFace>& found : alike) link_count += found.size();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
  links.reserve(link_count);
  for (std::size_t i = 0; i < alike.size(); ++i) {
    for (const AlikeFace& other : alike[i]) {
      const auto face = static_cast<std::uint32_t>(i);
      links.emplace_back(std::min(face, other.face), std::max(face, other.face));
    }
  }
  std::vector<std::vector<AlikeFace>>().swap(alike);
  // The lists lay in small blocks of the threads that found them: their pages go back
  // before the queue and the groups' sums take their own. Not for a few links: giving
  // back walks every thread's free memory and stops them all while their pages are
  // unmapped, and a library set aside is merged a few faces at a time, thousands of times.
  if (link_count >= kLinksWorthGivingBack) system::give_back_free_memory();
  std::sort(links.begin(), links.end());
  links.erase(std::unique(links.begin(), links.end()), links.end());

  std::vector<Candidate> room;
  room.reserve(links.size());
  std::priority_queue<Candidate, std::vector<Candidate>, LessAlike> queue(LessAlike{},
                                                                         std::move(room));
  for (const auto& [a, b] : links) {
    const Candidate c = groups.weigh(a, b);
    if (c.mean >= threshold) queue.push(c);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(links);
  // The versions each pair was last weighed at, so that a pair reached through several
  // stale links is weighed once.
  std::unordered_map<std::uint64_t, std::uint64_t> weighed;
  const auto pair_key = [](std::uint32_t a, std::uint32_t b) {
    return (std::uint64_t{a} << 32) | b;
  };
  while (!queue.empty()) {
    const Candidate top = queue.top();
    queue.pop();
    if (groups.current(top)) {
      groups.merge(top.a, top.b);
      continue;
    }
    // A link between groups that have changed since: weighed again as they are now and
    // queued anew. A merge moves a mean to between the means of its parts, so a stale
    // mean is an upper bound of the new one (but where one part has no link to the other
    // group, whose mean is not known and taken to be lower): the queue still yields the
    // most alike pair first.
    const std::uint32_t a = groups.find(top.a), b = groups.find(top.b);
    if (a == b) continue;
    const Candidate now = groups.weigh(a, b);
    if (now.mean < threshold) continue;
    const std::uint64_t versions = (std::uint64_t{now.version_a} << 32) | now.version_b;
    auto [at, fresh] = weighed.try_emplace(pair_key(now.a, now.b), versions);
    if (!fresh) {
      if (at->second == versions) continue;
      at->second = versions;
    }
    queue.push(now);
  }

  std::vector<std::size_t> group_of(rows.count);
  std::unordered_map<std::uint32_t, std::size_t> numbers;
  for (std::size_t i = 0; i < rows.count; ++i) {
    const std::uint32_t group = groups.find(static_cast<std::uint32_t>(i));
    group_of[i] = numbers.try_emplace(group, numbers.size()).first->second;
  }
  return group_of;
}

}  // namespace sorvi::ai
