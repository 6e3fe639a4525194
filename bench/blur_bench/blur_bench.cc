// blur_bench: the sharpness verdicts on real photos, beside the same photos defocused
// and shaken, as the library's clean-up would see them.
//
//   blur_bench PHOTO...
//
// Each photo is brought to 1600 pixels wide with ImageMagick (its alpha channel
// dropped, as indexing drops it) and saved as a JPEG of quality 92; from that copy come
// a defocused one (-blur 0x16: the Gaussian of -gaussian-blur 0x16, computed in two
// passes) and a shaken one (-motion-blur 0x32), both JPEGs of quality 92. Every copy is
// scored as indexing scores it (read_photo, shrink_for_derivative, blur_score). Prints
// each photo's three scores with their verdicts, then how many sharp photos are called
// blurry (target at most 10 %) and how many defocused and shaken copies are (target at
// least 95 %). The copies are made on every core this process may use.

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/media/blur_score.h"
#include "core/media/derivative_cache.h"
#include "core/media/media_runtime.h"
#include "core/media/photo_reading.h"
#include "core/system/child_process.h"
#include "pinned_cores.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvi::media;

void run_or_die(const std::vector<std::string>& argv) {
  const sorvi::Result<sorvi::system::ProgramRun> run = sorvi::system::run_program(
      argv, {.capture_output = true, .time_limit = std::chrono::hours(1)});
  if (!run || run->exit_code != 0) {
    fmt::print(stderr, "blur_bench: {} failed\n", fmt::join(argv, " "));
    std::exit(1);
  }
}

// The copies of one photo: as it is, defocused, shaken.
struct Copies {
  std::string name;
  fs::path sharp, defocused, shaken;
};

Copies make_copies(const fs::path& photo, const fs::path& folder) {
  const std::string stem = photo.stem().string();
  Copies copies{photo.filename().string(), folder / (stem + ".jpg"),
                folder / (stem + "-defocused.jpg"), folder / (stem + "-shaken.jpg")};
  // [0]: the first picture of a file that holds several.
  run_or_die({"/usr/bin/convert", photo.string() + "[0]", "-alpha", "off", "-resize", "1600x",
              "-quality", "92", copies.sharp.string()});
  run_or_die({"/usr/bin/convert", copies.sharp.string(), "-blur", "0x16", "-quality", "92",
              copies.defocused.string()});
  run_or_die({"/usr/bin/convert", copies.sharp.string(), "-motion-blur", "0x32", "-quality", "92",
              copies.shaken.string()});
  return copies;
}

// The score indexing gives the file.
double indexed_score(const fs::path& path) {
  const PhotoReading reading = read_photo(path, kThumbnailSize);
  if (!reading.picture) {
    fmt::print(stderr, "blur_bench: {}: {}\n", path.string(), reading.picture.error().full_text());
    std::exit(2);
  }
  const sorvi::Result<Picture> shrunk = shrink_for_derivative(*reading.picture, kThumbnailSize);
  if (!shrunk) std::exit(3);
  return blur_score(*shrunk);
}

const char* verdict(double score) {
  if (score < kBlurryBelow) return "blurry";
  return score < kSharpFrom ? "OK" : "sharp";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> photos(argv + 1, argv + argc);
  if (photos.empty()) {
    fmt::print(stderr, "usage: blur_bench PHOTO...\n");
    return 1;
  }
  ensure_media_runtime();
  const fs::path work = fs::temp_directory_path() / fmt::format("sorvi-blur-bench-{}", getpid());
  fs::create_directories(work);
  const unsigned cores = sorvi::bench::allowed_cores();
  fmt::print("blur_bench: {} photos brought to 1600 pixels wide, blurred on {} cores in {}\n",
             photos.size(), cores, work.string());

  std::vector<Copies> copies(photos.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < cores; ++t) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < photos.size();) copies[i] = make_copies(photos[i], work);
    });
  }
  for (std::thread& t : pool) t.join();

  int blurry_sharp = 0, blurry_defocused = 0, blurry_shaken = 0;
  fmt::print("  {:56} {:>14} {:>14} {:>14}\n", "photo", "as it is", "defocused", "shaken");
  for (const Copies& c : copies) {
    const double sharp = indexed_score(c.sharp);
    const double defocused = indexed_score(c.defocused);
    const double shaken = indexed_score(c.shaken);
    blurry_sharp += sharp < kBlurryBelow;
    blurry_defocused += defocused < kBlurryBelow;
    blurry_shaken += shaken < kBlurryBelow;
    fmt::print("  {:56} {:6.2f} {:>7} {:6.2f} {:>7} {:6.2f} {:>7}\n", c.name.substr(0, 56), sharp,
               verdict(sharp), defocused, verdict(defocused), shaken, verdict(shaken));
  }
  const auto share = [&](int count) { return 100.0 * count / static_cast<double>(copies.size()); };
  fmt::print("  photos as they are called blurry   {:3} of {} ({:5.1f} %, target at most 10 %)\n",
             blurry_sharp, copies.size(), share(blurry_sharp));
  fmt::print("  defocused copies called blurry     {:3} of {} ({:5.1f} %, target at least 95 %)\n",
             blurry_defocused, copies.size(), share(blurry_defocused));
  fmt::print("  shaken copies called blurry        {:3} of {} ({:5.1f} %, target at least 95 %)\n",
             blurry_shaken, copies.size(), share(blurry_shaken));
  fs::remove_all(work);
  return 0;
}
