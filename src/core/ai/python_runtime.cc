/*
 * Finds or builds the private Python environment and hands back the path of its interpreter.
 * install_shared_python_runtime takes the process-wide mutex, has ensure_python_venv keep or
 * create the environment, and runs pip only when the marker file differs from the wanted text. The
 * marker lives inside the environment and is written last, so a removed environment or an
 * interrupted install leads to another pip run on the next call. Failures of the environment and
 * of pip get a user-facing sentence in front, and is_python_missing recognises the first kind by
 * that prefix.
 */
#include "core/ai/python_runtime.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

#include "base/context_messages.h"
#include "base/text.h"
#include "core/ai/worker_files.h"
#include "core/media/content_hash.h"
#include "core/system/atomic_file.h"
#include "core/system/child_process.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

// Python compares the version as a tuple of numbers, so 3.10 counts as newer than 3.9, which a
// text comparison would get wrong. The answer comes back only as the exit code, 0 or 1.
constexpr std::string_view kVersionProbe =
    "import sys; raise SystemExit(0 if sys.version_info >= (3, 9) else 1)";
// Part of every marker built here: changing it makes stored markers differ, so the packages are
// installed again even when the requirements stay the same.
constexpr std::string_view kMarkerLabel = "2026-06-09-shared-ml-v1";

// pip may take many minutes on a slow line; nothing here gives up on it.
constexpr std::chrono::hours kNoTimeLimit{24 * 365};

// Serialises every preparation of a private environment in this process. Held for the
// whole preparation, pip included: a second caller must wait for the environment the
// first is making rather than remove or install over it.
std::mutex& runtime_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The host's own arguments go before the tail because they belong to the launcher: program "py"
// with argument "-3" and tail "-m", "venv", "dir" runs as "py -3 -m venv dir".
std::vector<std::string> command_line(const HostInterpreter& host,
                                      std::initializer_list<std::string> tail) {
  std::vector<std::string> argv{host.program};
  argv.insert(argv.end(), host.arguments.begin(), host.arguments.end());
  argv.insert(argv.end(), tail);
  return argv;
}

Result<system::ProgramRun> run_inheriting(const std::vector<std::string>& argv) {
  return system::run_program(argv, {.capture_output = false, .time_limit = kNoTimeLimit});
}

// A program that cannot be started counts the same as one that exits with a non-zero code, so a
// host missing from this computer is passed over quietly.
bool passes_probe(const HostInterpreter& host) {
  Result<system::ProgramRun> run =
      run_inheriting(command_line(host, {"-c", std::string(kVersionProbe)}));
  return run && run->exit_code == 0;
}

bool names_regular_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Exit code 1 reads as "Some(1)" in the failure text, a negative one as "None".
std::string exit_description(int exit_code) {
  return exit_code >= 0 ? fmt::format("Some({})", exit_code) : std::string("None");
}

// The marker's text, or empty when it is missing, unreadable or not UTF-8.
std::string read_marker(const fs::path& marker) {
  std::ifstream in(marker, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !is_valid_utf8(text)) return {};
  return text;
}

