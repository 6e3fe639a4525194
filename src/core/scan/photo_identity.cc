#include "core/scan/photo_identity.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "core/scan/row_freshness.h"

namespace sorvi::scan {
namespace {

// How good a file is for a displaced row, best first; joins are weighed apart.
enum Rank {
  kOwnPath = 0,    // the row's own path holds its picture again
  kFree = 1,       // a file without a row, or whose row is displaced too
  kEmptyCopy = 2,  // an identical copy whose row holds nothing of the user's
};

struct Candidate {
  std::size_t row;
  std::size_t file;
  int rank;
  int likelihood;  // 2 for a kept file time, 1 for a kept name
  std::int64_t row_id;
  bool by_hash;
};

// One decision over one observation; made once, on one thread. The views passed in
// outlive it.
class Decision {
 public:
  Decision(std::span<const RowSeen> rows, std::span<const FileSeen> files, const HashOf& hash_of)
      : rows_(rows), files_(files), hash_of_(hash_of), fates_(rows.size()) {
    for (std::size_t f = 0; f < files.size(); ++f) {
      if (files[f].picture.size) files_by_size_[*files[f].picture.size].push_back(f);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].place == RowPlace::kChanged) changed_row_at_[rows[r].file] = r;
    }
  }

  std::vector<RowFate> run() {
    find_displaced();
    take_files();
    settle_the_rest();
    return std::move(fates_);
  }

 private:
  const std::optional<std::string>& hash(std::size_t f) {
    const auto [at, is_new] = hashes_.try_emplace(f);
    if (is_new) at->second = files_[f].picture.hash ? files_[f].picture.hash : hash_of_(f);
    return at->second;
  }

  // Whether file `f` holds the picture a row remembers.
  bool holds(const Picture& remembered, std::size_t f) {
    const Picture& there = files_[f].picture;
    if (!remembered.size || !there.size || *remembered.size != *there.size) return false;
    if (remembered.hash) return hash(f) == remembered.hash;
    return remembered.media_type == there.media_type && same_file_time(remembered.time, there.time);
  }

  // The files of the picture's size that hold it.
  std::vector<std::size_t> files_holding(const Picture& remembered) {
    std::vector<std::size_t> found;
    if (!remembered.size) return found;
    const auto sized = files_by_size_.find(*remembered.size);
    if (sized == files_by_size_.end()) return found;
    for (const std::size_t f : sized->second) {
      if (holds(remembered, f)) found.push_back(f);
    }
    return found;
  }

  bool is_changed(std::size_t r) const { return rows_[r].place == RowPlace::kChanged; }

