// duplicate_bench: how the near-duplicate grouping tells one picture and its copies from
// pictures that only share most of what they show, beside grouping by the difference
// hash alone (what a plain dHash tool does) on the same pictures; and, on a library of
// screenshots and camera photos with their edits, whether any group joins different
// pictures, finds the copies, and keeps the original.
//
//   duplicate_bench [--work DIR] [--detail THRESHOLD]
//
// First set:
//
// Made with ImageMagick (the tests' own fixture makers): 24 photo-like pictures, each
// with five edits (greyscale, more saturated, cropped to 92 %, darker, half size); 20
// screenshots of one app with another photo in the card and 12 with other lines of text,
// five of them also saved smaller as JPEGs; 30 pictures made on one texture with other
// marks; three designs in warm, cold and radioactive colours, each warm one also more
// saturated and in grey. Every file is read as indexing reads it (thumbnail, difference
// hash, look). For thresholds 4 to 16 it prints the groups, how many join different
// pictures and the largest of those, and how many of the 135 copies and edits are
// grouped with their original.
//
// Second set (page_library.h): 56 screenshots of text pages, chats and wallpapers, each
// re-saved and halved; 12 camera photos and 12 burst shots with their edits and backups.
// For thresholds 2 to 16 it prints, over every group of every kind, the groups joining
// different pictures, the re-saves and half-size copies found with their screenshot, the
// edits and backups found with their photo, the groups keeping an edit over the original
// they hold, and the files standing in more than one group.
//
// The pictures are made in a fresh folder that is removed at the end, or in DIR, where
// pictures already present are used as they are; DIR/library then holds the second set
// laid out as a library, ready to scan. With --detail, the second set's wrong groups,
// missed copies and wrong keepers at that threshold are listed file by file.

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/analysis/grouping.h"
#include "core/analysis/hamming_components.h"
#include "core/analysis/joined_groups.h"
#include "core/analysis/media_row.h"
#include "core/media/look_comparison.h"
#include "core/media/look_signature.h"
#include "core/media/media_runtime.h"
#include "core/scan/base_media_item.h"
#include "core/scan/media_reading.h"
#include "core/system/child_process.h"
#include "page_library.h"
#include "pinned_cores.h"
#include "testing/look_alikes.h"
#include "testing/photo_edits.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi;
using bench::LibraryFile;

// One file: the picture it shows (its original's name) and whether it is the original.
struct Fixture {
  std::string name;
  std::string picture;
  bool original = true;
  std::vector<std::string> args;  // convert arguments that make it
};

std::vector<Fixture> fixtures(const fs::path& work) {
  std::vector<Fixture> all;
  const auto add = [&](std::string name, std::string picture, bool original,
                       std::vector<std::string> args) {
    all.push_back({std::move(name), std::move(picture), original, std::move(args)});
  };
  static const char* kShapes[] = {"ellipse 150,120 90,60 0,360", "ellipse 420,300 120,50 0,360",
                                  "circle 300,200 360,260",      "rectangle 50,50 200,300",
                                  "ellipse 200,300 150,40 0,360", "circle 100,100 160,140"};
  for (int k = 1; k <= 24; ++k) {
    const std::string photo = fmt::format("photo{:02}", k);
    add(photo + ".jpg", photo, true, testing::photo_like(100 + k, kShapes[k % 6]));
    for (testing::PhotoEdit& edit : testing::photo_edits((work / (photo + ".jpg")).string())) {
      add(photo + "-" + edit.name + ".jpg", photo, false, std::move(edit.args));
    }
  }
  for (int k = 1; k <= 32; ++k) {
    // The first 20 differ in the card's photo, the others in their text.
    const std::string screen = fmt::format("screen{:02}", k);
    add(screen + ".png", screen, true,
        k <= 20 ? testing::app_screen(300 + k, 7) : testing::app_screen(305, 900 + k));
    if (k % 7 == 1) {
      add(screen + "-small.jpg", screen, false,
          {(work / (screen + ".png")).string(), "-resize", "50%", "-quality", "80"});
    }
  }
  add("texture.png", "texture", true,
      {"-seed", "77", "-size", "800x600", "plasma:fractal", "-blur", "0x2"});
  for (int mark = 1; mark <= 30; ++mark) {
    const std::string name = fmt::format("mark{:02}", mark);
    add(name + ".jpg", name, true, testing::marked_texture((work / "texture.png").string(), mark));
  }
  for (int design = 1; design <= 3; ++design) {
    const std::string grey = fmt::format("design{}.png", design);
    add(grey, grey, true, testing::grey_design(500 + design));
    for (const testing::ColourVariant& variant : testing::kColourVariants) {
      const std::string name = fmt::format("design{}-{}", design, variant.name);
      add(name + ".jpg", name, true,
          testing::colour_variant((work / grey).string(), variant.dark, variant.light));
    }
    const std::string warm = (work / fmt::format("design{}-warm.jpg", design)).string();
    const std::string picture = fmt::format("design{}-warm", design);
    add(picture + "-saturated.jpg", picture, false, {warm, "-modulate", "100,130"});
    add(picture + "-grey.jpg", picture, false, {warm, "-colorspace", "Gray"});
  }
  return all;
}

