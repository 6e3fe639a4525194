#pragma once
// Fake host interpreters for tests of the private environment: small shell scripts
// that answer the version probe, make a "virtual environment" whose bin/python answers
// the probe and records its pip runs, all controlled through files in one folder.
//
//   <dir>/hosts/<name>          a host: probe exit code and venv exit code are fixed
//   <venv>/too-old              makes that environment's interpreter fail the probe
//   <dir>/pip.log               one line per pip run: its arguments
//   <dir>/pip-exit              pip's exit code (0 when absent)
//   <dir>/release               a host made with wait_for_release() probes only once
//                               this file exists

#include <fmt/format.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/ai/python_runtime.h"
#include "testing/scratch_dir.h"

namespace sorvi::testing {

class FakePython {
 public:
  explicit FakePython(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_ / "hosts");
    write_script(dir_ / "venv-python", fmt::format(R"(#!/bin/sh
here=$(dirname "$0")
case "$1" in
  -c) [ -e "$here/../too-old" ] && exit 1; exit 0 ;;
  -m) if [ "$2" = pip ]; then
        shift 2; echo "$*" >> '{0}/pip.log'
        echo "pip: collecting packages" >&2; echo "pip: done" >&2
        exit $(cat '{0}/pip-exit' 2>/dev/null || echo 0)
      fi ;;
esac
exit 2
)",
                                                   dir_.string()));
  }

  // A host whose probe exits with `probe_exit` and whose venv creation exits with
  // `venv_exit` (and makes the environment only when that is 0).
  ai::HostInterpreter host(const std::string& name, int probe_exit = 0, int venv_exit = 0,
                           bool wait_for_release = false) const {
    const std::filesystem::path path = dir_ / "hosts" / name;
    const std::string wait =
        wait_for_release
            ? fmt::format("while [ ! -e '{}/release' ]; do sleep 0.02; done\n", dir_.string())
            : "";
    write_script(path, fmt::format(R"(#!/bin/sh
case "$1" in
  -c) {0}exit {1} ;;
  -m) [ {2} -ne 0 ] && exit {2}
      mkdir -p "$3/bin" && cp '{3}/venv-python' "$3/bin/python" && exit 0 ;;
esac
exit 2
)",
                                   wait, probe_exit, venv_exit, dir_.string()));
    return {path.string(), {}};
  }

  // The program of the host made under that name.
  std::string program(const std::string& name) const { return (dir_ / "hosts" / name).string(); }

  // A program that does not exist.
  ai::HostInterpreter missing() const { return {(dir_ / "hosts" / "no-such-python").string(), {}}; }

  std::string pip_log() const { return read_file(dir_ / "pip.log"); }
  void set_pip_exit(int code) const { write_file(dir_ / "pip-exit", std::to_string(code)); }
  void release() const { write_file(dir_ / "release", ""); }

 private:
  static void write_script(const std::filesystem::path& path, const std::string& text) {
    write_file(path, text);
    ::chmod(path.c_str(), 0755);
  }

  std::filesystem::path dir_;
};

// Settings that make environments with `hosts` and install two pins.
inline ai::PythonRuntimeSettings fake_runtime_settings(std::vector<ai::HostInterpreter> hosts) {
  ai::PythonRuntimeSettings settings;
  settings.host_interpreters = std::move(hosts);
  settings.packages = {"alpha==1.0", "beta==2.0"};
  settings.marker = "test-marker-v1";
  return settings;
}

}  // namespace sorvi::testing
