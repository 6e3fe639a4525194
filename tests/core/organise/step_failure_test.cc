// What a failing step says, and what it leaves: the user reads why an apply stopped;
// a temporary file that cannot be removed stays recorded until it can be; and a
// journal an earlier version left keeps the only copy of a file it was moving.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/organise/operations.h"
#include "core/organise/plan_records.h"
#include "memory_file_system.h"
#include "memory_store.h"

namespace sorvi::organise::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

struct World {
  MemoryFileSystem fs;
  MemoryStore store{fs};
  OperationContext context() {
    return {fs, store, "/data/operation_journals", "/data/Sorvi_Archive"};
  }
};

std::vector<std::string> undo_everything(OperationContext& context) {
  std::vector<std::string> failures;
  for (int guard = 0; guard < 20; ++guard) {
    Result<std::string> undone = undo_newest_operation(context, std::nullopt);
    if (!undone) {
      if (undone.error().plain_text() == "No manifest to undo") break;
      failures.push_back(undone.error().plain_text());
      if (failures.size() > 3) break;
    }
  }
  return failures;
}

TEST(StepFailure, AnApplyThatStopsSaysWhy) {
  struct Row {
    const char* name;
    const char* action;
    bool other_device;
    const char* method;  // the call that fails, on a path in `folder`
    const char* folder;
    int error;
    std::string message;
  } rows[] = {
      {"disk full", "copy", false, "copy_new", "/dest/sub", ENOSPC,
       "copy /lib/a.jpg -> /dest/sub/a.jpg: No space left on device (os error 28)"},
      {"folder refused", "copy", false, "make_folders", "/dest/sub", EACCES,
       "mkdir /dest/sub: Permission denied (os error 13)"},
      {"read-only library", "move", false, "rename_new", "/lib", EROFS,
       "move /lib/a.jpg -> /dest/sub/a.jpg: Read-only file system (os error 30)"},
      {"disk full across devices", "move", true, "copy_new", "/dest/sub", ENOSPC,
       "move /lib/a.jpg -> /dest/sub/a.jpg: No space left on device (os error 28)"},
      {"flush fails", "copy", false, "flush_files", "/dest/sub", EIO,
       "copy /lib/a.jpg -> /dest/sub/a.jpg: Input/output error (os error 5)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    World world;
    if (row.other_device) world.fs.mount("/dest", 2);
    world.fs.add_file("/lib/a.jpg", "a photo", 1);
    const auto before = world.fs.tree("/lib");
    world.fs.fail_on(row.method, row.folder, row.error);
    OperationContext c = world.context();
    const Result<std::string> applied = apply_sort_plan(
        c, {{"/lib/a.jpg", "/dest/sub/a.jpg", row.action}}, false, CollisionMode::kRename);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().plain_text(), row.message);
    // The cause stays beneath, as the system said it.
    EXPECT_EQ(applied.error().causes().back(), AppError::from_errno(row.error).plain_text());
    EXPECT_EQ(world.fs.tree("/lib"), before);
    EXPECT_EQ(world.fs.tree("/dest/sub"), (std::map<std::string, std::string>{}));
  }
}

// Every temporary file on disk is named by a journal that a later run will finish.
void expect_temporaries_recorded(const MemoryFileSystem& fs) {
  std::string journals;
  for (const auto& [path, state] : fs.tree("/data/operation_journals")) journals += state;
  for (const auto& [path, state] : fs.tree("/")) {
    if (path.find(".sorvi-") == std::string::npos) continue;
    EXPECT_THAT(journals, HasSubstr("/" + path)) << "a temporary file no journal names";
  }
}

TEST(StepFailure, ADestinationTurningReadOnlyLeavesNoTemporaryFileUnrecorded) {
  const auto prepare = [](World& world) {
    world.fs.mount("/dest", 2);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
      world.fs.add_file(std::string("/lib/") + name, name, 1);
  };
  const std::vector<SortPlanEntry> plan = {{"/lib/a.jpg", "/dest/a.jpg", "copy"},
                                           {"/lib/b.jpg", "/dest/b.jpg", "copy"},
                                           {"/lib/c.jpg", "/dest/c.jpg", "copy"}};
  std::size_t calls = 0;
  {
    World world;
    prepare(world);
    OperationContext c = world.context();
    ASSERT_TRUE(apply_sort_plan(c, plan, false, CollisionMode::kRename));
    calls = world.fs.calls();
  }
  bool left_one = false;
  for (std::size_t call = 1; call <= calls; ++call) {
    SCOPED_TRACE("read-only from call " + std::to_string(call));
    World world;
    prepare(world);
    world.fs.read_only_from(call, 2);
    OperationContext c = world.context();
    (void)apply_sort_plan(c, plan, false, CollisionMode::kRename);
    for (const auto& [path, state] : world.fs.tree("/dest"))
      left_one |= path.starts_with(".sorvi-");
    expect_temporaries_recorded(world.fs);

    // Writable again: the next operation removes what was left, and undo the rest.
    world.fs.restart();
    EXPECT_TRUE(undo_everything(c).empty());
    EXPECT_EQ(world.fs.tree("/dest"), (std::map<std::string, std::string>{}));
    EXPECT_EQ(world.fs.tree("/data/operation_journals"), (std::map<std::string, std::string>{}));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_TRUE(left_one) << "no call left a whole temporary file behind: the case is not tried";
}

// An earlier version removed a moved file's source without first making the rename of
// its copy durable; a power cut between the two left the copy only under its
// temporary name. That file is kept and put in place, never deleted as a leftover.
TEST(StepFailure, AJournalOfAnEarlierVersionKeepsATemporaryFileThatIsTheOnlyCopy) {
  World world;
  world.fs.add_file("/dest/.sorvi-old-0.part", "the only copy", 7);
  world.fs.add_file("/lib/b.jpg", "still in place", 8);
  world.fs.add_file("/dest/.sorvi-old-1.part", "a surplus copy of b", 8);
  world.fs.add_file(
      "/data/operation_journals/old.journal",
      R"({"run":"old","kind":"apply"})"
      "\n"
      R"({"step":{"fromPath":"/lib/a.jpg","toPath":"/dest/a.jpg","action":"move"},"temporary":"/dest/.sorvi-old-0.part"})"
      "\n"
      R"({"done":true})"
      "\n"
      R"({"step":{"fromPath":"/lib/b.jpg","toPath":"/dest/b.jpg","action":"move"},"temporary":"/dest/.sorvi-old-1.part"})"
      "\n");
  OperationContext c = world.context();
  ASSERT_TRUE(recover_interrupted_operations(c));
  EXPECT_EQ(world.fs.bytes_of("/dest/a.jpg"), "the only copy");
  EXPECT_EQ(world.fs.bytes_of("/lib/b.jpg"), "still in place");
  EXPECT_EQ(world.fs.tree("/dest").size(), 1u) << "the surplus copy of b.jpg is gone";
  ASSERT_EQ(world.store.texts().size(), 1u);
  EXPECT_THAT(world.store.texts().front(),
              HasSubstr(R"("fromPath":"/lib/a.jpg","toPath":"/dest/a.jpg")"));

  EXPECT_TRUE(undo_everything(c).empty());
  EXPECT_EQ(world.fs.bytes_of("/lib/a.jpg"), "the only copy");
  EXPECT_EQ(world.fs.tree("/dest"), (std::map<std::string, std::string>{}));
  EXPECT_EQ(world.fs.tree("/data/operation_journals"), (std::map<std::string, std::string>{}));
}

}  // namespace
}  // namespace sorvi::organise::testing