// Runs `work(i)` for i in [0, count) on every allowed core.
void on_all_cores(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < bench::allowed_cores(); ++t) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < count;) work(i);
    });
  }
  for (std::thread& t : pool) t.join();
}

void make_once(const fs::path& file, const std::vector<std::string>& args) {
  if (fs::exists(file)) return;
  std::vector<std::string> argv = {"/usr/bin/convert"};
  argv.insert(argv.end(), args.begin(), args.end());
  const fs::path part = file.string() + ".part" + file.extension().string();
  argv.push_back(part.string());
  const Result<system::ProgramRun> run = system::run_program(argv, {.capture_output = true});
  if (!run || run->exit_code != 0) {
    fmt::print(stderr, "duplicate_bench: making {} failed\n", file.string());
    std::exit(1);
  }
  fs::rename(part, file);
}

// The second look with every look in memory.
class Looks final : public analysis::SecondLook {
 public:
  explicit Looks(const std::vector<std::optional<media::PreparedLook>>& looks) : looks_(looks) {}
  Status prepare(std::span<const std::size_t>) override { return {}; }
  bool alike(std::size_t a, std::size_t b, analysis::Scrutiny scrutiny) const override {
    if (!looks_[a] || !looks_[b]) return false;
    switch (scrutiny) {
      case analysis::Scrutiny::kUsual:
        return media::looks_alike(*looks_[a], *looks_[b]);
      case analysis::Scrutiny::kCopy:
        return media::looks_copies(*looks_[a], *looks_[b]);
      case analysis::Scrutiny::kStrict:
        return media::looks_the_same(*looks_[a], *looks_[b]);
    }
    return false;
  }
  bool colourless(std::size_t row) const override {
    return looks_[row] && media::looks_colourless(*looks_[row]);
  }

 private:
  const std::vector<std::optional<media::PreparedLook>>& looks_;
};

void print_figures(const char* how, std::uint32_t threshold,
                   const std::vector<std::vector<std::size_t>>& groups,
                   const std::vector<Fixture>& files) {
  std::size_t mixed = 0, largest_mixed = 0, found = 0;
  for (const std::vector<std::size_t>& members : groups) {
    std::set<std::string> pictures;
    for (std::size_t at : members) pictures.insert(files[at].picture);
    if (pictures.size() > 1) {
      ++mixed;
      largest_mixed = std::max(largest_mixed, members.size());
    }
    for (std::size_t at : members) {
      found += !files[at].original && std::any_of(members.begin(), members.end(), [&](auto o) {
        return files[o].original && files[o].picture == files[at].picture;
      });
    }
  }
  const auto copies =
      std::count_if(files.begin(), files.end(), [](const Fixture& f) { return !f.original; });
  fmt::print("  {:<22} threshold {:2}: {:3} groups, {:3} join different pictures (largest {:3}), "
             "{:3} of {} copies and edits with their original\n",
             how, threshold, groups.size(), mixed, largest_mixed, found, copies);
}

