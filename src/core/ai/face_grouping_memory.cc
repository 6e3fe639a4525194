#include "core/ai/face_grouping_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>

#include "core/ai/face_groups_file.h"
#include "core/system/kept_file_writer.h"

namespace sorvi::ai {
namespace {

// The groups of `group_of` renumbered in the order of their first face. Group numbers
// are below the number of faces grouped: a table of them serves a library's faces.
std::vector<std::size_t> numbered_in_order(const std::vector<std::size_t>& group_of) {
  constexpr std::size_t kUnnumbered = SIZE_MAX;
  std::vector<std::size_t> numbers;
  std::size_t next = 0;
  std::vector<std::size_t> out;
  out.reserve(group_of.size());
  for (std::size_t group : group_of) {
    if (group >= numbers.size()) numbers.resize(group + 1, kUnnumbered);
    if (numbers[group] == kUnnumbered) numbers[group] = next++;
    out.push_back(numbers[group]);
  }
  return out;
}

// Runs `end` however the scope is left, a failure or a panic included.
template <class End>
class AtExit {
 public:
  explicit AtExit(End end) : end_(std::move(end)) {}
  AtExit(const AtExit&) = delete;
  AtExit& operator=(const AtExit&) = delete;
  ~AtExit() { end_(); }

 private:
  End end_;
};

}  // namespace

FaceGroupingMemory::FaceGroupingMemory() = default;

FaceGroupingMemory::FaceGroupingMemory(FaceGroupsOnDisk on_disk)
    : on_disk_(std::move(on_disk)), writer_(std::make_unique<system::KeptFileWriter>()) {}

FaceGroupingMemory::~FaceGroupingMemory() = default;

std::uint64_t FaceGroupingMemory::fingerprint_of_stamp(std::optional<std::int64_t> stamp) {
  // A face stamped none was stored before stamps came and is as it was then: 0 stands
  // for it, as a stamp of 0 is a face's that no group takes.
  return static_cast<std::uint64_t>(stamp.value_or(0));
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

void FaceGroupingMemory::take_kept_file(const CatalogueIdentity& catalogue) {
  if (!on_disk_) return;
  {
    std::unique_lock hold(mutex_);
    changed_.wait(hold, [this] { return file_read_ != FileRead::under_way; });
    if (file_read_ == FileRead::done) return;
    file_read_ = FileRead::under_way;
  }
  std::optional<std::string> identity;
  bool asked = false;
  // However it ends, the next caller goes on: to read it again when the catalogue could
  // not be asked (or a panic came), else to the groups as they now are.
  const AtExit ended([&] {
    {
      std::lock_guard hold(mutex_);
      file_read_ = asked ? FileRead::done : FileRead::not_yet;
      if (asked) catalogue_ = identity;
    }
    changed_.notify_all();
  });
  Result<std::optional<std::string>> told = catalogue();
  if (!told) return;
  identity = std::move(*told);
  std::optional<KeptFaceGroups> read;
  if (identity) read = read_face_groups(on_disk_->file, {on_disk_->program, *identity});
  std::lock_guard hold(mutex_);
  asked = true;
  // Groups made in this process meanwhile are newer than the file's.
  if (read && !kept_) kept_ = std::make_shared<const KeptFaceGroups>(std::move(*read));
}

void FaceGroupingMemory::keep(std::shared_ptr<const KeptFaceGroups> kept) {
  kept_ = std::move(kept);
  if (!writer_ || !catalogue_) return;
  // Handed over under the lock, so that the file is written in the order the groups
  // changed; the writer only queues it.
  writer_->write(on_disk_->file, [file = on_disk_->file,
                                  owner = system::KeptFileOwner{on_disk_->program, *catalogue_},
                                  kept = kept_] {
    if (Status written = write_face_groups(file, owner, *kept); !written) {
      // The next start groups the faces again, as with no file.
      std::fprintf(stderr, "sorvi: face groups not kept for the next start: %s\n",
                   written.error().full_text().c_str());
    }
  });
}

std::optional<std::vector<std::size_t>> FaceGroupingMemory::from_kept(
    const std::vector<Face>& faces) {
  if (!kept_) {
    if (faces.empty()) return std::vector<std::size_t>();
    return std::nullopt;
  }
  if (faces == kept_->faces) return kept_->group_of;
  // Every face kept as it was: the groups it was in.
  if (faces.empty()) return std::nullopt;
  StillGrouped still = still_grouped(kept_->faces, kept_->group_of, faces);
  if (still.at.size() != faces.size()) return std::nullopt;
  keep(std::make_shared<const KeptFaceGroups>(KeptFaceGroups{faces, std::move(still.group_of)}));
  return kept_->group_of;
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
    changed_.wait(hold, [this] { return !grouping_; });
    if (std::optional<std::vector<std::size_t>> kept = from_kept(faces)) return std::move(*kept);
    grouping_ = true;
  }
  // The next caller goes on however this grouping ends, a failure or a panic included.
  const AtExit ended([this] {
    {
      std::lock_guard hold(mutex_);
      grouping_ = false;
    }
    changed_.notify_all();
  });
  Result<std::vector<std::size_t>> fresh = group_faces(embeddings());
  if (!fresh) return fresh;
  std::lock_guard hold(mutex_);
  keep(std::make_shared<const KeptFaceGroups>(KeptFaceGroups{faces, *fresh}));
  return fresh;
}

std::optional<FaceGroupingMemory::StillGrouped> FaceGroupingMemory::kept_part(
    const std::vector<Face>& faces) {
  std::shared_ptr<const KeptFaceGroups> kept;
  {
    std::lock_guard hold(mutex_);
    kept = kept_;
  }
  // Compared with no lock held: a kept grouping is never changed, only replaced.
  if (!kept) return std::nullopt;
  return still_grouped(kept->faces, kept->group_of, faces);
}

bool FaceGroupingMemory::holds_groups() {
  std::lock_guard hold(mutex_);
  return kept_ != nullptr;
}

void FaceGroupingMemory::wait_for_writes() {
  if (writer_) writer_->wait();
}

}  // namespace sorvi::ai
