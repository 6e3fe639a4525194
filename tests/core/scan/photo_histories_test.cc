// Random histories of a small library's files, each played on real files and on a model
// that knows every file's lineage: copies (keeping the file's time or not), moves,
// edits in place, deletions, swaps, a photo renamed over another, a picture saved
// through a temporary file, a backup made and the photo edited, photos moved out of the
// library and back. Each history is seen with Sorvi closed (one scan at the end), with
// scans at random moments in between, by the file watcher with random gaps, or by the
// watcher with scans started at random moments beside it, which run while the watcher
// settles and applies its batches and while the files go on changing; the gaps and the
// scans' starts fall at random, and often near the watcher's settle time, when it takes
// a batch. A history ends when every row that waited for its picture has settled (a
// scan that lets none wait).
//
// Then everything the user gave a photo (a tag, protection, a curation label, a named
// face, a link to a person) must be on a file that descends from the one it was given
// to, files of identical content counting as one picture: on one of them, once; on no
// other picture's file; lost only when no file of its picture is left. No row may
// stand for no file, no file may lack its row, and no row may show a face twice.
//
// The histories are chosen so that their end states tell what happened; a history
// whose end state reads as another's is no test of the rule (docs/photo-identity.md):
// new names are never used twice; a file either moves or is edited, and an edited file
// is neither deleted nor replaced (its backup would read as the file moved); a copy made
// with its time kept is not edited (a file of its picture moved meanwhile may have
// taken its place); only given photos swap names; and what a file holding nobody's gift
// renames over is an edit of it, when that file is a picture no gift was ever on.
//
// make test plays a fixed set of seeds. A failure prints its seed and its steps, with
// the gaps taken; SORVI_HISTORY_SEED=N plays that one history alone (the same steps and
// gaps; what the watcher's thread does meanwhile is the machine's timing),
// SORVI_HISTORIES=K plays K of each kind (seeds from SORVI_HISTORY_FIRST_SEED, 1 by
// default), and SORVI_HISTORY_SETTLE_MS sets the watcher's settle time (250 ms; the
// application's is 2200).

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/db/face_store.h"
#include "core/db/library_roots.h"
#include "core/db/media_edits.h"
#include "core/db/open_database.h"
#include "core/db/people_store.h"
#include "core/db/user_tags.h"
#include "core/scan/file_watcher.h"
#include "core/scan/scan_fixtures.h"
#include "core/scan/scan_job.h"

namespace sorvi::scan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Look {
  kClosed,    // one scan, after the history
  kScanning,  // scans at random moments in between too
  kWatching,  // the file watcher, with random gaps between the steps
  kWatchingAndScanning,  // the watcher, and scans started at random moments beside it
};

constexpr std::string_view look_name(Look look) {
  switch (look) {
    case Look::kClosed: return "closed";
    case Look::kScanning: return "scanning in between";
    case Look::kWatching: return "watching";
    case Look::kWatchingAndScanning: return "watching and scanning";
  }
  return "";
}

// Distinct small photos, made once for every history: a history's pictures are copies of
// these bytes.
const std::vector<std::string>& picture_pool() {
  static const std::vector<std::string> pool = [] {
    constexpr int kPictures = 48;
    const sorvi::testing::ScratchDir made;
    std::vector<std::string> argv = {sorvi::testing::kConvert, "-size", "24x16"};
    for (int i = 0; i < kPictures; ++i) {
      argv.insert(argv.end(), {"-seed", std::to_string(i + 1), "plasma:"});
    }
    argv.insert(argv.end(), {"-strip", "+adjoin", (made.path() / "p%02d.jpg").string()});
    sorvi::testing::run_ok(argv);
    std::vector<std::string> bytes;
    for (int i = 0; i < kPictures; ++i) {
      bytes.push_back(sorvi::testing::read_file(made.path() / fmt::format("p{:02}.jpg", i)));
    }
    return bytes;
  }();
  return pool;
}

std::optional<unsigned> number_from_environment(const char* name) {
  const char* given = std::getenv(name);
  if (given == nullptr || *given == '\0') return std::nullopt;
  return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
}

