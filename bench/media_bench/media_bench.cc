// media_bench: what indexing costs per photo on one core, beside vipsthumbnail making
// the same 512-pixel thumbnails on one core.
//
//   media_bench [--files N] [--rounds R] [--cpu C]
//
// Generates N 12-megapixel JPEGs with EXIF (ImageMagick's convert, exiftool) in a
// temporary folder, then, pinned to CPU C with libvips limited to one thread, times
// per file: read, SHA-256, EXIF, XMP, decode (shrink-on-load), difference hash, the
// shrink to the thumbnail's size, blur score and thumbnail written to disk, as indexing
// does them, and what share of the whole the blur score takes (target at most 5 %).
// vipsthumbnail runs on the same files pinned to the same CPU (taskset,
// VIPS_CONCURRENCY=1); its start-up is measured on one file and subtracted. Each side
// reports its best of R rounds. The page cache is warm for both.

#include <fmt/format.h>
#include <sched.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/media/blur_score.h"
#include "core/media/capture_kind.h"
#include "core/media/content_hash.h"
#include "core/media/derivative_cache.h"
#include "core/media/difference_hash.h"
#include "core/media/exif_reader.h"
#include "core/media/media_runtime.h"
#include "core/media/photo_reading.h"
#include "core/media/xmp_place.h"
#include "core/system/child_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace sorvi::media;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs a tool with our own standard output; ends the benchmark when it fails.
void run_or_die(const std::vector<std::string>& argv) {
  const sorvi::Result<sorvi::system::ProgramRun> run = sorvi::system::run_program(
      argv, {.capture_output = false, .time_limit = std::chrono::hours(1)});
  if (!run || run->exit_code != 0) {
    fmt::print(stderr, "media_bench: {} failed\n", argv.front());
    std::exit(1);
  }
}

std::vector<fs::path> make_photos(const fs::path& folder, int count) {
  std::vector<fs::path> photos;
  for (int i = 0; i < count; ++i) {
    const fs::path photo = folder / fmt::format("photo_{:03}.jpg", i);
    // Plasma with grain compresses like a real photo (about 4 MB at quality 90).
    run_or_die({"/usr/bin/convert", "-seed", std::to_string(i + 1), "-size", "1000x750",
                "plasma:fractal", "-resize", "4000x3000!", "-attenuate", "0.3", "+noise",
                "Gaussian", "-quality", "90", photo.string()});
    photos.push_back(photo);
  }
  std::vector<std::string> tag = {"exiftool",
                                  "-q",
                                  "-overwrite_original",
                                  "-Make=Canon",
                                  "-Model=EOS R6",
                                  "-LensModel=RF24-105mm F4 L IS USM",
                                  "-DateTimeOriginal=2023:07:01 10:20:30",
                                  "-ISO=400",
                                  "-FNumber=4",
                                  "-ExposureTime=1/250",
                                  "-FocalLength=50",
                                  "-GPSLatitude=60.17",
                                  "-GPSLatitudeRef=N",
                                  "-GPSLongitude=24.94",
                                  "-GPSLongitudeRef=E",
                                  "-XMP-photoshop:City=Helsinki"};
  for (const fs::path& p : photos) tag.push_back(p.string());
  run_or_die(tag);
  return photos;
}

// The per-file work of indexing one photo; returns milliseconds for all files.
double index_all(const std::vector<fs::path>& photos, const fs::path& thumbs) {
  fs::remove_all(thumbs);
  const auto start = Clock::now();
  for (const fs::path& photo : photos) {
    PhotoReading reading = read_photo(photo);
    if (!reading.picture || !reading.file_hash) std::exit(2);
    const Picture& picture = *reading.picture;
    (void)classify_capture_kind(reading.exif.software, picture.width(), picture.height(),
                                reading.exif.camera_model);
    (void)dhash_hex(picture);
    const sorvi::Result<Picture> shrunk = shrink_for_derivative(picture, kThumbnailSize);
    if (!shrunk || !derivative_from_image(*shrunk, photo, thumbs, kThumbnailSize)) std::exit(3);
    (void)blur_score(*shrunk);
  }
  return ms_since(start);
}

struct Stages {
  double hash = 0, exif = 0, xmp = 0, decode = 0, dhash = 0, shrink = 0, blur = 0, thumbnail = 0;
};

