// enrich_bench: what the enrichment job's own plumbing costs: decoding, pre-processing,
// the workers' line protocol, face previews and catalogue writes. The workers run the
// real scripts on the synthetic models of workers/tests, whose inference is nearly
// free, so what is left is ours.
//
//   enrich_bench [--photos N] [--cores C] [--size WxH] [--faces PERCENT]
//
// Generates N photos of WxH pixels (default 1000 of 1600x1200; 16 distinct pictures of
// plasma with grain, PERCENT of them (default all) with one face, copied round-robin;
// all with the same GPS position), indexes them with the real scan job, then runs the
// whole enrichment job ("full": faces, scene labels, places through a loopback
// geocoding service, matching) on C cores (default 4) and prints items per second and
// the processor time it took per item, in its own threads and in its workers. Beside
// it: the same photos decoded alone (full size, upright) one after another on the
// same cores, and the two workers alone answering one request per photo. The job keeps
// both workers busy while it stores what they found, so it can go no faster than the
// slower of them alone (the face worker decodes every photo itself, at the scale its
// detector needs and whole when it found faces; these photos are too small for a
// reduced scale); what it takes beyond that is ours, and on a busy machine every
// processor second counts. Target: the job takes at most twice the decoding.

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/job_flags.h"
#include "base/recording_event_sink.h"
#include "core/ai/clip_models.h"
#include "core/ai/clip_test_data.h"
#include "core/ai/clip_worker.h"
#include "core/ai/face_worker.h"
#include "core/ai/face_models.h"
#include "core/enrich/enrichment_job.h"
#include "core/enrich/local_enrichment_ai.h"
#include "core/media/picture_decoder.h"
#include "core/scan/scan_job.h"
#include "testing/fake_geocoder.h"
#include "testing/tool_run.h"
#include "pinned_cores.h"

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using sorvi::bench::pin_to_cores;
using Clock = std::chrono::steady_clock;
using sorvi::testing::kConvert;
using sorvi::testing::kExiftool;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor seconds used so far by this process (all its threads) or by its children
// that have ended and been waited for.
double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void run_or_die(const std::vector<std::string>& argv) {
  if (sorvi::testing::run_tool(argv).exit_code != 0) {
    fmt::print(stderr, "enrich_bench: {} failed\n", argv.front());
    std::exit(1);
  }
}

std::vector<fs::path> make_photos(const fs::path& folder, int count, int width, int height,
                                  int faces_percent) {
  const int distinct = std::min(count, 16);
  const int with_face = distinct * faces_percent / 100;
  fs::create_directories(folder / "masters");
  fs::create_directories(folder / "photos");
  // One face: a blue cell of the detector's 20 x 20 grid, with a white margin so the
  // plasma around it is not read as part of it.
  const int cw = width / 20, ch = height / 20;
  for (int i = 0; i < distinct; ++i) {
    const fs::path master = folder / "masters" / fmt::format("{}.jpg", i);
    std::vector<std::string> argv{kConvert, "-seed", std::to_string(i + 1), "-size",
                                  fmt::format("{}x{}", width / 4, height / 4), "plasma:fractal",
                                  "-resize", fmt::format("{}x{}!", width, height), "-attenuate",
                                  "0.3", "+noise", "Gaussian"};
    if (i < with_face) {
      argv.insert(argv.end(),
                  {"-fill", "white", "-draw",
                   fmt::format("rectangle {},{} {},{}", 5 * cw, 5 * ch, 8 * cw, 8 * ch), "-fill",
                   "blue", "-draw",
                   fmt::format("rectangle {},{} {},{}", 6 * cw, 6 * ch, 7 * cw - 1, 7 * ch - 1)});
    }
    argv.insert(argv.end(), {"-quality", "90", master.string()});
    run_or_die(argv);
    run_or_die({kExiftool, "-q", "-overwrite_original", "-DateTimeOriginal=2023:07:01 10:00:00",
                "-GPSLatitude=60.17", "-GPSLatitudeRef=N", "-GPSLongitude=24.94",
                "-GPSLongitudeRef=E", master.string()});
  }
  std::vector<fs::path> photos;
  for (int i = 0; i < count; ++i) {
    photos.push_back(folder / "photos" / fmt::format("photo_{:04}.jpg", i));
    fs::copy_file(folder / "masters" / fmt::format("{}.jpg", i % distinct), photos.back(),
                  fs::copy_options::overwrite_existing);
  }
  fs::remove_all(folder / "masters");
  return photos;
}

}  // namespace