// Reads every file as indexing reads it (thumbnail, difference hash, look), on every
// allowed core; rows get ids from 1 in list order.
struct ReadFiles {
  std::vector<MediaItem> items;
  std::vector<std::size_t> look_bytes;  // the stored form of each file's look
  std::vector<std::optional<std::string>> software;  // what each file's EXIF names
  std::vector<analysis::MediaRow> rows;
  std::vector<std::optional<media::PreparedLook>> looks;
};

ReadFiles read_files(const std::vector<fs::path>& paths, const fs::path& thumbs) {
  ReadFiles read;
  read.items.resize(paths.size());
  read.look_bytes.resize(paths.size());
  read.software.resize(paths.size());
  read.looks.resize(paths.size());
  on_all_cores(paths.size(), [&](std::size_t k) {
    Result<MediaItem> base = scan::base_media_item_for_path(paths[k]);
    if (!base) return;
    scan::MediaContent content = scan::read_media_content(std::move(*base), thumbs);
    read.items[k] = std::move(content.item);
    read.software[k] = std::move(content.software);
    if (!content.look) return;
    read.look_bytes[k] = content.look->size();
    if (std::optional<media::LookSignature> look = media::decode_look(*content.look)) {
      read.looks[k] = media::prepare_look(*look);
    }
  });
  for (std::size_t k = 0; k < read.items.size(); ++k) {
    read.items[k].id = static_cast<std::int64_t>(k + 1);
    read.rows.push_back(analysis::media_row_of(read.items[k], read.software[k]));
  }
  return read;
}

int first_set(const fs::path& work) {
  const std::vector<Fixture> files = fixtures(work);
  fmt::print("duplicate_bench: {} pictures in {}\n", files.size(), work.string());
  // Originals first: edits and copies are made from them.
  for (bool originals : {true, false}) {
    std::vector<std::size_t> batch;
    for (std::size_t k = 0; k < files.size(); ++k) {
      // The texture and the grey designs come before what is made on them.
      const bool base = files[k].name == "texture.png" ||
                        (files[k].name.starts_with("design") && files[k].name.ends_with(".png"));
      if (files[k].original == originals) batch.push_back(k);
      if (originals && base) make_once(work / files[k].name, files[k].args);
    }
    on_all_cores(batch.size(), [&](std::size_t i) {
      make_once(work / files[batch[i]].name, files[batch[i]].args);
    });
  }

  std::vector<fs::path> paths;
  for (const Fixture& file : files) paths.push_back(work / file.name);
  const ReadFiles read = read_files(paths, work / "thumbs");
  std::vector<std::uint64_t> hashes;
  std::vector<std::size_t> hashed;
  for (std::size_t k = 0; k < read.rows.size(); ++k) {
    if (read.rows[k].near_hash) {
      hashes.push_back(*read.rows[k].near_hash);
      hashed.push_back(k);
    }
  }

  Looks second_look(read.looks);
  for (std::uint32_t threshold : {4u, 8u, 10u, 12u, 16u}) {
    const std::vector<std::uint32_t> labels = analysis::hamming_components(hashes, threshold);
    std::map<std::uint32_t, std::vector<std::size_t>> components;
    for (std::size_t k = 0; k < hashed.size(); ++k) components[labels[k]].push_back(hashed[k]);
    std::vector<std::vector<std::size_t>> by_hash;
    for (auto& [label, members] : components) {
      if (members.size() > 1) by_hash.push_back(members);
    }
    print_figures("difference hash alone", threshold, by_hash, files);
    const Result<std::vector<analysis::RowGroup>> near =
        analysis::near_duplicate_groups(read.rows, threshold, second_look);
    if (!near) return 2;
    std::vector<std::vector<std::size_t>> ours;
    for (const analysis::RowGroup& group : *near) ours.push_back(group.members);
    print_figures("near-duplicate groups", threshold, ours, files);
  }
  return 0;
}

