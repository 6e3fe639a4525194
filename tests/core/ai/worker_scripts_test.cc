/*
 * Tests how the worker scripts built into the program are put on disk, inside a Python environment
 * set up with a fake interpreter. Both scripts go through the same steps in one data folder: a
 * first write, a repeat that must leave the file alone, and a repair after edits. A last call
 * without a usable interpreter must fail and leave no script.
 */
#include "core/ai/worker_scripts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/ai/worker_files.h"
#include "fake_python.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using testing::FakePython;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// A file written anew and moved into place has another inode, so an equal number shows that no
// such replacement happened. If stat fails, the zeroed struct gives 0.
ino_t inode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

TEST(WorkerScripts, TheBuiltInCopyIsWrittenOnlyWhenTheFileDiffers) {
  ScratchDir scratch;
  FakePython python(scratch / "fake");
  AiSettings settings;
  settings.runtime = testing::fake_runtime_settings({python.host("good")});
  const fs::path data = scratch / "data";
  struct Script {
    const char* name;
    Result<WorkerProgram> (*ensure)(const fs::path&, const AiSettings&);
    std::string_view text;
  };
  const Script scripts[] = {
      {"face_worker.py", &ensure_face_worker_script, face_worker_source()},
      {"clip_worker.py", &ensure_clip_worker_script, clip_worker_source()},
  };
  ::testing::internal::CaptureStderr();
  // The rounds share one data folder, so the second starts with the protocol module the first left
  // behind.
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    const fs::path path = data / "ml_python" / script.name;
    Result<WorkerProgram> first = script.ensure(data, settings);
    ASSERT_TRUE(first.has_value()) << first.error().full_text();
    EXPECT_EQ(first->interpreter, data / "ml_python" / "bin" / "python");
    EXPECT_EQ(first->script, path);
    EXPECT_EQ(read_file(path), script.text);
    // The module every script imports travels with it.
    const fs::path module = data / "ml_python" / "worker_protocol.py";
    EXPECT_EQ(read_file(module), worker_protocol_source());

    // An identical file is kept as it is; a changed one is replaced whole.
    const ino_t kept = inode_of(path);
    ASSERT_TRUE(script.ensure(data, settings).has_value());
    EXPECT_EQ(inode_of(path), kept);
    write_file(path, "print('edited by hand')\n");
    // Script and module are both changed before a single call, which must then restore the two
    // together.
    write_file(module, "print('edited by hand')\n");
    ASSERT_TRUE(script.ensure(data, settings).has_value());
    EXPECT_EQ(read_file(path), script.text);
    EXPECT_EQ(read_file(module), worker_protocol_source());
  }
  (void)::testing::internal::GetCapturedStderr();

  // Without an environment there is no script either.
  settings.runtime.host_interpreters = {python.missing()};
  ::testing::internal::CaptureStderr();
  // The folder is a new one because data already holds what the loop set up.
  Result<WorkerProgram> none = ensure_face_worker_script(scratch / "other", settings);
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(none.has_value());
  EXPECT_FALSE(fs::exists(scratch / "other" / "ml_python" / "face_worker.py"));
}

}  // namespace
}  // namespace sorvi::ai