// A file's lineage: what it was given, and where it is now.
struct Identity {
  std::string label;
  bool given = false;
  int group = 0;  // the picture given at the start whose person its face shows
  std::optional<std::string> path;  // below the library; none once gone
  int content = 0;  // the pool picture it holds (or held last)
  std::set<int> held;  // every picture it held
  bool fixed = false;  // no step touches it
  // A copy made with its time kept, after the start: until a look at the library tells
  // them apart, it and a file of its picture moved meanwhile are one picture.
  bool time_kept_copy = false;
  bool moved = false;
  bool edited = false;
};

class History {
 public:
  History(unsigned seed, Look look, const fs::path& dir)
      : random_(seed),
        look_(look),
        root_(dir / "library"),
        outside_(dir / "outside"),
        thumbs_(dir / "thumbs"),
        db_(open(dir / "sorvi.db")) {
    fs::create_directories(root_);
    fs::create_directories(outside_);
    if (!db::add_library_root(db_, root_.string())) throw std::runtime_error("add root");
  }

  // The steps taken, one line each, for the failure message.
  const std::vector<std::string>& steps() const { return steps_; }

  void play() {
    start();
    std::unique_ptr<FileWatcher> watcher;
    db::SharedDb shared;
    if (watching()) {
      shared = db::make_shared_db(open(root_.parent_path() / "sorvi.db"));
      watcher = std::make_unique<FileWatcher>(
          events_, shared, thumbs_,
          WatcherOptions{.settle_time = settle_, .gone_rows_wait = std::chrono::minutes(5)});
    }
    const int length = pick(4, 8);
    for (int step = 0; step < length; ++step) {
      take_a_step();
      scan_now_and_then();
      if (watching()) pause_a_while();
    }
    end_scan_beside_watcher();
    if (watcher) {
      wait_for_quiet();
      watcher.reset();
    }
    steps_.push_back("  end: every wait over");
    scan(std::chrono::seconds(0));
  }

  // What differs from the model; empty when nothing does.
  std::vector<std::string> differences() {
    std::vector<std::string> found = scan_failures_;
    const std::vector<RowNow> rows = rows_now();
    std::map<std::string, const RowNow*> row_at;
    for (const RowNow& row : rows) {
      if (!row_at.emplace(row.path, &row).second) found.push_back("two rows at " + row.path);
      std::error_code missing;
      if (!fs::is_regular_file(root_ / row.path, missing)) {
        found.push_back(fmt::format("row {} stands for no file: {}", row.id, row.path));
      }
      if (row.faces.size() > 1) {
        found.push_back(fmt::format("{} shows one face {} times: [{}]", row.path,
                                    row.faces.size(), fmt::join(row.faces, ", ")));
      }
    }
    for (const Identity& identity : identities_) {
      if (identity.path && !row_at.contains(*identity.path)) {
        found.push_back(*identity.path + " has no row");
      }
    }
    // Where what an identity was given must be: a file of its picture, if one is left.
    // Where it may be: those, and, once its own file is gone, a file that held its
    // picture and was edited since (a copy of its twin that took its row and then was
    // edited descends from its picture too).
    const auto places = [&](const Identity& identity) {
      std::pair<std::set<std::string>, std::set<std::string>> required_and_tolerated;
      auto& [required, tolerated] = required_and_tolerated;
      for (const Identity& other : identities_) {
        if (!other.path) continue;
        if (other.content == identity.content) required.insert(*other.path);
        if (!identity.path && other.held.contains(identity.content)) tolerated.insert(*other.path);
      }
      tolerated.insert(required.begin(), required.end());
      return required_and_tolerated;
    };
    std::set<std::string> may_be_protected;
    std::map<std::string, std::set<std::string>> faces_allowed;  // person -> paths
    for (const Identity& identity : identities_) {
      if (!identity.given) continue;
      const auto [required, tolerated] = places(identity);
      may_be_protected.insert(tolerated.begin(), tolerated.end());
      const std::string face = face_of(identity);
      faces_allowed[face].insert(tolerated.begin(), tolerated.end());
      for (const auto& [what, value] : {std::pair{"tag", tag_of(identity)},
                                        std::pair{"person link", link_of(identity)}}) {
        std::vector<std::string> holders;
        for (const RowNow& row : rows) {
          const std::vector<std::string>& held =
              std::string_view(what) == "tag" ? row.tags : row.links;
          if (std::ranges::find(held, value) != held.end()) holders.push_back(row.path);
        }
        const bool placed = holders.size() == 1 && tolerated.contains(holders.front());
        if (required.empty() ? !holders.empty() && !placed : !placed) {
          found.push_back(fmt::format("{} {} of {} is on [{}]; its picture's files: [{}]", what,
                                      value, identity.label, fmt::join(holders, ", "),
                                      fmt::join(required, ", ")));
        }
      }
      if (required.empty()) continue;
      const auto somewhere = [&](auto holds) {
        return std::ranges::any_of(tolerated, [&](const std::string& path) {
          const auto row = row_at.find(path);
          return row != row_at.end() && holds(*row->second);
        });
      };
      if (!somewhere([](const RowNow& row) { return row.is_protected; })) {
        found.push_back(fmt::format("protection of {} is on none of [{}]", identity.label,
                                    fmt::join(tolerated, ", ")));
      }
      if (!somewhere([](const RowNow& row) { return row.picked; })) {
        found.push_back(fmt::format("the pick of {} is on none of [{}]", identity.label,
                                    fmt::join(tolerated, ", ")));
      }
      if (!somewhere([&](const RowNow& row) {
            return std::ranges::find(row.faces, face) != row.faces.end();
          })) {
        found.push_back(fmt::format("face {} of {} is on none of [{}]", face, identity.label,
                                    fmt::join(tolerated, ", ")));
      }
    }
    for (const RowNow& row : rows) {
      if ((row.is_protected || row.picked) && !may_be_protected.contains(row.path)) {
        found.push_back(fmt::format("{} is protected or picked, a gift of another picture",
                                    row.path));
      }
      for (const std::string& face : row.faces) {
        if (!faces_allowed[face].contains(row.path)) {
          found.push_back(fmt::format("{} shows face {} of another picture", row.path, face));
        }
      }
    }
    return found;
  }