// Every group the analysis shows at `threshold`, with its keeper.
Result<std::vector<analysis::RowGroup>> all_groups(const ReadFiles& read, std::uint32_t threshold,
                                                   analysis::SecondLook& looks) {
  const std::vector<analysis::RowGroup> exact = analysis::exact_duplicate_groups(read.rows);
  Result<std::vector<analysis::RowGroup>> near =
      analysis::near_duplicate_groups(read.rows, threshold, looks);
  if (!near) return fail(std::move(near.error()));
  Result<std::vector<analysis::RowGroup>> bursts =
      analysis::burst_groups(read.rows, 2, threshold + 4, looks);
  if (!bursts) return fail(std::move(bursts.error()));
  Result<std::vector<analysis::JoinedGroup>> joined =
      analysis::join_groups(read.rows, exact, *near, *bursts, looks);
  if (!joined) return fail(std::move(joined.error()));
  std::vector<analysis::RowGroup> groups;
  for (analysis::JoinedGroup& group : *joined) {
    groups.push_back({std::move(group.members), group.keeper});
  }
  return groups;
}

void print_library_figures(std::uint32_t threshold, const std::vector<analysis::RowGroup>& groups,
                           const std::vector<LibraryFile>& files, bool detail) {
  std::size_t mixed = 0, largest_mixed = 0, wrong_keepers = 0;
  std::vector<int> groups_of(files.size(), 0);
  std::vector<int> kept_in(files.size(), 0);
  std::set<std::size_t> with_original;  // copies in a group with their original
  for (const analysis::RowGroup& group : groups) {
    std::set<std::string> pictures;
    bool one_burst = true;
    for (std::size_t at : group.members) {
      pictures.insert(files[at].picture);
      one_burst = one_burst && !files[at].burst.empty() &&
                  files[at].burst == files[group.members.front()].burst;
      ++groups_of[at];
    }
    ++kept_in[group.best];
    if (pictures.size() > 1 && !one_burst) {
      ++mixed;
      largest_mixed = std::max(largest_mixed, group.members.size());
      if (detail) {
        fmt::print("    joins different pictures:");
        for (std::size_t at : group.members) fmt::print(" {}", files[at].path);
        fmt::print("\n");
      }
    }
    const LibraryFile& keeper = files[group.best];
    const auto is_original_of = [&](const std::string& picture) {
      return [&files, &picture](std::size_t at) {
        return files[at].original && files[at].picture == picture;
      };
    };
    if (!keeper.original && std::any_of(group.members.begin(), group.members.end(),
                                        is_original_of(keeper.picture))) {
      ++wrong_keepers;
      if (detail) {
        fmt::print("    keeps {} over its original, among", keeper.path);
        for (std::size_t at : group.members) fmt::print(" {}", files[at].path);
        fmt::print("\n");
      }
    }
    for (std::size_t at : group.members) {
      if (!files[at].original && std::any_of(group.members.begin(), group.members.end(),
                                             is_original_of(files[at].picture))) {
        with_original.insert(at);
      }
    }
  }
  std::size_t screen_copies = 0, screen_found = 0, photo_copies = 0, photo_found = 0;
  std::size_t in_several = 0, kept_and_offered = 0;
  for (std::size_t at = 0; at < files.size(); ++at) {
    const bool screen = files[at].path.find("Screenshot_") != std::string::npos;
    if (!files[at].original) {
      (screen ? screen_copies : photo_copies) += 1;
      (screen ? screen_found : photo_found) += with_original.contains(at) ? 1 : 0;
      if (detail && !with_original.contains(at)) {
        fmt::print("    not with its original: {}\n", files[at].path);
      }
    }
    in_several += groups_of[at] > 1;
    if (detail && groups_of[at] > 1) fmt::print("    in {} groups: {}\n", groups_of[at], files[at].path);
    kept_and_offered += kept_in[at] > 0 && groups_of[at] > kept_in[at];
  }
  fmt::print("  threshold {:2}: {:3} groups, {:2} join different pictures (largest {:3}); "
             "screenshot copies {:3}/{}, photo edits and backups {:2}/{}; "
             "{} keep an edit over its original; {} files in several groups, {} kept in one and "
             "offered in another\n",
             threshold, groups.size(), mixed, largest_mixed, screen_found, screen_copies,
             photo_found, photo_copies, wrong_keepers, in_several, kept_and_offered);
}

