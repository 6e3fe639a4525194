/*
 * Puts a worker script on disk, ready to start, and sets the options for its process. Both public
 * ensure functions go through ensure_script, which installs the Python runtime, creates the
 * folder, writes the shared protocol module and then the script, and returns at the first failure.
 * Each file is compared with its built-in text under a mutex and written only if it differs. The
 * mutexes are function statics: they hold back threads of this process, not other processes.
 */
#include "core/ai/worker_scripts.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>

#include "base/context_messages.h"
#include "core/ai/folders.h"
#include "core/ai/python_runtime.h"
#include "core/ai/worker_files.h"
#include "core/system/atomic_file.h"

namespace sorvi::ai {
namespace fs = std::filesystem;

namespace {

struct BuiltInScript {
  std::string_view file_name;
  std::string_view text;
  std::mutex& mutex;
};

// A missing or unreadable file counts as different, which leads to a write rather than an error.
// Binary mode leaves line ends untranslated, so the comparison is byte for byte.
bool file_holds(const fs::path& path, std::string_view text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !in.bad() && current == text;
}

// The file the worker scripts import their shared protocol helpers from.
constexpr std::string_view kProtocolModule = "worker_protocol.py";

Status write_if_changed(const fs::path& path, std::string_view text, std::mutex& mutex) {
  // The lock spans the comparison and the write: a second thread waits, then finds the file
  // already right and writes nothing.
  std::lock_guard serialised(mutex);
  if (file_holds(path, text)) return {};
  if (Status written = system::write_file_atomically(path, text); !written) {
    return fail(std::move(written.error()).with_context(context_write_file(path)()));
  }
  return {};
}

Result<WorkerProgram> ensure_script(const fs::path& data_dir, const AiSettings& settings,
                                    const BuiltInScript& script) {
  Result<fs::path> interpreter = install_shared_python_runtime(data_dir, settings.runtime);
  if (!interpreter) return fail(std::move(interpreter.error()));
  const fs::path folder = data_dir / kRuntimeDirName;
  if (Status made = create_folder(folder); !made) return fail(std::move(made.error()));

  // The module first: a script never starts without the module it imports beside it.
  static std::mutex module_mutex;
  // Both scripts import this one module, so they share one mutex for it; under the scripts' own
  // mutexes a face and a clip call could write it at the same time.
  if (Status written = write_if_changed(folder / kProtocolModule, worker_protocol_source(),
                                        module_mutex);
      !written) {
    return fail(std::move(written.error()));
  }
  const fs::path path = folder / script.file_name;
  if (Status written = write_if_changed(path, script.text, script.mutex); !written) {
    return fail(std::move(written.error()));
  }
  return WorkerProgram{std::move(*interpreter), path};
}

}  // namespace

Result<WorkerProgram> ensure_face_worker_script(const fs::path& data_dir,
                                               const AiSettings& settings) {
  static std::mutex mutex;
  return ensure_script(data_dir, settings, {"face_worker.py", face_worker_source(), mutex});
}

Result<WorkerProgram> ensure_clip_worker_script(const fs::path& data_dir,
                                               const AiSettings& settings) {
  static std::mutex mutex;
  return ensure_script(data_dir, settings, {"clip_worker.py", clip_worker_source(), mutex});
}

system::ChildOptions worker_child_options(system::ErrorStream error_stream, std::string label,
                                          const WorkerLimits& limits) {
  // Only the output caps of `limits` go in here; the waiting times are not part of these options.
  return {.error_stream = error_stream,
          .error_label = std::move(label),
          .unset_environment = {"PYTHONPATH", "PYTHONHOME", "PYTHONSTARTUP"},
          .set_environment = {{"PYTHONUTF8", "1"}},
          .max_line_bytes = limits.max_line_bytes,
          .max_error_bytes = limits.max_log_bytes};
}

}  // namespace sorvi::ai
