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
// Kept on disk too (FaceGroupsOnDisk): every change of the kept groups is written to a
// file of its own in the background (face_groups_file.h, system/kept_file_writer.h), and
// the first overview after a start takes the file's groups as the ones kept, as if the
// program had not stopped: grouping a large library's faces again costs seconds, and the
// people screen waits for it. The file is taken only by the program that wrote it and
// for the catalogue it grouped (db::catalogue_identity), and its groups follow the rules
// above like any kept in memory.
//
// Safe for concurrent use. Faces are grouped afresh one grouping at a time (each holds
// a library's vectors): a caller that must group waits, without a lock held, for the
// grouping under way, and is answered by it where its faces are the same. The file is
// read and written with no lock held.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "core/ai/face_grouping.h"

namespace sorvi::system {
class KeptFileWriter;
}

namespace sorvi::ai {

struct KeptFaceGroups;

// Where the groups are kept between starts, and by which program.
struct FaceGroupsOnDisk {
  std::filesystem::path file;  // its folder must exist
  std::string program;         // system::KeptFileOwner::program: the build that groups
};

class FaceGroupingMemory {
 public:
  // A face as grouped: its id and the fingerprint of its stored embedding, which changes
  // whenever the embedding does (fingerprint_of_stamp).
  struct Face {
    std::int64_t id = 0;
    std::uint64_t fingerprint = 0;
    friend bool operator==(const Face&, const Face&) = default;
  };

  // Kept in memory only.
  FaceGroupingMemory();
  // Kept in memory and in `on_disk`'s file.
  explicit FaceGroupingMemory(FaceGroupsOnDisk on_disk);
  // Writes what still waits: groups kept just before the program ends are there at the
  // next start.
  ~FaceGroupingMemory();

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

  // The fingerprint of an embedding stamped `stamp` (db/face_embedding_stamps.h).
  static std::uint64_t fingerprint_of_stamp(std::optional<std::int64_t> stamp);

  // The catalogue the faces are in, as db::catalogue_identity tells it.
  using CatalogueIdentity = std::function<Result<std::optional<std::string>>()>;

  // Kept on disk, and not done before: asks `catalogue` which catalogue the faces are in
  // (with no lock held), then takes the groups the file keeps as the ones kept, when it
  // is of this program and that catalogue and no groups are kept yet. Done once: a
  // caller that comes while it is under way waits for it. A catalogue that cannot be
  // asked leaves it to the next call; one that cannot tell which it is keeps nothing on
  // disk, as its groups could not be told from another's.
  void take_kept_file(const CatalogueIdentity& catalogue);

  // The group number of each face (groups numbered 0, 1, ... in the order of their first
  // face). `faces` are in ascending id order; `embeddings` gives theirs, called only when
  // they are grouped afresh, with no lock held. A grouping that fails keeps nothing.
  Result<std::vector<std::size_t>> groups(const std::vector<Face>& faces,
                                          const std::function<FaceEmbeddings()>& embeddings);

  // The groups of `faces` as groups() gives them, when that takes no grouping: no grouping
  // is under way and the faces only left those kept since. Else none, at once.
  std::optional<std::vector<std::size_t>> kept_groups(const std::vector<Face>& faces);

  // Of `faces` (ascending ids), those grouped as the kept groups hold them, with their
  // groups, whether or not a grouping is under way; nothing grouped or kept. What can be
  // shown at once while faces that came since wait for their grouping. None when no
  // groups are kept.
  std::optional<StillGrouped> kept_part(const std::vector<Face>& faces);

  // Whether groups are kept, made in this process or taken from the file: a hint of
  // whether kept_groups is likely to answer.
  bool holds_groups();

  // Returns once every write of the file handed over so far is done.
  void wait_for_writes();

 private:
  enum class FileRead { not_yet, under_way, done };

  // The groups of `faces` as kept, or none when they must be grouped afresh. Requires
  // mutex_.
  std::optional<std::vector<std::size_t>> from_kept(const std::vector<Face>& faces);
  // Keeps `kept`, and hands it to the writer when kept on disk. Requires mutex_.
  void keep(std::shared_ptr<const KeptFaceGroups> kept);

  const std::optional<FaceGroupsOnDisk> on_disk_;
  std::mutex mutex_;
  std::condition_variable changed_;       // told when a grouping or the file's read ends
  // Guarded by mutex_:
  bool grouping_ = false;
  FileRead file_read_ = FileRead::not_yet;
  std::optional<std::string> catalogue_;  // its identity, once take_kept_file learnt it
  std::shared_ptr<const KeptFaceGroups> kept_;  // none before the first grouping
  // Last: destroyed first, it writes what still waits while the rest is whole.
  std::unique_ptr<system::KeptFileWriter> writer_;  // when on disk
};

}  // namespace sorvi::ai