int main(int argc, char** argv) {
  int photos_count = 1000;
  unsigned cores = 4;
  int width = 1600, height = 1200;
  int faces_percent = 100;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--photos") photos_count = std::atoi(argv[i + 1]);
    if (option == "--cores") cores = static_cast<unsigned>(std::atoi(argv[i + 1]));
    if (option == "--size") std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    if (option == "--faces") faces_percent = std::clamp(std::atoi(argv[i + 1]), 0, 100);
  }
  pin_to_cores(cores);

  // The private environment over the development packages, and the synthetic models.
  sorvi::testing::RealClipData data;
  if (!sorvi::ai::clip_models_ready(data.data_dir()) ||
      !sorvi::ai::face_models_status(data.data_dir()).recognizer) {
    fmt::print(stderr, "enrich_bench: the synthetic models could not be made\n");
    return 1;
  }
  fmt::print("enrich_bench: {} photos of {}x{} on {} cores, {}% with a face\n", photos_count,
             width, height, cores, faces_percent);
  const std::vector<fs::path> photos =
      make_photos(data.library(), photos_count, width, height, faces_percent);

  const fs::path catalogue = data.data_dir() / "sorvi.db";
  auto events = std::make_shared<sorvi::RecordingEventSink>();
  sorvi::scan_running_flag().try_claim();
  sorvi::scan::run_scan_thread(sorvi::scan::ScanJob{
      catalogue, data.data_dir() / "thumbs", {(data.library() / "photos").string()}, "bench",
      events});

  sorvi::testing::FakeGeocoder service;
  service.answer_with([](const std::string&) -> sorvi::testing::GeocoderAnswer {
    return {.body = R"({"address":{"country":"Finland","city":"Helsinki"}})"};
  });
  sorvi::places::GeocoderOptions options;
  options.base_url = service.base();
  options.allow_loopback_http = true;
  sorvi::places::RequestPacer pacer{std::chrono::milliseconds(0)};

  events = std::make_shared<sorvi::RecordingEventSink>();
  sorvi::enrichment_running_flag().try_claim();
  const auto enrich_start = Clock::now();
  const double own_cpu_start = cpu_seconds(RUSAGE_SELF);
  const double workers_cpu_start = cpu_seconds(RUSAGE_CHILDREN);
  sorvi::enrich::run_enrichment_thread(
      sorvi::enrich::EnrichmentJob{
          .catalogue_path = catalogue,
          .data_dir = data.data_dir(),
          .session_id = "bench",
          .mode = sorvi::EnrichmentMode::kFull,
          .events = events,
          .ai = sorvi::enrich::make_local_enrichment_ai(data.settings()),
          .geocoder = std::make_shared<sorvi::places::Geocoder>(options, pacer)},
      sorvi::JobFlagRelease(sorvi::enrichment_running_flag()));
  const double enrich_seconds = seconds_since(enrich_start);
  // The workers ended with the job, so their processor time is counted by now.
  const double own_cpu = cpu_seconds(RUSAGE_SELF) - own_cpu_start;
  const double workers_cpu = cpu_seconds(RUSAGE_CHILDREN) - workers_cpu_start;
  const std::vector<std::string> done = events->payloads_of("enrichment-done");
  fmt::print("  enrichment-done: {}\n", done.empty() ? "(none)" : done.back());

  const auto decode_start = Clock::now();
  std::atomic<std::uint64_t> pixels{0};
  for (const fs::path& photo : photos) {
    sorvi::Result<sorvi::media::Picture> picture =
        sorvi::media::decode_oriented_image(photo, std::numeric_limits<std::uint32_t>::max());
    if (!picture) {
      fmt::print(stderr, "enrich_bench: decode {}: {}\n", photo.string(),
                 picture.error().full_text());
      return 1;
    }
    pixels += std::uint64_t{picture->pixel_width()} * picture->pixel_height();
  }
  const double decode_seconds = seconds_since(decode_start);

  // The workers alone on the same photos: one stream request each, nothing stored.
  const auto faces_start = Clock::now();
  {
    sorvi::Result<sorvi::ai::FaceWorker> worker =
        sorvi::ai::start_face_stream_worker(data.data_dir(), data.settings());
    if (!worker) {
      fmt::print(stderr, "enrich_bench: {}\n", worker.error().full_text());
      return 1;
    }
    for (const fs::path& photo : photos) (void)sorvi::ai::face_stream_request(*worker, photo);
  }
  const double faces_seconds = seconds_since(faces_start);
  const auto clip_start = Clock::now();
  {
    sorvi::Result<sorvi::ai::ClipWorker> worker =
        sorvi::ai::run_clip_worker(data.data_dir(), data.settings());
    if (!worker) {
      fmt::print(stderr, "enrich_bench: {}\n", worker.error().full_text());
      return 1;
    }
    for (const fs::path& photo : photos) (void)sorvi::ai::clip_worker_analyze(*worker, photo);
  }
  const double clip_seconds = seconds_since(clip_start);

  const double count = static_cast<double>(photos.size());
  fmt::print("  enrichment job (whole):   {:8.1f} items/s  ({:.1f} s)\n", count / enrich_seconds,
             enrich_seconds);
  fmt::print("  processor time per item:   {:8.1f} ms in the job's threads, {:.1f} ms in its "
             "workers\n",
             own_cpu / count * 1000, workers_cpu / count * 1000);
  fmt::print("  decoding alone:           {:8.1f} items/s  ({:.1f} s, {:.0f} MP)\n",
             count / decode_seconds, decode_seconds, static_cast<double>(pixels) / 1e6);
  fmt::print("  job / decoding:           {:8.2f}x (target: at most 2x)\n",
             enrich_seconds / decode_seconds);
  const double slower_worker = std::max(faces_seconds, clip_seconds);
  fmt::print("  the workers alone:         faces {:.1f} s, scenes {:.1f} s; the slower = {:.2f}x "
             "the decoding\n",
             faces_seconds, clip_seconds, slower_worker / decode_seconds);
  fmt::print("  job / slower worker alone: {:8.2f}x (what the job adds to its busiest worker)\n",
             enrich_seconds / slower_worker);
  return 0;
}
