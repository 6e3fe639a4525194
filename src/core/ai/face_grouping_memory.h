#pragma once
// FaceGroupingMemory: the people overview's last grouping of unnamed faces, kept so that
// the faces are not grouped again while they stay as they were, and so that the groups a
// user sees stay put while they work through them.
//
//   the same faces         (the same ids, each with the same embedding): the same groups,
//                          without grouping again
//   some faces gone        (named, deleted, hidden by an edit; none added or changed):
//                          the groups they leave, less them; no other group changes, so
//                          naming one group never reshuffles the rest
//   anything else          (a face added, or found again with a new embedding): grouped
//                          afresh (face_grouping.h), and kept
//
// Safe for concurrent use. Faces are grouped afresh one grouping at a time (each holds
// a library's vectors): a caller that must group waits, without a lock held, for the
// grouping under way, and is answered by it where its faces are the same.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "core/ai/face_grouping.h"

namespace sorvi::ai {

class FaceGroupingMemory {
 public:
  // A face as grouped: its id and the fingerprint of its stored embedding.
  struct Face {
    std::int64_t id = 0;
    std::uint64_t fingerprint = 0;
    friend bool operator==(const Face&, const Face&) = default;
  };

  // Of faces grouped before, those still as they were.
  struct StillGrouped {
    std::vector<std::size_t> at;        // their places among the faces asked about
    std::vector<std::size_t> group_of;  // their groups, renumbered in the order of their first face
  };
  // Which of `now` are among `grouped` (whose groups `group_of` gives) with the same
  // fingerprint, and their groups. Both in ascending id order.
  static StillGrouped still_grouped(const std::vector<Face>& grouped,
                                    const std::vector<std::size_t>& group_of,
                                    const std::vector<Face>& now);

  static std::uint64_t fingerprint(std::string_view embedding_blob);

  // The group number of each face (groups numbered 0, 1, ... in the order of their first
  // face). `faces` are in ascending id order; `embeddings` gives theirs, called only when
  // they are grouped afresh, with no lock held. A grouping that fails keeps nothing.
  Result<std::vector<std::size_t>> groups(const std::vector<Face>& faces,
                                          const std::function<FaceEmbeddings()>& embeddings);

  // The groups of `faces` as groups() gives them, when that takes no grouping: no grouping
  // is under way and the faces only left those kept since. Else none, at once.
  std::optional<std::vector<std::size_t>> kept_groups(const std::vector<Face>& faces);

 private:
  // The groups of `faces` as kept, or none when they must be grouped afresh. Requires
  // mutex_.
  std::optional<std::vector<std::size_t>> from_kept(const std::vector<Face>& faces);

  std::mutex mutex_;
  std::condition_variable grouped_;     // told when a grouping ends
  bool grouping_ = false;               // guarded by mutex_
  std::vector<Face> faces_;             // guarded by mutex_; ascending ids
  std::vector<std::size_t> group_of_;   // guarded by mutex_; of each of faces_
};

}  // namespace sorvi::ai