  // Which rows no longer stand for the file at their path.
  void find_displaced() {
    displaced_.assign(rows_.size(), false);
    std::vector<bool> edited(rows_.size(), false);  // a changed row whose file is another picture
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (!is_changed(r)) {
        displaced_[r] = true;
      } else if (!holds(rows_[r].picture, rows_[r].file)) {
        // A file only touched (its time changed, its bytes not) is no other picture.
        edited[r] = true;
      }
    }
    mark_rotations(edited);
    // A given photo put in a changed row's place replaces that row's picture; a row put
    // out of its place may in turn be a given one whose picture stands elsewhere.
    for (bool more = true; more;) {
      more = false;
      std::unordered_map<std::int64_t, std::vector<std::size_t>> given_by_size;
      for (std::size_t d = 0; d < rows_.size(); ++d) {
        const Picture& picture = rows_[d].picture;
        if (displaced_[d] && rows_[d].holds_users && picture.size) {
          given_by_size[*picture.size].push_back(d);
        }
      }
      for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (!edited[r] || displaced_[r]) continue;
        const std::optional<std::int64_t>& size = files_[rows_[r].file].picture.size;
        const auto sized = size ? given_by_size.find(*size) : given_by_size.end();
        if (sized == given_by_size.end()) continue;
        for (const std::size_t d : sized->second) {
          if (d != r && holds(rows_[d].picture, rows_[r].file)) {
            displaced_[r] = more = true;
            break;
          }
        }
      }
    }
  }

  // Changed rows whose pictures went round among their paths (names swapped or rotated)
  // are displaced: the strongly connected parts, of two rows or more, of "this row's
  // picture is at that row's path".
  void mark_rotations(const std::vector<bool>& edited) {
    std::vector<std::vector<std::size_t>> next(rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (!edited[r]) continue;
      for (const std::size_t f : files_holding(rows_[r].picture)) {
        const auto at = changed_row_at_.find(f);
        if (at != changed_row_at_.end() && at->second != r && edited[at->second]) {
          next[r].push_back(at->second);
        }
      }
    }
    // Tarjan's algorithm; the graphs are small (the rows of changed files of a size).
    std::vector<int> index(rows_.size(), -1), low(rows_.size(), 0);
    std::vector<bool> on_stack(rows_.size(), false);
    std::vector<std::size_t> stack;
    int counter = 0;
    const auto connect = [&](auto& self, std::size_t r) -> void {
      index[r] = low[r] = counter++;
      stack.push_back(r);
      on_stack[r] = true;
      for (const std::size_t s : next[r]) {
        if (index[s] < 0) {
          self(self, s);
          low[r] = std::min(low[r], low[s]);
        } else if (on_stack[s]) {
          low[r] = std::min(low[r], index[s]);
        }
      }
      if (low[r] != index[r]) return;
      std::vector<std::size_t> part;
      for (;;) {
        const std::size_t s = stack.back();
        stack.pop_back();
        on_stack[s] = false;
        part.push_back(s);
        if (s == r) break;
      }
      if (part.size() > 1) {
        for (const std::size_t s : part) displaced_[s] = true;
      }
    };
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (edited[r] && index[r] < 0 && !next[r].empty()) connect(connect, r);
    }
  }

  int likelihood(const RowSeen& row, const FileSeen& file) const {
    return (same_file_time(row.picture.time, file.picture.time) ? 2 : 0) +
           (row.name == file.name ? 1 : 0);
  }

  // Whether the row may take the place of a file's row that holds nothing of the user's,
  // or join one that does: only once it waits no more.
  bool settles_now(const RowSeen& row) const {
    return !row.may_wait && row.place != RowPlace::kMissing;
  }

  void take_files() {
    std::vector<Candidate> candidates;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (!displaced_[r]) continue;
      const RowSeen& row = rows_[r];
      for (const std::size_t f : files_holding(row.picture)) {
        const FileSeen& file = files_[f];
        const auto changed = changed_row_at_.find(f);
        int rank = -1;
        if (changed != changed_row_at_.end()) {
          if (changed->second != r && displaced_[changed->second]) rank = kFree;
        } else if (file.path == row.path && row.place != RowPlace::kMissing) {
          rank = kOwnPath;
        } else if (!file.row) {
          rank = kFree;
        } else if (!file.row_holds_users && settles_now(row)) {
          rank = kEmptyCopy;
        }
        if (rank < 0) continue;
        candidates.push_back(
            {r, f, rank, likelihood(row, file), row.id, row.picture.hash.has_value()});
      }
    }
    std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
      return std::tuple(a.rank, -a.likelihood, a.row_id, a.file) <
             std::tuple(b.rank, -b.likelihood, b.row_id, b.file);
    });
    row_taken_.assign(rows_.size(), false);
    file_taken_.assign(files_.size(), false);
    // Without a hash, two equally likely pairs sharing a row or a file may be two
    // different videos: neither is made, rather than one handed the other's identity.
    // With a hash, the files hold the same bytes, and any of them is the row's picture.
    const auto ambiguous = [&](std::size_t at) {
      const Candidate& c = candidates[at];
      for (std::size_t other = at + 1;
           other < candidates.size() && candidates[other].rank == c.rank &&
           candidates[other].likelihood == c.likelihood;
           ++other) {
        const Candidate& o = candidates[other];
        if (row_taken_[o.row] || file_taken_[o.file]) continue;
        if ((o.row == c.row) != (o.file == c.file)) return true;
      }
      return false;
    };
    for (std::size_t at = 0; at < candidates.size(); ++at) {
      const Candidate& c = candidates[at];
      if (row_taken_[c.row] || file_taken_[c.file]) continue;
      const bool carried = c.by_hash || !ambiguous(at);
      row_taken_[c.row] = file_taken_[c.file] = true;
      if (carried) fates_[c.row] = {RowFate::Kind::kTakes, c.file};
    }
  }

  // The displaced rows that took no file wait, join a copy, go, or (missing ones) stay.
  void settle_the_rest() {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (!displaced_[r] || fates_[r].kind == RowFate::Kind::kTakes) continue;
      const RowSeen& row = rows_[r];
      if (row.place == RowPlace::kMissing) continue;  // stays
      if (row.may_wait || row_taken_[r]) {
        // A row left out for want of a hash waits too: its picture may yet tell.
        fates_[r] = {row.may_wait ? RowFate::Kind::kWaits : RowFate::Kind::kGoes, 0};
        continue;
      }
      std::optional<std::pair<int, std::size_t>> best;  // (-likelihood, file)
      for (const std::size_t f : files_holding(row.picture)) {
        // A file whose row stays there, or that another row took in this decision.
        const auto changed = changed_row_at_.find(f);
        const bool has_row = changed != changed_row_at_.end()
                                 ? !displaced_[changed->second] || file_taken_[f]
                                 : files_[f].row.has_value() || file_taken_[f];
        if (!has_row) continue;
        const std::pair<int, std::size_t> key(-likelihood(row, files_[f]), f);
        if (!best || key < *best) best = key;
      }
      fates_[r] = best ? RowFate{RowFate::Kind::kJoins, best->second}
                       : RowFate{RowFate::Kind::kGoes, 0};
    }
  }

  const std::span<const RowSeen> rows_;
  const std::span<const FileSeen> files_;
  const HashOf& hash_of_;
  std::vector<RowFate> fates_;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> files_by_size_;
  std::unordered_map<std::size_t, std::size_t> changed_row_at_;  // file -> its changed row
  std::unordered_map<std::size_t, std::optional<std::string>> hashes_;
  std::vector<bool> displaced_;
  std::vector<bool> row_taken_;
  std::vector<bool> file_taken_;
};

}  // namespace

std::vector<RowFate> decide_identities(std::span<const RowSeen> rows,
                                       std::span<const FileSeen> files, const HashOf& hash_of) {
  return Decision(rows, files, hash_of).run();
}

}  // namespace sorvi::scan