  // A later scan keeps everything as it is.
  void scan_again() { scan(kGoneRowsWait); }

 private:
  // Short, so that many histories run in a test's time; what matters is where the gaps
  // fall beside it.
  static constexpr unsigned kSettleMs = 250;

  struct RowNow {
    std::int64_t id = 0;
    std::string path;  // below the library
    bool is_protected = false;
    bool picked = false;
    std::vector<std::string> tags, faces, links;
  };

  static db::CatalogDb open(const fs::path& file) {
    Result<db::CatalogDb> db = db::open_database(file);
    if (!db) throw std::runtime_error(db.error().full_text());
    return std::move(*db);
  }

  static std::string tag_of(const Identity& identity) { return "t" + identity.label; }
  static std::string link_of(const Identity& identity) { return "L" + identity.label; }
  static std::string face_of(const Identity& identity) {
    return fmt::format("F{}", identity.group);
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  bool watching() const { return look_ == Look::kWatching || look_ == Look::kWatchingAndScanning; }

  // A gap, in milliseconds: anywhere within a few settle times, or near the settle time
  // itself, when the watcher takes the changes since the burst began as one batch, or
  // just after it, while the watcher applies that batch.
  int gap() {
    const int settle = static_cast<int>(settle_.count());
    switch (pick(0, 2)) {
      case 0: return pick(0, settle * 12 / 5);
      case 1: return settle + pick(-settle / 10, settle / 10);
      default: return settle + pick(0, 150);
    }
  }

  void pause_a_while() {
    const int milliseconds = gap();
    note(fmt::format("wait {} ms", milliseconds));
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  // A scan at this moment, now and then, as the look has them: at once, or beside the
  // watcher after a gap, while the history goes on. One scan at a time, as in the
  // application.
  void scan_now_and_then() {
    if (look_ != Look::kScanning && look_ != Look::kWatchingAndScanning) return;
    if (pick(0, 1) == 0) return;
    if (look_ == Look::kScanning) {
      note("scan");
      scan(kGoneRowsWait);
    }
    if (look_ != Look::kWatchingAndScanning) return;
    if (scan_beside_.valid() &&
        scan_beside_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      return;
    }
    end_scan_beside_watcher();
    const int delay = gap();
    note(fmt::format("a scan starts in {} ms", delay));
    scan_beside_ = std::async(std::launch::async, [this, delay] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      return try_scan(kGoneRowsWait);
    });
  }

  // Waits for the scan beside the watcher, if one runs, and keeps how it failed.
  void end_scan_beside_watcher() {
    if (!scan_beside_.valid()) return;
    if (std::optional<std::string> failed = scan_beside_.get()) {
      scan_failures_.push_back("a scan beside the watcher failed: " + *failed);
    }
  }

  // A name never used before in this history.
  std::string fresh_path() {
    static constexpr const char* kFolders[] = {"", "a/", "b/c/"};
    return fmt::format("{}f{}.jpg", kFolders[pick(0, 2)], names_++);
  }

  // A pool picture no file of this history has held.
  int fresh_picture() { return next_picture_++; }

  // Writes `content` at `path` with a time of its own: each write is seen as a change.
  void write(const std::string& path, int content) {
    const fs::path file = root_ / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << picture_pool().at(content);
    testing::set_file_time(file, kFirstTime + 60 * writes_++);
  }

  void copy_file(const std::string& from, const std::string& to, bool keep_time) {
    fs::create_directories((root_ / to).parent_path());
    fs::copy_file(root_ / from, root_ / to);
    if (keep_time) {
      fs::last_write_time(root_ / to, fs::last_write_time(root_ / from));
    } else {
      testing::set_file_time(root_ / to, kFirstTime + 60 * writes_++);
    }
  }

  void rename(const std::string& from, const std::string& to) {
    fs::create_directories((root_ / to).parent_path());
    fs::rename(root_ / from, root_ / to);
  }

  Identity& add_identity(std::string path, int content, bool given, int group) {
    const int label = static_cast<int>(identities_.size());
    identities_.push_back({.label = fmt::format("i{}", label),
                           .given = given,
                           .group = group,
                           .path = std::move(path),
                           .content = content,
                           .held = {content}});
    return identities_.back();
  }

  // A library of four to seven photos, some of them identical copies, catalogued, and
  // most of them given something.
  void start() {
    const int files = pick(4, 7);
    for (int i = 0; i < files; ++i) {
      std::vector<std::size_t> alive = alive_identities();
      if (!alive.empty() && pick(0, 3) == 0) {
        const Identity original = identities_[alive[pick(0, static_cast<int>(alive.size()) - 1)]];
        const std::string path = fresh_path();
        copy_file(*original.path, path, true);
        add_identity(path, original.content, pick(0, 9) < 7, original.group);
        steps_.push_back(fmt::format("  start: {} a copy of {}", path, *original.path));
      } else {
        const std::string path = fresh_path();
        const int content = fresh_picture();
        write(path, content);
        add_identity(path, content, pick(0, 9) < 7, content);
        steps_.push_back(fmt::format("  start: {}", path));
      }
    }
    // A library none of whose catalogued files is in place may be a drive that is away:
    // its rows are kept whatever else happened (gone_files.h). One file no step touches
    // keeps that question out of these histories.
    const int anchor = fresh_picture();
    write("anchor.jpg", anchor);
    add_identity("anchor.jpg", anchor, false, anchor).fixed = true;
    scan(kGoneRowsWait);
    for (const Identity& identity : identities_) {
      if (identity.given) give(identity);
    }
  }

  void give(const Identity& identity) {
    const Result<std::optional<MediaItem>> row =
        db::get_media_item_by_path(db_, (root_ / *identity.path).string());
    ASSERT_TRUE(row && *row) << *identity.path;
    const std::int64_t id = (*row)->id;
    ASSERT_TRUE(db::add_sorvi_user_tag(db_, id, tag_of(identity)));
    ASSERT_TRUE(db::update_protected(db_, id, true));
    ASSERT_TRUE(db::update_curation_label(db_, id, std::string("pick")));
    ASSERT_TRUE(db::insert_face_instance(db_, id, "[1,2,3,4]", std::string("\x01\x02", 2),
                                         person(face_of(identity)), std::nullopt, std::nullopt));
    ASSERT_TRUE(db::add_media_person_link(db_, id, person(link_of(identity))));
    steps_.push_back(fmt::format("  start: {} given {}", *identity.path, identity.label));
  }

  std::int64_t person(const std::string& name) {
    const auto known = people_.find(name);
    if (known != people_.end()) return known->second;
    const Result<std::int64_t> id = db::insert_person(db_, name);
    if (!id) throw std::runtime_error(id.error().full_text());
    return people_[name] = *id;
  }

  std::vector<std::size_t> alive_identities() const {
    std::vector<std::size_t> alive;
    for (std::size_t i = 0; i < identities_.size(); ++i) {
      if (identities_[i].path && !identities_[i].fixed) alive.push_back(i);
    }
    return alive;
  }

  // The file of `identity` holds another picture now; a picture given once stays given.
  void change_picture(Identity& identity, int content) {
    if (identity.given) given_contents_.push_back(identity.content);
    identity.content = content;
    identity.held.insert(content);
    identity.edited = true;
  }

  // Whether a picture was ever given something, in any file.
  bool ever_given(int content) const {
    return std::ranges::find(given_contents_, content) != given_contents_.end() ||
           std::ranges::any_of(identities_, [&](const Identity& i) {
             return i.given && i.content == content;
           });
  }

  void note(std::string step) { steps_.push_back("  " + std::move(step)); }

  // One step of the history, chosen among those the library allows.
  void take_a_step() {
    for (int tries = 0; tries < 50; ++tries) {
      const std::vector<std::size_t> alive = alive_identities();
      if (alive.empty()) {
        const std::string path = fresh_path();
        const int content = fresh_picture();
        write(path, content);
        add_identity(path, content, false, content);
        note("new photo " + path);
        return;
      }
      const auto any = [&] { return alive[pick(0, static_cast<int>(alive.size()) - 1)]; };
      const std::size_t first = any();
      const std::size_t second = any();
      Identity& a = identities_[first];
      Identity& b = identities_[second];
      switch (pick(0, 8)) {
        case 0: {  // a copy, with its time kept (cp -p) or not
          const bool keep_time = pick(0, 1) == 1;
          const std::string path = fresh_path();
          copy_file(*a.path, path, keep_time);
          const int content = a.content, group = a.group;
          add_identity(path, content, false, group).time_kept_copy = keep_time;
          note(fmt::format("copy {} to {}{}", *identities_[first].path, path,
                           keep_time ? ", keeping its time" : ""));
          return;
        }
        case 1: {  // a move or a rename to a new name
          if (a.edited) continue;
          const std::string path = fresh_path();
          rename(*a.path, path);
          note(fmt::format("move {} to {}", *a.path, path));
          a.path = path;
          a.moved = true;
          return;
        }
        case 2: {  // an edit in place
          if (a.moved || a.time_kept_copy) continue;
          change_picture(a, fresh_picture());
          write(*a.path, a.content);
          note("edit " + *a.path);
          return;
        }
        case 3:  // a deletion
          if (a.edited) continue;
          fs::remove(root_ / *a.path);
          note("delete " + *a.path);
          a.path.reset();
          return;
        case 4: {  // two given photos' names swapped through a temporary name
          if (first == second || !a.given || !b.given || a.edited || b.edited) continue;
          rename(*a.path, "swap.tmp");
          rename(*b.path, *a.path);
          rename("swap.tmp", *b.path);
          note(fmt::format("swap {} and {}", *a.path, *b.path));
          std::swap(a.path, b.path);
          a.moved = b.moved = true;
          return;
        }
        case 5: {  // a photo renamed over another
          // A picture put back where it was, its edit never seen, reads as no change; an
          // edited photo replaced reads as its earlier picture moved wherever a copy of it is.
          if (first == second || b.held.contains(a.content)) continue;
          if (a.given ? a.edited || b.edited
                      : b.moved || b.time_kept_copy || ever_given(a.content)) {
            continue;
          }
          note(fmt::format("rename {} over {}", *a.path, *b.path));
          rename(*a.path, *b.path);
          if (a.given) {
            // A given photo replaces the other's picture.
            a.path = b.path;
            a.moved = true;
            b.path.reset();
          } else {
            // Anything else is an edit of the file it lands on.
            change_picture(b, a.content);
            a.path.reset();
          }
          return;
        }
        case 6: {  // a picture saved through a temporary file, renamed over the photo
          if (a.moved || a.time_kept_copy) continue;
          const std::string temporary = fresh_path();
          const int content = fresh_picture();
          write(temporary, content);
          if (watching()) pause_a_while();
          rename(temporary, *a.path);
          change_picture(a, content);
          note(fmt::format("save {} through {}", *a.path, temporary));
          return;
        }
        case 7: {  // a backup kept, then the photo edited
          if (a.moved || a.time_kept_copy) continue;
          const std::string backup = fresh_path();
          copy_file(*a.path, backup, true);
          const int content = a.content, group = a.group;
          add_identity(backup, content, false, group).time_kept_copy = true;
          if (watching()) pause_a_while();
          Identity& edited = identities_[first];
          change_picture(edited, fresh_picture());
          write(*edited.path, edited.content);
          note(fmt::format("keep {} as {}, then edit it", *edited.path, backup));
          return;
        }
        case 8: {  // out of the library and back, under its name or a new one
          if (a.edited) continue;
          const std::string away = (outside_ / fmt::format("away{}.jpg", names_++)).string();
          fs::rename(root_ / *a.path, away);
          note(fmt::format("move {} out", *a.path));
          if (watching()) {
            pause_a_while();
            pause_a_while();
          }
          scan_now_and_then();
          const std::string back = pick(0, 1) == 1 ? *a.path : fresh_path();
          fs::create_directories((root_ / back).parent_path());
          fs::rename(away, root_ / back);
          note(fmt::format("and back as {}", back));
          a.path = back;
          a.moved = true;
          return;
        }
      }
    }
  }

  void scan(std::chrono::seconds wait) {
    const std::optional<std::string> failed = try_scan(wait);
    ASSERT_FALSE(failed) << *failed;
  }

  // How the scan failed; none when it did not.
  std::optional<std::string> try_scan(std::chrono::seconds wait) {
    const std::vector<std::string> roots = {root_.string()};
    RecordingEventSink events;
    const Result<ScanOutcome> outcome = run_library_scan(
        db_, roots, thumbs_, events, "s", ScanOptions{.workers = 2, .gone_rows_wait = wait});
    if (!outcome) return outcome.error().full_text();
    return std::nullopt;
  }

  // Until the watcher has handled every change and stayed quiet for a while.
  void wait_for_quiet() {
    const auto batches = [&] { return events_->payloads_of("library-files-changed").size(); };
    std::size_t seen = batches();
    for (int quiet = 0; quiet < 2;) {
      std::this_thread::sleep_for(settle_ + 400ms);
      const std::size_t now = batches();
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
    }
  }

  std::vector<RowNow> rows_now() {
    std::vector<RowNow> rows;
    auto connection = db_.lock();
    Result<db::Statement> select = connection->prepare(
        "SELECT m.id, m.file_path, COALESCE(m.is_protected, 0), m.curation_label IS 'pick', "
        "COALESCE((SELECT group_concat(tag_value, '|') FROM tags WHERE media_id = m.id), ''), "
        "COALESCE((SELECT group_concat(p.display_name, '|') FROM face_instances f JOIN people p "
        "ON p.id = f.person_id WHERE f.media_item_id = m.id), ''), "
        "COALESCE((SELECT group_concat(p.display_name, '|') FROM media_people l JOIN people p "
        "ON p.id = l.person_id WHERE l.media_item_id = m.id), '') FROM media_items m");
    if (!select) throw std::runtime_error(select.error().full_text());
    const auto split = [](const std::string& text) {
      std::vector<std::string> parts;
      for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('|', start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
      }
      return parts;
    };
    while (select->step().value_or(false)) {
      rows.push_back({.id = *select->column_int(0),
                      .path = fs::relative(*select->column_text(1), root_).string(),
                      .is_protected = *select->column_int(2) != 0,
                      .picked = *select->column_int(3) != 0,
                      .tags = split(*select->column_text(4)),
                      .faces = split(*select->column_text(5)),
                      .links = split(*select->column_text(6))});
    }
    return rows;
  }

  static constexpr std::int64_t kFirstTime = 1714558000;

  std::mt19937 random_;
  const Look look_;
  const fs::path root_;
  const fs::path outside_;
  const fs::path thumbs_;
  db::CatalogDb db_;
  std::shared_ptr<RecordingEventSink> events_ = std::make_shared<RecordingEventSink>();
  std::vector<Identity> identities_;
  std::vector<int> given_contents_;
  std::map<std::string, std::int64_t> people_;
  std::vector<std::string> steps_;
  int names_ = 0;
  int next_picture_ = 0;
  int writes_ = 0;
  const std::chrono::milliseconds settle_{
      number_from_environment("SORVI_HISTORY_SETTLE_MS").value_or(kSettleMs)};
  std::vector<std::string> scan_failures_;
  // Last, so that it is waited for before the catalogue closes.
  std::future<std::optional<std::string>> scan_beside_;
};

// Plays the histories of one kind and reports each that goes astray with its seed.
void play_histories(Look look, unsigned first_seed, unsigned count) {
  if (const std::optional<unsigned> only = number_from_environment("SORVI_HISTORY_SEED")) {
    first_seed = *only;
    count = 1;
  } else if (const std::optional<unsigned> many = number_from_environment("SORVI_HISTORIES")) {
    first_seed = number_from_environment("SORVI_HISTORY_FIRST_SEED").value_or(1);
    count = *many;
  }
  for (unsigned seed = first_seed; seed < first_seed + count; ++seed) {
    const sorvi::testing::ScratchDir dir;
    std::vector<std::string> found, steps;
    try {
      History history(seed, look, dir.path());
      history.play();
      found = history.differences();
      if (found.empty()) {
        history.scan_again();
        for (std::string& difference : history.differences()) {
          found.push_back("after one more scan: " + difference);
        }
      }
      steps = history.steps();
    } catch (const std::exception& error) {
      found.push_back(fmt::format("stopped: {}", error.what()));
    }
    if (found.empty()) continue;
    ADD_FAILURE() << fmt::format("SORVI_HISTORY_SEED={} ({}) goes astray:\n{}\nsteps:\n{}",
                                 seed, look_name(look), fmt::join(found, "\n"),
                                 fmt::join(steps, "\n"));
  }
}

// A few hundred histories in all, in shards that run side by side; the watcher's few,
// for the time its settling takes.
TEST(PhotoHistories, ClosedSeeds1To50) { play_histories(Look::kClosed, 1, 50); }
TEST(PhotoHistories, ClosedSeeds51To100) { play_histories(Look::kClosed, 51, 50); }
TEST(PhotoHistories, ScannedInBetweenSeeds1To50) { play_histories(Look::kScanning, 1, 50); }
TEST(PhotoHistories, ScannedInBetweenSeeds51To100) { play_histories(Look::kScanning, 51, 50); }
TEST(PhotoHistories, WatchedSeeds1To6) { play_histories(Look::kWatching, 1, 6); }
TEST(PhotoHistories, WatchedAndScannedSeeds1To6) {
  play_histories(Look::kWatchingAndScanning, 1, 6);
}
// Two photos' names swapped and a scan started before the watcher's batch: the batch
// replayed the renames and carried the rows the scan had settled back onto each other's
// pictures.
TEST(PhotoHistories, WatchedAndScannedSwapScannedBeforeItsBatch) {
  play_histories(Look::kWatchingAndScanning, 172, 1);
}
// A given photo renamed over a file while the watcher read the batch that had just
// renamed another given photo onto it: the batch read the file as an edit of that
// photo's row, so the row took the new picture, and the next batch left the rename alone.
TEST(PhotoHistories, WatchedAndScannedRenamedOverWhileItsBatchIsRead) {
  play_histories(Look::kWatchingAndScanning, 434, 1);
}

}  // namespace
}  // namespace sorvi::scan
