// Interrupted operations lose nothing: every single file-system call of an apply or an
// archive is made to fail in turn, and the process running one, or running an undo, is
// killed at random points; afterwards no original is lost or changed, and undo brings
// back the tree as it was (bytes, permission bits and modification times).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "core/db/open_database.h"
#include "core/db/media_store.h"
#include "faulty_file_system.h"
#include "organise_fixture.h"

namespace sorvi::organise::testing {
namespace {

using Action = std::function<Result<std::string>(OperationContext&)>;

struct Scenario {
  const char* name;
  bool cross_device;
  // Fills the sandbox and returns the operation to run in it.
  std::function<Action(Sandbox&)> prepare;
};

Action plan_action(Sandbox& box, const char* action, CollisionMode mode) {
  const std::vector<std::string> files = box.add_sample_library();
  // Something unrelated already stands at one target.
  write_dated(box.destination_ / "IMG_0001.JPG", "someone else's picture", 40);
  const std::vector<SortPlanEntry> plan = plan_into(box.destination_, files, action);
  return [plan, mode](OperationContext& c) { return apply_sort_plan(c, plan, false, mode); };
}

Action archive_action(Sandbox& box) {
  std::vector<std::string> files = box.add_sample_library();
  files.push_back((box.library_ / "missing.jpg").string());
  return [files](OperationContext& c) { return archive_media(c, files, std::nullopt); };
}

const Scenario kScenarios[] = {
    {"move, rename mode", false, [](Sandbox& b) { return plan_action(b, "move", CollisionMode::kRename); }},
    {"copy, overwrite mode", false, [](Sandbox& b) { return plan_action(b, "copy", CollisionMode::kOverwrite); }},
    {"copy, skip mode", false, [](Sandbox& b) { return plan_action(b, "copy", CollisionMode::kSkip); }},
    {"move across file systems, overwrite mode", true,
     [](Sandbox& b) { return plan_action(b, "move", CollisionMode::kOverwrite); }},
    {"archive", false, archive_action},
    {"archive across file systems", true, archive_action},
};

// What the sandbox held before the operation: its files, and the id of the catalogue
// row of each library file.
struct Before {
  TreeSnapshot library, destination;
  std::map<std::string, std::int64_t> rows;
};

std::map<std::string, std::int64_t> rows_of(Sandbox& box) {
  std::map<std::string, std::int64_t> rows;
  for (const std::string& name : files_below(box.library_)) {
    Result<std::optional<MediaItem>> item =
        db::get_media_item_by_path(box.db_, (box.library_ / name).string());
    if (item && *item) rows[name] = (*item)->id;
  }
  return rows;
}

Before before_of(Sandbox& box) {
  return {snapshot(box.library_), snapshot(box.destination_), rows_of(box)};
}

// After an interrupted run: nothing that is still at its place was changed (an undo
// moving a file back may have left a temporary file beside it); then undo of everything
// stored brings back the tree, and nothing of the run is left over.
void expect_everything_restored(Sandbox& box, const Before& before) {
  for (const auto& [name, state] : snapshot(box.library_)) {
    if (fs::path(name).filename().native().starts_with(".sorvi-")) continue;
    ASSERT_TRUE(before.library.contains(name)) << "a new file in the library: " << name;
    EXPECT_EQ(state, before.library.at(name)) << "changed in place: " << name;
  }
  OperationContext real = box.context();
  const std::vector<std::string> failures = undo_everything(real);
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(snapshot(box.library_), before.library);
  EXPECT_EQ(snapshot(box.destination_), before.destination);
  // Files that left the library come back with the rows they had.
  EXPECT_EQ(rows_of(box), before.rows);
  EXPECT_TRUE(files_below(box.data_ / "Sorvi_Archive").empty());
  EXPECT_TRUE(files_below(box.data_ / "operation_journals").empty());
}

// The number of file-system calls of an uninterrupted run.
std::size_t calls_of(const Scenario& scenario) {
  Sandbox box;
  const Action action = scenario.prepare(box);
  FaultyFileSystem counting(*box.real_fs_);
  counting.pretend_cross_device(scenario.cross_device);
  OperationContext c = box.context(counting);
  const Result<std::string> done = action(c);
  EXPECT_TRUE(done) << done.error().full_text();
  return counting.calls();
}

TEST(FaultInjection, EveryFailingCallLeavesEveryFileRecoverable) {
  for (const Scenario& scenario : kScenarios) {
    const std::size_t calls = calls_of(scenario);
    ASSERT_GT(calls, 20u);
    for (std::size_t call = 1; call <= calls; ++call) {
      SCOPED_TRACE(std::string(scenario.name) + ", failing call " + std::to_string(call));
      Sandbox box;
      const Action action = scenario.prepare(box);
      const Before before = before_of(box);
      FaultyFileSystem faulty(*box.real_fs_);
      faulty.pretend_cross_device(scenario.cross_device);
      faulty.inject(call, FaultyFileSystem::Fault::kFail);
      OperationContext c = box.context(faulty);
      const Result<std::string> outcome = action(c);
      // A fault the run could not step around is reported, never passed over. The one
      // it steps around: a moved file's source that could not be removed (or looked at
      // first) stays beside its copy, and the move still counts.
      if (outcome && faulty.calls() != calls) {
        const Result<std::vector<AppliedOp>> done = parse_operation_manifest(*outcome);
        ASSERT_TRUE(done);
        EXPECT_TRUE(std::ranges::any_of(*done, [](const AppliedOp& op) {
          return op.action != "copy" && fs::exists(os_path(op.from_path)) &&
                 fs::exists(os_path(op.to_path));
        })) << "a fault was passed over";
      }
      expect_everything_restored(box, before);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Runs the action in a child process that is killed at call `call` (before or after
// it does its work); the child uses its own catalogue connection.
void run_killed_at(Sandbox& box, const Scenario& scenario, const Action& action, std::size_t call,
                   FaultyFileSystem::Fault fault) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Result<db::CatalogDb> db = db::open_database(box.data_ / "sorvi.db");
    if (!db) ::_exit(3);
    CatalogOperationStore store(*db, box.data_ / "thumbs");
    FaultyFileSystem faulty(*box.real_fs_);
    faulty.pretend_cross_device(scenario.cross_device);
    faulty.inject(call, fault);
    OperationContext c{faulty, store, box.data_ / "operation_journals", box.data_ / "Sorvi_Archive"};
    (void)action(c);
    ::_exit(0);  // not killed: the call lay beyond the run's end
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
              (WIFEXITED(status) && WEXITSTATUS(status) == 0))
      << "child status " << status;
}

// The seed of the random kills: SORVI_KILL_SEED repeats one (the build also runs these
// tests with a few fixed ones); else a new one each run, printed so that a failure can
// be repeated.
unsigned kill_seed() {
  if (const char* given = std::getenv("SORVI_KILL_SEED")) {
    return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
  }
  const unsigned seed = std::random_device{}();
  std::printf("SORVI_KILL_SEED=%u\n", seed);
  std::fflush(stdout);  // before any fork, so no child repeats it
  return seed;
}

TEST(FaultInjection, AKilledRunIsFinishedByTheNextOperation) {
  const unsigned seed = kill_seed();
  SCOPED_TRACE("SORVI_KILL_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<std::size_t> calls;
  for (const Scenario& scenario : kScenarios) calls.push_back(calls_of(scenario));
  for (int run = 0; run < 20; ++run) {
    const std::size_t which = std::uniform_int_distribution<std::size_t>(0, std::size(kScenarios) - 1)(random);
    const Scenario& scenario = kScenarios[which];
    const std::size_t call = std::uniform_int_distribution<std::size_t>(1, calls[which])(random);
    const auto fault = random() % 2 ? FaultyFileSystem::Fault::kKillAfter : FaultyFileSystem::Fault::kKillBefore;
    SCOPED_TRACE(std::string(scenario.name) + ", killed at call " + std::to_string(call) +
                 (fault == FaultyFileSystem::Fault::kKillAfter ? " (after it)" : " (before it)"));
    Sandbox box;
    const Action action = scenario.prepare(box);
    const Before before = before_of(box);
    run_killed_at(box, scenario, action, call, fault);
    expect_everything_restored(box, before);
    if (::testing::Test::HasFailure()) return;
  }
}

Result<std::string> undo_newest(OperationContext& c) {
  return undo_newest_operation(c, std::nullopt);
}

// The number of file-system calls of an uninterrupted undo of the scenario's operation.
std::size_t undo_calls_of(const Scenario& scenario) {
  Sandbox box;
  const Action action = scenario.prepare(box);
  OperationContext real = box.context();
  EXPECT_TRUE(action(real));
  FaultyFileSystem counting(*box.real_fs_);
  counting.pretend_cross_device(scenario.cross_device);
  OperationContext c = box.context(counting);
  const Result<std::string> undone = undo_newest(c);
  EXPECT_TRUE(undone) << undone.error().full_text();
  return counting.calls();
}

TEST(FaultInjection, AKilledUndoIsFinishedByTheNext) {
  const unsigned seed = kill_seed();
  SCOPED_TRACE("SORVI_KILL_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::vector<std::size_t> calls;
  for (const Scenario& scenario : kScenarios) calls.push_back(undo_calls_of(scenario));
  for (int run = 0; run < 8; ++run) {
    const std::size_t which = std::uniform_int_distribution<std::size_t>(0, std::size(kScenarios) - 1)(random);
    const Scenario& scenario = kScenarios[which];
    const std::size_t call = std::uniform_int_distribution<std::size_t>(1, calls[which])(random);
    const auto fault = random() % 2 ? FaultyFileSystem::Fault::kKillAfter : FaultyFileSystem::Fault::kKillBefore;
    SCOPED_TRACE(std::string(scenario.name) + ", undo killed at call " + std::to_string(call) +
                 (fault == FaultyFileSystem::Fault::kKillAfter ? " (after it)" : " (before it)"));
    Sandbox box;
    const Action action = scenario.prepare(box);
    const Before before = before_of(box);
    OperationContext real = box.context();
    const Result<std::string> applied = action(real);
    ASSERT_TRUE(applied) << applied.error().full_text();
    run_killed_at(box, scenario, undo_newest, call, fault);
    expect_everything_restored(box, before);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace sorvi::organise::testing