// Prints line by line and drops a carriage return before each break. Blank lines inside the text
// are kept, but the empty rest after a final newline is not printed: "a\r\n\nb\n" gives "a", an
// empty line and "b".
void log_pip_errors(std::string_view decoded) {
  while (true) {
    const std::size_t end = decoded.find('\n');
    std::string_view line = decoded.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (end == std::string_view::npos) {
      if (!line.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
      return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    decoded.remove_prefix(end + 1);
  }
}

// `words` (what failed and what to do) as the one message, the technical cause after
// it: shown as it stands, it must tell the user everything.
AppError in_users_words(std::string_view words, const AppError& cause) {
  return AppError(fmt::format("{} Cause: {}", words, cause.full_text()));
}

}  // namespace

// Depends on in_users_words putting the user's sentence first; text placed before it would make
// this return false.
bool is_python_missing(const AppError& error) {
  return error.plain_text().starts_with(kPythonMissingFailure);
}

std::vector<HostInterpreter> default_host_interpreters() {
  return {{"python3.12", {}}, {"python3.11", {}}, {"python3.10", {}},
          {"python3.9", {}},  {"python3", {}},    {"python", {}}};
}

std::string runtime_marker_for(std::string_view requirements) {
  return fmt::format("{}+{}", kMarkerLabel, media::sha256_hex(requirements).substr(0, 16));
}

PythonRuntimeSettings pinned_runtime_settings() {
  PythonRuntimeSettings settings;
  settings.packages = package_specs(pinned_requirements());
  settings.marker = runtime_marker_for(pinned_requirements());
  return settings;
}

fs::path venv_interpreter(const fs::path& venv_dir) { return venv_dir / "bin" / "python"; }

// The file check comes first so that no process is started for an environment that does not exist
// yet.
bool python_version_ok(const fs::path& interpreter) {
  if (!names_regular_file(interpreter)) return false;
  return passes_probe({interpreter.string(), {}});
}

void remove_dir_logged(const fs::path& dir) {
  std::error_code error;
  (void)fs::symlink_status(dir, error);
  if (error) return;  // nothing there
  fs::remove_all(dir, error);
  if (error) {
    std::fprintf(stderr, "[python] warning: could not remove %s: %s\n", display_path(dir).c_str(),
                 AppError::from_error_code(error).plain_text().c_str());
  }
}

Result<fs::path> ensure_python_venv(const fs::path& venv_dir, std::string_view log_tag,
                                    const PythonRuntimeSettings& settings) {
  const fs::path interpreter = venv_interpreter(venv_dir);
  // An interpreter that fails the probe costs the whole directory, its packages and marker
  // included. Without an interpreter file the directory is left as it is and creation runs over
  // it.
  if (names_regular_file(interpreter)) {
    if (python_version_ok(interpreter)) return interpreter;
    std::fprintf(stderr, "[%.*s] removing Python venv (< 3.9) at %s\n",
                 static_cast<int>(log_tag.size()), log_tag.data(), display_path(venv_dir).c_str());
    remove_dir_logged(venv_dir);
  }

  // Holds the failure of the latest host that passed the probe but gave no environment. Each later
  // failure replaces it, and a success returns without looking at it.
  std::optional<AppError> remembered;
  for (const HostInterpreter& host : settings.host_interpreters) {
    if (!passes_probe(host)) continue;
    std::fprintf(stderr, "[%.*s] creating Python venv at %s (host %s %s)\n",
                 static_cast<int>(log_tag.size()), log_tag.data(), display_path(venv_dir).c_str(),
                 host.program.c_str(), fmt::format("{}", fmt::join(host.arguments, " ")).c_str());

    // A bare relative name such as "env" has an empty parent path, which cannot be created, so the
    // environment directory itself is made instead.
    const fs::path parent = venv_dir.has_parent_path() ? venv_dir.parent_path() : venv_dir;
    std::error_code made;
    fs::create_directories(parent, made);
    if (made) {
      remembered =
          AppError::from_error_code(made).with_context(context_create_venv_parent(venv_dir)());
      continue;
    }
    Result<system::ProgramRun> created =
        run_inheriting(command_line(host, {"-m", "venv", venv_dir.string()}));
    if (!created) {
      remembered = std::move(created.error()).with_context(context_spawn_venv(host.program)());
      continue;
    }
    if (created->exit_code != 0) {
      remembered = AppError::format("{} venv creation failed (exit {})", host.program,
                                    exit_description(created->exit_code));
      continue;
    }
    // Exit code 0 from venv is not taken as proof: the new interpreter must pass the same probe.
    // If it does not, the directory is removed so that the next host starts from nothing.
    if (python_version_ok(interpreter)) return interpreter;
    remove_dir_logged(venv_dir);
    remembered = AppError::format("venv at {} was created but failed version check",
                                  display_path(venv_dir));
  }
  // A remembered failure says more than the general advice, which is left for the case where no
  // host passed the probe.
  if (remembered) return fail(std::move(*remembered));
  return fail(
      "Python {}.{}+ with venv support is required. Install from {} (Debian and Ubuntu: "
      "install \"python3-venv\").",
      3, 9, settings.python_download_page);
}

Result<fs::path> install_shared_python_runtime(const fs::path& data_dir,
                                               const PythonRuntimeSettings& settings) {
  // Taken before the environment is examined, since ensure_python_venv may delete the directory
  // and takes no lock itself. The mutex is not recursive, so a thread already holding it must not
  // call this.
  std::lock_guard serialised(runtime_mutex());
  const fs::path venv_dir = data_dir / kRuntimeDirName;
  Result<fs::path> interpreter = ensure_python_venv(venv_dir, "ml", settings);
  if (!interpreter) return fail(in_users_words(kPythonMissingFailure, interpreter.error()));

  const fs::path marker = venv_dir / kRuntimeMarkerName;
  // A missing or unreadable marker reads as empty text, so settings.marker must not be empty, or
  // the install would be skipped. It must also have no outer whitespace, because only the stored
  // side is trimmed.
  if (trim(read_marker(marker)) == settings.marker) return interpreter;

  std::fprintf(stderr, "[ml] installing shared Python runtime packages: %s\n",
               fmt::format("{}", fmt::join(settings.packages, ", ")).c_str());
  // Exact pins, wheels only (no package's build code ever runs), and only into this
  // environment, by its own pip.
  std::vector<std::string> argv{interpreter->string(), "-m", "pip", "install",
                                "--disable-pip-version-check", "--require-virtualenv",
                                "--only-binary=:all:"};
  argv.insert(argv.end(), settings.packages.begin(), settings.packages.end());
  Result<system::ProgramRun> pip =
      system::run_program(argv, {.capture_output = true, .time_limit = kNoTimeLimit});
  if (!pip) {
    return fail(in_users_words(
        kPythonPackagesFailure,
        std::move(pip.error()).with_context(context_pip_install(*interpreter)())));
  }

  // Pip's error output is logged on success too, so its warnings are not lost. It is decoded first
  // because it need not be valid UTF-8.
  const std::string errors = lossy_utf8(pip->err);
  log_pip_errors(errors);
  if (pip->exit_code != 0) {
    return fail(in_users_words(kPythonPackagesFailure,
                               AppError::format("pip install failed: {}", trim(errors))));
  }

  // Reached only after pip exits with 0. If this write fails the packages stay installed, but the
  // next call finds no matching marker and runs pip again.
  if (Status written = system::write_file_atomically(marker, settings.marker); !written)
    return fail(std::move(written.error()).with_context(context_write_file(marker)()));
  return interpreter;
}

}  // namespace sorvi::ai
