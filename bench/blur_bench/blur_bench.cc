// blur_bench: the sharpness verdicts on photos, beside the same photos defocused and
// shaken in six directions, as the library's clean-up would see them; and the scores
// of the same pixels read from a JPEG and from a PNG.
//
//   blur_bench [--work DIR] PHOTO...
//
// Each photo is brought to 1600 pixels wide with ImageMagick (its alpha channel
// dropped, as indexing drops it) and saved as a JPEG of quality 92; from that copy come
// a defocused one (-blur 0x4) and six shaken ones (-motion-blur 0x16+ANGLE: a smear of
// about 32 pixels, at 0, 30, ..., 150 degrees), all JPEGs of quality 92. Every copy is
// scored as indexing scores it (read_photo, shrink_for_derivative, blur_score). Prints
// each photo's scores, then how many sharp photos are called blurry (target at most
// 10 %) and how many defocused and shaken copies are, angle by angle (target at least
// 95 %), beside the same counts for the variance of a Laplacian (ImageMagick's, on the
// copy fitted inside 512 x 512) with its threshold set to call as many sharp photos
// blurry as the score does, or 10 % when it calls fewer. Then the time blur_score takes
// per picture.
//
// Each photo is also saved whole (no wider than 6000 pixels) as a JPEG of quality 92
// and as a PNG of that JPEG's pixels; the two files are scored as indexing scores them,
// and the largest ratio between the two scores is printed (target within 10 %).
//
// The copies are made on every core this process may use, in a fresh folder that is
// removed at the end, or in DIR, where copies already present are used as they are.

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

constexpr int kShakeAngles[] = {0, 30, 60, 90, 120, 150};
constexpr std::size_t kShakes = std::size(kShakeAngles);

std::string run_or_die(const std::vector<std::string>& argv) {
  const sorvi::Result<sorvi::system::ProgramRun> run = sorvi::system::run_program(
      argv, {.capture_output = true, .time_limit = std::chrono::hours(1)});
  if (!run || run->exit_code != 0) {
    fmt::print(stderr, "blur_bench: {} failed\n", fmt::join(argv, " "));
    std::exit(1);
  }
  return run->out;
}

// Runs ImageMagick's convert from `from` to `to` with `options` between them, unless `to`
// is there already.
void convert_once(const fs::path& from, const std::vector<std::string>& options,
                  const fs::path& to) {
  if (fs::exists(to)) return;
  std::vector<std::string> argv = {"/usr/bin/convert", from.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  const fs::path part = to.string() + ".part" + to.extension().string();
  argv.push_back(part.string());
  run_or_die(argv);
  fs::rename(part, to);
}

// The copies of one photo.
struct Copies {
  std::string name;
  fs::path sharp, defocused;
  fs::path shaken[kShakes];
  fs::path whole_jpeg, whole_png;
};

Copies make_copies(const fs::path& photo, const fs::path& folder) {
  const std::string stem = photo.stem().string();
  Copies copies{.name = photo.filename().string(),
                .sharp = folder / (stem + "-sharp.jpg"),
                .defocused = folder / (stem + "-defocus.jpg"),
                .whole_jpeg = folder / (stem + "-whole.jpg"),
                .whole_png = folder / (stem + "-whole.png")};
  // [0]: the first picture of a file that holds several.
  const std::string first = photo.string() + "[0]";
  convert_once(first, {"-alpha", "off", "-resize", "1600x", "-quality", "92"}, copies.sharp);
  convert_once(copies.sharp, {"-blur", "0x4", "-quality", "92"}, copies.defocused);
  for (std::size_t a = 0; a < kShakes; ++a) {
    copies.shaken[a] = folder / fmt::format("{}-shake{}.jpg", stem, kShakeAngles[a]);
    convert_once(copies.sharp,
                 {"-motion-blur", fmt::format("0x16+{}", kShakeAngles[a]), "-quality", "92"},
                 copies.shaken[a]);
  }
  convert_once(first, {"-alpha", "off", "-resize", "6000x>", "-quality", "92"}, copies.whole_jpeg);
  convert_once(copies.whole_jpeg, {}, copies.whole_png);
  return copies;
}

// The picture indexing scores for the file.
Picture indexed_picture(const fs::path& path) {
  const PhotoReading reading = read_photo(path, kThumbnailSize);
  if (!reading.picture) {
    fmt::print(stderr, "blur_bench: {}: {}\n", path.string(), reading.picture.error().full_text());
    std::exit(2);
  }
  sorvi::Result<Picture> shrunk = shrink_for_derivative(*reading.picture, kThumbnailSize);
  if (!shrunk) std::exit(3);
  return std::move(*shrunk);
}

// ImageMagick's variance of the Laplacian of the file's grey copy fitted inside 512 x 512,
// in 8-bit levels squared.
double laplacian_variance(const fs::path& path) {
  const std::string deviation =
      run_or_die({"/usr/bin/convert", path.string(), "-resize", "512x512", "-colorspace", "Gray",
                  "-define", "convolve:bias=50%", "-morphology", "Convolve", "Laplacian:0",
                  "-format", "%[fx:standard_deviation*255]", "info:"});
  const double sd = std::stod(deviation);
  return sd * sd;
}

// One measure of every copy: [photo][0] sharp, [1] defocused, [2 + a] shaken at angle a.
using Table = std::vector<std::vector<double>>;
constexpr std::size_t kKinds = 2 + kShakes;

std::vector<fs::path> files_of(const Copies& c) {
  std::vector<fs::path> files = {c.sharp, c.defocused};
  files.insert(files.end(), std::begin(c.shaken), std::end(c.shaken));
  return files;
}

// Runs `work(i)` for i in [0, count) on every allowed core.
void on_all_cores(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < sorvi::bench::allowed_cores(); ++t) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < count;) work(i);
    });
  }
  for (std::thread& t : pool) t.join();
}

