// download_bench: what a model download costs, beside curl fetching the same body.
//
//   download_bench [--mib N] [--rounds R]
//
// A loopback server (cpp-httplib) makes an N MiB body on the fly (no file behind it),
// announced with its Content-Length. Timed, best of R rounds each: download_model_file
// into a temporary folder (part file flushed to disk, progress reports, rename), then
// the same with the body's SHA-256 pinned, and `curl -s -o FILE URL` into the same
// folder. Also printed: how far our peak resident memory grew during our downloads,
// which must not follow the size of the body.

#include <fmt/format.h>
#include <httplib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/ai/model_download.h"
#include "core/media/content_hash.h"
#include "core/system/child_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = 512;
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--mib") mib = std::stoul(argv[i + 1]);
    if (flag == "--rounds") rounds = std::stoi(argv[i + 1]);
  }
  const std::size_t size = mib << 20;

  httplib::Server server;
  const std::string block(1 << 20, 'm');
  server.Get("/model.onnx", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(size, "application/octet-stream",
                             [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               const std::size_t n = std::min(block.size(), size - offset);
                               return sink.write(block.data(), n);
                             });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = fmt::format("http://127.0.0.1:{}/model.onnx", port);

  const fs::path folder = fs::temp_directory_path() / fmt::format("download_bench_{}", ::getpid());
  fs::create_directories(folder);

  sorvi::ai::DownloadSettings settings;
  settings.allow_loopback_http = true;
  std::uint64_t reports = 0;
  const sorvi::ai::ModelProgress progress = [&](std::string_view, std::uint64_t,
                                                std::optional<std::uint64_t>) { ++reports; };
  const long rss_before = peak_rss_kib();
  double ours = 1e9, theirs = 1e9;
  for (int round = 0; round < rounds; ++round) {
    reports = 0;
    const Clock::time_point start = Clock::now();
    const sorvi::Status done =
        sorvi::ai::download_model_file({url, std::nullopt}, folder / "ours.onnx", "bench",
                                       &progress, settings);
    if (!done) {
      fmt::print(stderr, "download_bench: {}\n", done.error().full_text());
      return 1;
    }
    ours = std::min(ours, seconds_since(start));
  }
  const long rss_growth = peak_rss_kib() - rss_before;
  const std::uint64_t reports_per_download = reports;

  // The same with a pinned digest, checked as the body streams in.
  sorvi::media::Sha256Hasher expected;
  for (std::size_t offset = 0; offset < size; offset += block.size())
    expected.update(std::as_bytes(std::span(block.data(), std::min(block.size(), size - offset))));
  const std::string digest = expected.hex();
  double pinned = 1e9;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    const sorvi::Status done = sorvi::ai::download_model_file(
        {url, digest}, folder / "pinned.onnx", "bench", &progress, settings);
    if (!done) {
      fmt::print(stderr, "download_bench: {}\n", done.error().full_text());
      return 1;
    }
    pinned = std::min(pinned, seconds_since(start));
  }
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    const std::vector<std::string> curl = {"curl", "-s", "-o", (folder / "curl.onnx").string(),
                                           url};
    auto run = sorvi::system::run_program(curl, {.time_limit = std::chrono::minutes(10)});
    if (!run || run->exit_code != 0) {
      fmt::print(stderr, "download_bench: curl failed\n");
      return 1;
    }
    theirs = std::min(theirs, seconds_since(start));
  }
  fs::remove_all(folder);
  server.stop();
  listener.join();

  fmt::print("download of {} MiB over loopback, best of {}:\n", mib, rounds);
  fmt::print("  sorvi download_model_file  {:8.3f} s  {:8.1f} MiB/s  ({} progress reports)\n",
             ours, mib / ours, reports_per_download);
  fmt::print("  the same, SHA-256 pinned   {:8.3f} s  {:8.1f} MiB/s\n", pinned, mib / pinned);
  fmt::print("  curl -o                    {:8.3f} s  {:8.1f} MiB/s\n", theirs, mib / theirs);
  fmt::print("  peak memory growth during our downloads: {} KiB\n", rss_growth);
  return 0;
}
