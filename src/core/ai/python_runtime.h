#pragma once
// The private Python environment the worker scripts run in: a virtual environment in
// "ml_python" inside the data directory, made from a host interpreter (Python 3.9 or
// newer), with the pinned packages installed by the environment's own pip from wheels
// only, and a marker file naming the installed package set.
//
// The environment is ready when its interpreter passes the version probe and the
// marker names the current package set. Every call moves it towards ready; the ready
// path runs one probe process and reads one small file.
//
// Preparations of one environment are serialised inside the process (the prefetch and
// a worker start may ask at once); the functions are safe to call from any thread.
// Child processes are started without a shell, inherit our environment variables and
// are waited for without a time limit.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace sorvi::ai {

inline constexpr std::string_view kRuntimeDirName = "ml_python";
inline constexpr std::string_view kRuntimeMarkerName = ".runtime-version";

// The environment's failures as the user reads them (the viewer, the enrichment's
// outcome, the settings), each followed by " Cause: " and the technical cause: what is
// missing and what to do.
inline constexpr std::string_view kPythonMissingFailure =
    "Sorvi needs Python 3.9 or newer on this computer to find people and describe scenes, "
    "and could not find it or set it up. Install Python 3 (on Debian and Ubuntu, the "
    "packages python3 and python3-venv), then try again.";
inline constexpr std::string_view kPythonPackagesFailure =
    "Sorvi could not download the Python packages it needs to find people and describe "
    "scenes. Check your internet connection, then try again.";

// Whether `error` is install_shared_python_runtime's failure for want of a usable host
// Python (kPythonMissingFailure).
bool is_python_missing(const AppError& error);

// A host interpreter to try: a program (looked up on the search path unless it is a
// path) and the arguments that come before ours.
struct HostInterpreter {
  std::string program;
  std::vector<std::string> arguments;
};

// python3.12, python3.11, python3.10, python3.9, python3, python, in that order.
std::vector<HostInterpreter> default_host_interpreters();

// The marker text of a package list: a fixed label followed by the first 16 hex digits
// of the list's SHA-256, so that changing a pin installs the packages again.
std::string runtime_marker_for(std::string_view requirements);

struct PythonRuntimeSettings {
  std::vector<HostInterpreter> host_interpreters = default_host_interpreters();
  // What pip installs, in order (exact pins).
  std::vector<std::string> packages;
  // What the marker holds once they are installed.
  std::string marker;
  // Where the "Python is required" message sends the user.
  std::string python_download_page = "https://www.python.org/downloads/";
};

// The settings for the package list built into the program.
PythonRuntimeSettings pinned_runtime_settings();

// <venv>/bin/python.
std::filesystem::path venv_interpreter(const std::filesystem::path& venv_dir);

// True only when `interpreter` is an existing regular file that exits with 0 on the
// version probe; a process that cannot start counts as false.
bool python_version_ok(const std::filesystem::path& interpreter);

// Removes the tree at `dir` if there is one; a failure is only logged.
void remove_dir_logged(const std::filesystem::path& dir);

// Keeps a working environment at `venv_dir` or makes one from the first host
// interpreter that works; its interpreter path. Log lines carry "[{log_tag}]".
Result<std::filesystem::path> ensure_python_venv(const std::filesystem::path& venv_dir,
                                                 std::string_view log_tag,
                                                 const PythonRuntimeSettings& settings);

// The environment of `data_dir`, made ready; its interpreter path. Fails with
// kPythonMissingFailure when no host interpreter gives a working environment, with
// kPythonPackagesFailure when pip cannot install the packages (each with " Cause: " and
// the technical cause), or with the marker's write error.
Result<std::filesystem::path> install_shared_python_runtime(
    const std::filesystem::path& data_dir, const PythonRuntimeSettings& settings);

}  // namespace sorvi::ai