const char* verdict(double score) {
  if (score < kBlurryBelow) return "blurry";
  return score < kSharpFrom ? "OK" : "sharp";
}

int count_below(const Table& table, std::size_t kind, double threshold) {
  int count = 0;
  for (const auto& row : table) count += row[kind] < threshold;
  return count;
}

void print_counts(const char* measure, const Table& table, double threshold) {
  const auto n = table.size();
  const auto share = [&](int count) { return 100.0 * count / static_cast<double>(n); };
  const int sharp = count_below(table, 0, threshold);
  const int defocused = count_below(table, 1, threshold);
  fmt::print("  {}\n", measure);
  fmt::print("    sharp photos called blurry   {:3} of {} ({:5.1f} %, target at most 10 %)\n",
             sharp, n, share(sharp));
  fmt::print("    defocused copies caught      {:3} of {} ({:5.1f} %, target at least 95 %)\n",
             defocused, n, share(defocused));
  for (std::size_t a = 0; a < kShakes; ++a) {
    const int shaken = count_below(table, 2 + a, threshold);
    fmt::print("    shaken at {:3} degrees caught {:3} of {} ({:5.1f} %, target at least 95 %)\n",
               kShakeAngles[a], shaken, n, share(shaken));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  fs::path work;
  bool keep = false;
  if (args.size() >= 2 && args[0] == "--work") {
    work = args[1];
    keep = true;
    args.erase(args.begin(), args.begin() + 2);
  }
  const std::vector<fs::path> photos(args.begin(), args.end());
  if (photos.empty()) {
    fmt::print(stderr, "usage: blur_bench [--work DIR] PHOTO...\n");
    return 1;
  }
  ensure_media_runtime();
  if (work.empty()) work = fs::temp_directory_path() / fmt::format("sorvi-blur-bench-{}", getpid());
  fs::create_directories(work);
  fmt::print("blur_bench: {} photos brought to 1600 pixels wide, blurred on {} cores in {}\n",
             photos.size(), sorvi::bench::allowed_cores(), work.string());

  std::vector<Copies> copies(photos.size());
  on_all_cores(photos.size(), [&](std::size_t i) { copies[i] = make_copies(photos[i], work); });

  Table laplacian(copies.size(), std::vector<double>(kKinds));
  on_all_cores(copies.size(), [&](std::size_t i) {
    const std::vector<fs::path> files = files_of(copies[i]);
    for (std::size_t k = 0; k < kKinds; ++k) laplacian[i][k] = laplacian_variance(files[k]);
  });

  std::vector<std::vector<Picture>> pictures;
  for (const Copies& c : copies) {
    pictures.emplace_back();
    for (const fs::path& file : files_of(c)) pictures.back().push_back(indexed_picture(file));
  }
  Table scores(copies.size(), std::vector<double>(kKinds));
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < copies.size(); ++i) {
    for (std::size_t k = 0; k < kKinds; ++k) scores[i][k] = blur_score(pictures[i][k]);
  }
  const std::chrono::duration<double, std::milli> scoring =
      std::chrono::steady_clock::now() - started;

  fmt::print("  {:32} {:>12} {:>12}", "photo", "as it is", "defocused");
  for (const int angle : kShakeAngles) fmt::print(" {:>7}", fmt::format("{}°", angle));
  fmt::print("\n");
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const auto& s = scores[i];
    fmt::print("  {:32} {:5.2f} {:>6} {:5.2f} {:>6}", copies[i].name.substr(0, 32), s[0],
               verdict(s[0]), s[1], verdict(s[1]));
    for (std::size_t a = 0; a < kShakes; ++a) {
      fmt::print(" {:6.2f}{}", s[2 + a], s[2 + a] < kBlurryBelow ? ' ' : '!');
    }
    fmt::print("\n");
  }
  print_counts("blur_score below kBlurryBelow", scores, kBlurryBelow);
  std::vector<double> sharp_laplacian;
  for (const auto& row : laplacian) sharp_laplacian.push_back(row[0]);
  std::sort(sharp_laplacian.begin(), sharp_laplacian.end());
  const std::size_t allowed =
      std::max<std::size_t>(count_below(scores, 0, kBlurryBelow), sharp_laplacian.size() / 10);
  const double threshold = sharp_laplacian[std::min(allowed, sharp_laplacian.size() - 1)];
  print_counts(fmt::format("Laplacian variance below {:.1f} (ImageMagick)", threshold).c_str(),
               laplacian, threshold);
  const double pictures_scored = static_cast<double>(copies.size() * kKinds);
  fmt::print("  blur_score: {:.2f} ms per picture of at most 512 x 512 ({} pictures, one core)\n",
             scoring.count() / pictures_scored, pictures_scored);

  fmt::print("  {:32} {:>7} {:>7} {:>7}\n", "photo whole", "JPEG", "PNG", "ratio");
  double worst = 1.0;
  for (const Copies& c : copies) {
    const double jpeg = blur_score(indexed_picture(c.whole_jpeg));
    const double png = blur_score(indexed_picture(c.whole_png));
    const double ratio = std::max(jpeg, png) / std::max(1e-9, std::min(jpeg, png));
    worst = std::max(worst, ratio);
    fmt::print("  {:32} {:7.2f} {:7.2f} {:7.3f}\n", c.name.substr(0, 32), jpeg, png, ratio);
  }
  fmt::print("  largest JPEG / PNG score ratio     {:.3f} (target at most 1.10)\n", worst);
  if (!keep) fs::remove_all(work);
  return 0;
}
