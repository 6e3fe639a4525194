#pragma once
// Data directories for tests of the image-text worker's driver, scene labels and
// search. Two kinds:
//
// FakeClipData: a private environment whose "python" is a shell script acting out a
// scenario (tests/core/ai/fake_clip_worker.sh describes the files it reads and writes),
// beside model files that pass the usable tests (mostly sparse). For the line protocol's
// edge cases.
//
// RealClipData: a private environment that runs the real worker script on the
// development packages (.cache/workers-venv from scripts/setup, reached through a .pth
// file, so nothing is installed), and the synthetic models of
// workers/tests/make_synthetic_models.py, whose answers follow simple colour rules
// (workers/tests/README.md).
//
// Both use settings that can reach no network: models "download" from a closed
// loopback port and no host interpreter is tried.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ai/ai_settings.h"
#include "core/ai/clip_models.h"
#include "core/ai/model_sources.h"
#include "core/ai/python_runtime.h"
#include "core/db/open_database.h"
#include "testing/scratch_dir.h"
#include "testing/tool_run.h"

namespace sorvi::testing {

inline ai::AiSettings offline_ai_settings() {
  ai::AiSettings settings;
  settings.runtime.host_interpreters = {};
  settings.models = ai::model_sources_at("http://127.0.0.1:9", {});
  settings.download.allow_loopback_http = true;
  settings.download.attempts = 1;
  settings.download.sleep = [](std::chrono::milliseconds) {};
  return settings;
}

// A catalogue of its own in `dir`, shared as the application shares its own.
inline db::SharedDb open_shared_catalog(const std::filesystem::path& dir) {
  Result<db::CatalogDb> opened = db::open_database(dir / "sorvi.db");
  if (!opened) throw std::runtime_error(opened.error().full_text());
  return db::make_shared_db(std::move(*opened));
}

class FakeClipData {
 public:
  // The scenarios: a stream worker answering from canned lines, or a query run.
  static constexpr const char* kStream = "stream";
  static constexpr const char* kQuery = "query";

  explicit FakeClipData(const char* scenario = kStream) {
    const std::filesystem::path runtime = data_dir() / "ml_python";
    const std::filesystem::path python = runtime / "bin" / "python";
    write_file(python, "#!/bin/sh\n[ \"$1\" = -c ] && exit 0\nexport FAKE='" + fake_dir().string() +
                           "'\nexec /bin/sh '" + SORVI_FAKE_CLIP_WORKER + "' " + scenario + "\n");
    ::chmod(python.c_str(), 0755);
    write_file(runtime / ".runtime-version", settings().runtime.marker);
    for (std::string_view name : ai::kClipModelFiles) {
      const std::filesystem::path file = ai::clip_model_dir(data_dir()) / name;
      write_file(file, std::string(100, 'm'));
      std::filesystem::resize_file(file, ai::clip_model_min_bytes(name));
    }
    std::filesystem::create_directories(fake_dir());
  }

  std::filesystem::path data_dir() const { return scratch_ / "data"; }
  std::filesystem::path fake_dir() const { return scratch_ / "fake"; }
  const ai::AiSettings& settings() const { return settings_; }
  ai::WorkerLimits& limits() { return settings_.workers; }

  // What the fake writes first (the ready line, or "EXIT" to end before it) and the
  // answers to the requests, one line each ("EXIT" ends the worker instead).
  void stream(const std::string& ready, const std::vector<std::string>& answers) const {
    write_file(fake_dir() / "ready", ready + "\n");
    std::string lines;
    for (const std::string& answer : answers) lines += answer + "\n";
    write_file(fake_dir() / "answers", lines);
  }

  // What a query run writes and its exit code.
  void query(const std::string& out, const std::string& err, int exit_code) const {
    write_file(fake_dir() / "stdout", out);
    write_file(fake_dir() / "stderr", err);
    write_file(fake_dir() / "exit", std::to_string(exit_code));
  }

  std::string file(std::string_view name) const { return read_file(fake_dir() / name); }
  bool started() const { return std::filesystem::exists(fake_dir() / "pid"); }
  pid_t pid() const { return static_cast<pid_t>(std::stol(file("pid"))); }

 private:
  ScratchDir scratch_;
  ai::AiSettings settings_ = offline_ai_settings();
};

class RealClipData {
 public:
  RealClipData() {
    const std::filesystem::path runtime = data_dir() / "ml_python";
    // A venv without pip whose packages are the development environment's.
    run_ok({SORVI_WORKERS_PYTHON, "-c", R"py(import pathlib, subprocess, sys, sysconfig, venv
target = pathlib.Path(sys.argv[1])
venv.create(target, with_pip=False, symlinks=True)
purelib = subprocess.check_output(
    [str(target / "bin" / "python"), "-c",
     "import sysconfig; print(sysconfig.get_paths()['purelib'])"],
    text=True).strip()
pathlib.Path(purelib, "development_packages.pth").write_text(
    sysconfig.get_paths()["purelib"] + "\n")
)py",
            runtime.string()});
    write_file(runtime / ".runtime-version", settings().runtime.marker);
    run_ok({SORVI_WORKERS_PYTHON, SORVI_SYNTHETIC_MODELS, data_dir().string()});
  }

  std::filesystem::path data_dir() const { return scratch_ / "data"; }
  std::filesystem::path library() const { return scratch_ / "library"; }
  std::filesystem::path catalog_dir() const { return scratch_ / "catalog"; }
  const ai::AiSettings& settings() const { return settings_; }
  ai::WorkerLimits& limits() { return settings_.workers; }

  // A solid picture of the colour (an ImageMagick colour name) in the library.
  std::filesystem::path picture(const std::string& name, const std::string& colour,
                                const std::string& size = "64x48") const {
    const std::filesystem::path path = library() / name;
    std::filesystem::create_directories(path.parent_path());
    make_picture(path, {"-size", size, "xc:" + colour});
    return path;
  }

 private:
  ScratchDir scratch_;
  ai::AiSettings settings_ = offline_ai_settings();
};

}  // namespace sorvi::testing