// What a page's finer look costs: its stored size beside a photo's, and one comparison
// of two pages beside two photos, and beside decoding the pair's two thumbnails as a
// comparison of the thumbnails themselves would have to.
void print_look_costs(const std::vector<LibraryFile>& files, const ReadFiles& read) {
  std::vector<std::size_t> pages, photos;
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!read.looks[k]) continue;
    const bool page = files[k].path.find("Screenshot_") != std::string::npos;
    (page ? pages : photos).push_back(k);
  }
  const auto mean_bytes = [&](const std::vector<std::size_t>& of) {
    std::size_t total = 0;
    for (std::size_t k : of) total += read.look_bytes[k];
    return of.empty() ? 0.0 : static_cast<double>(total) / static_cast<double>(of.size());
  };
  const auto microseconds_a_pair = [&](const std::vector<std::size_t>& of) {
    std::size_t pairs = 0;
    volatile bool sink = false;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < of.size(); ++i) {
      for (std::size_t j = i + 1; j < of.size(); ++j, ++pairs) {
        sink = media::looks_copies(*read.looks[of[i]], *read.looks[of[j]]);
      }
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    (void)sink;
    return pairs == 0 ? 0.0 : spent.count() / static_cast<double>(pairs);
  };
  const auto microseconds_to_decode_pairs = [&](const std::vector<std::size_t>& of) {
    std::size_t decoded = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t k : of) {
      if (!read.items[k].thumbnail_path) continue;
      if (media::look_of_thumbnail(*read.items[k].thumbnail_path)) ++decoded;
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return decoded == 0 ? 0.0 : 2 * spent.count() / static_cast<double>(decoded);
  };
  fmt::print("  stored look: {:.0f} bytes a screenshot ({}), {:.0f} bytes a photo ({})\n",
             mean_bytes(pages), pages.size(), mean_bytes(photos), photos.size());
  fmt::print("  one comparison, one thread: {:.1f} us two screenshots, {:.1f} us two photos; "
             "decoding the two thumbnails instead: {:.1f} us\n",
             microseconds_a_pair(pages), microseconds_a_pair(photos),
             microseconds_to_decode_pairs(pages));
}

int second_set(const fs::path& work, std::optional<std::uint32_t> detail) {
  const fs::path folder = work / "library";
  const std::vector<LibraryFile> files = bench::page_library(folder);
  bench::make_library(folder, files);
  fmt::print("duplicate_bench: a library of {} screenshots and photos in {}\n", files.size(),
             folder.string());
  std::vector<fs::path> paths;
  for (const LibraryFile& file : files) paths.push_back(folder / file.path);
  const ReadFiles read = read_files(paths, work / "library-thumbs");
  print_look_costs(files, read);
  Looks second_look(read.looks);
  for (std::uint32_t threshold : {2u, 4u, 6u, 8u, 10u, 12u, 14u, 16u}) {
    const Result<std::vector<analysis::RowGroup>> groups = all_groups(read, threshold, second_look);
    if (!groups) return 2;
    print_library_figures(threshold, *groups, files, detail == threshold);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  fs::path work;
  bool keep = false;
  std::optional<std::uint32_t> detail;
  for (std::size_t k = 0; k < args.size(); k += 2) {
    if (k + 1 < args.size() && args[k] == "--work") {
      work = args[k + 1];
      keep = true;
    } else if (k + 1 < args.size() && args[k] == "--detail") {
      detail = static_cast<std::uint32_t>(std::stoul(args[k + 1]));
    } else {
      fmt::print(stderr, "usage: duplicate_bench [--work DIR] [--detail THRESHOLD]\n");
      return 1;
    }
  }
  media::ensure_media_runtime();
  if (work.empty()) {
    work = fs::temp_directory_path() / fmt::format("sorvi-duplicate-bench-{}", getpid());
  }
  fs::create_directories(work);
  int status = first_set(work);
  if (status == 0) status = second_set(work, detail);
  if (!keep) fs::remove_all(work);
  return status;
}