// The same steps timed one by one on bytes already in memory.
Stages time_stages(const std::vector<fs::path>& photos, const fs::path& thumbs) {
  fs::remove_all(thumbs);
  Stages s;
  for (const fs::path& photo : photos) {
    const PhotoReading reading = read_photo(photo);
    auto t = Clock::now();
    (void)sha256_file_hex(photo);
    s.hash += ms_since(t);
    t = Clock::now();
    (void)read_exif(photo);
    s.exif += ms_since(t);
    t = Clock::now();
    (void)read_xmp_place(photo);
    s.xmp += ms_since(t);
    t = Clock::now();
    const auto picture = decode_oriented_image(photo);
    s.decode += ms_since(t);
    t = Clock::now();
    (void)dhash_hex(*picture);
    s.dhash += ms_since(t);
    t = Clock::now();
    const sorvi::Result<Picture> shrunk = shrink_for_derivative(*picture, kThumbnailSize);
    s.shrink += ms_since(t);
    t = Clock::now();
    (void)blur_score(*shrunk);
    s.blur += ms_since(t);
    t = Clock::now();
    (void)derivative_from_image(*shrunk, photo, thumbs, kThumbnailSize);
    s.thumbnail += ms_since(t);
  }
  return s;
}

double vipsthumbnail_ms(const std::vector<fs::path>& photos, const fs::path& out, int cpu) {
  fs::remove_all(out);
  fs::create_directories(out);
  std::vector<std::string> argv = {"taskset",
                                   "-c",
                                   std::to_string(cpu),
                                   "env",
                                   "VIPS_CONCURRENCY=1",
                                   "vipsthumbnail",
                                   "--size",
                                   "512",
                                   "-o",
                                   (out / "%s_512.jpg[Q=75,strip]").string()};
  for (const fs::path& p : photos) argv.push_back(p.string());
  const auto start = Clock::now();
  run_or_die(argv);
  return ms_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  int files = 12;
  int rounds = 3;
  int cpu = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--files") files = std::max(2, value);
    if (flag == "--rounds") rounds = std::max(1, value);
    if (flag == "--cpu") cpu = value;
  }
  if (cpu < 0) cpu = sched_getcpu();

  const fs::path work = fs::temp_directory_path() / fmt::format("sorvi-media-bench-{}", getpid());
  fs::create_directories(work);
  fmt::print("media_bench: generating {} JPEGs of 4000x3000 with EXIF in {}\n", files,
             work.string());
  const std::vector<fs::path> photos = make_photos(work, files);
  std::uintmax_t bytes = 0;
  for (const fs::path& p : photos) bytes += fs::file_size(p);

  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
  ensure_media_runtime();
  vips_concurrency_set(1);

  // Warm the page cache and the libraries for both sides.
  index_all(photos, work / "thumbs");
  vipsthumbnail_ms({photos.front()}, work / "vips", cpu);

  double ours = 1e300, theirs = 1e300, start_up = 1e300;
  for (int r = 0; r < rounds; ++r) {
    ours = std::min(ours, index_all(photos, work / "thumbs") / files);
    start_up = std::min(start_up, vipsthumbnail_ms({photos.front()}, work / "vips", cpu));
    theirs = std::min(theirs, vipsthumbnail_ms(photos, work / "vips", cpu));
  }
  const double theirs_per_file = (theirs - start_up) / (files - 1);
  const Stages s = time_stages(photos, work / "stages");

  fmt::print("  files: {}, mean size {:.1f} MB, one core (cpu {}), best of {} rounds\n", files,
             bytes / 1e6 / files, cpu, rounds);
  fmt::print("  sorvi media, whole per-file work     {:7.1f} ms/file\n", ours);
  fmt::print(
      "    steps alone (each reads the file): hash {:.1f}, EXIF {:.1f}, XMP {:.1f}, "
      "decode {:.1f}, dHash {:.1f}, shrink {:.1f}, blur {:.1f}, thumbnail {:.1f} ms\n",
      s.hash / files, s.exif / files, s.xmp / files, s.decode / files, s.dhash / files,
      s.shrink / files, s.blur / files, s.thumbnail / files);
  fmt::print("    blur score: {:.1f} % of the whole per-file work (target at most 5 %)\n",
             100 * s.blur / files / ours);
  fmt::print(
      "  vipsthumbnail --size 512              {:7.1f} ms/file (start-up {:.1f} ms excluded)\n",
      theirs_per_file, start_up);
  fmt::print("  ratio sorvi / vipsthumbnail           {:7.2f} (target at most 1.30)\n",
             ours / theirs_per_file);
  fs::remove_all(work);
  return 0;
}
