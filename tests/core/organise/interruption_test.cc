// Interrupted operations lose nothing, whatever interrupts them. Every call that an
// apply, an archive or an undo makes is in turn the one that fails, the last one a
// killed process makes, or the moment the power goes (keeping none, all or a random
// part of what was not flushed). Afterwards the next operation finishes or undoes
// what was done, and the library and the destination are as they were: no file lost,
// changed or left over, no temporary file, no journal.
//
// The file system is the in-memory model of memory_file_system.h, so that every call
// can be tried quickly; the killed-child trials on the real file system are in
// fault_injection_test.cc.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/organise/operations.h"
#include "core/organise/plan_records.h"
#include "memory_file_system.h"
#include "memory_store.h"

namespace sorvi::organise::testing {
namespace {

struct World {
  MemoryFileSystem fs;
  MemoryStore store{fs};
  OperationContext context() {
    return {fs, store, "/data/operation_journals", "/data/Sorvi_Archive"};
  }
};

using Operation = std::function<Result<std::string>(OperationContext&)>;

struct Scenario {
  const char* name;
  // Fills the world and returns the operation to run in it.
  std::function<Operation(World&)> prepare;
};

// A library with two files of one name, and a destination already holding a file at
// one target: a twin of a library file (the trap for an undo that judges by bytes).
std::vector<std::string> sample_library(World& world) {
  world.fs.add_file("/lib/a/IMG_0001.JPG", "first photo", 1);
  world.fs.add_file("/lib/b/IMG_0001.JPG", "second photo, same name", 2, 0600);
  world.fs.add_file("/lib/c/README", "no extension", 3);
  world.fs.add_file("/lib/d/x.jpg", "a photo with keywords", 4);
  world.fs.add_file("/dest/IMG_0001.JPG", "first photo", 5);
  return {"/lib/a/IMG_0001.JPG", "/lib/b/IMG_0001.JPG", "/lib/c/README", "/lib/d/x.jpg"};
}

std::vector<SortPlanEntry> plan_into(const std::string& folder,
                                     const std::vector<std::string>& files, const char* action) {
  std::vector<SortPlanEntry> plan;
  for (const std::string& file : files)
    plan.push_back({file, folder + "/" + Path(file).filename().native(), action});
  return plan;
}

Operation plan_operation(World& world, const char* action, CollisionMode mode) {
  const std::vector<SortPlanEntry> plan = plan_into("/dest", sample_library(world), action);
  return [plan, mode](OperationContext& c) { return apply_sort_plan(c, plan, false, mode); };
}

const Scenario kScenarios[] = {
    {"copy, overwrite",
     [](World& w) { return plan_operation(w, "copy", CollisionMode::kOverwrite); }},
    {"copy, rename", [](World& w) { return plan_operation(w, "copy", CollisionMode::kRename); }},
    {"copy, skip", [](World& w) { return plan_operation(w, "copy", CollisionMode::kSkip); }},
    {"move, overwrite",
     [](World& w) { return plan_operation(w, "move", CollisionMode::kOverwrite); }},
    {"move, rename", [](World& w) { return plan_operation(w, "move", CollisionMode::kRename); }},
    {"move, skip", [](World& w) { return plan_operation(w, "move", CollisionMode::kSkip); }},
    {"move to another device, overwrite",
     [](World& w) {
       w.fs.mount("/dest", 2);
       return plan_operation(w, "move", CollisionMode::kOverwrite);
     }},
    {"archive to another device",
     [](World& w) {
       w.fs.mount("/data", 3);
       std::vector<std::string> files = sample_library(w);
       files.push_back("/lib/missing.jpg");
       return [files](OperationContext& c) { return archive_media(c, files, std::nullopt); };
     }},
    {"export with sidecars, one name taken",
     [](World& w) {
       // Another file's sidecar stands where x.jpg's would go.
       w.fs.add_file("/dest/x.CR2", "a raw photo", 6);
       w.fs.add_file("/dest/x.xmp", "<x:xmpmeta>the raw photo's edits</x:xmpmeta>", 6);
       const std::vector<SortPlanEntry> plan = plan_into("/dest", sample_library(w), "copy");
       const SidecarKeywords keywords{{"/lib/d/x.jpg", {"beach"}},
                                      {"/lib/c/README", {"notes", "a&b"}}};
       return [plan, keywords](OperationContext& c) {
         return apply_sort_plan(c, plan, false, CollisionMode::kRename, &keywords);
       };
     }},
};

enum class Interruption { kFail, kKill, kCutNothing, kCutEverything, kCutSome };
constexpr Interruption kInterruptions[] = {Interruption::kFail, Interruption::kKill,
                                           Interruption::kCutNothing, Interruption::kCutEverything,
                                           Interruption::kCutSome};
// The random cuts tried at each call.
constexpr unsigned kRandomCuts = 4;

const char* name_of(Interruption interruption) {
  switch (interruption) {
    case Interruption::kFail:
      return "the call fails";
    case Interruption::kKill:
      return "the process is killed before the call";
    case Interruption::kCutNothing:
      return "the power goes, nothing unflushed survives";
    case Interruption::kCutEverything:
      return "the power goes, everything unflushed survives";
    case Interruption::kCutSome:
      return "the power goes, some of the unflushed survives";
  }
  return "";
}

// Undoes every undoable manifest, newest first; the texts of the undo failures.
std::vector<std::string> undo_everything(OperationContext& context) {
  std::vector<std::string> failures;
  for (int guard = 0; guard < 20; ++guard) {
    Result<std::string> undone = undo_newest_operation(context, std::nullopt);
    if (!undone) {
      if (undone.error().plain_text() == "No manifest to undo") break;
      failures.push_back(undone.error().plain_text());
      if (failures.size() > 3) break;  // an undo that cannot finish: stop asking
    }
  }
  return failures;
}

// Every name below the root that is one of ours: temporary files and journals.
std::vector<std::string> leftovers(const MemoryFileSystem& fs) {
  std::vector<std::string> found;
  for (const auto& [path, state] : fs.tree("/")) {
    if (path.find(".sorvi-") != std::string::npos || path.starts_with("data/operation_journals/") ||
        path.starts_with("data/Sorvi_Archive/")) {
      found.push_back(path);
    }
  }
  return found;
}

struct Trial {
  const Scenario* scenario;
  bool during_undo;  // else during the operation itself
  std::size_t call;  // counted from the start of the interrupted operation
  Interruption interruption;
  unsigned seed;  // of a random cut
};

// Runs the trial; whether everything came back.
void run_trial(const Trial& trial) {
  World world;
  const Operation operation = trial.scenario->prepare(world);
  const auto library = world.fs.tree("/lib");
  const auto destination = world.fs.tree("/dest");
  OperationContext context = world.context();
  std::size_t offset = 0;
  if (trial.during_undo) {
    ASSERT_TRUE(operation(context));
    offset = world.fs.calls();
  }
  const std::size_t call = offset + trial.call;
  if (trial.interruption == Interruption::kFail) {
    world.fs.fail_at(call);
  } else {
    world.fs.die_at(call);
  }
  if (trial.during_undo) {
    (void)undo_newest_operation(context, std::nullopt);
  } else {
    (void)operation(context);
  }
  if (trial.interruption != Interruption::kFail && trial.interruption != Interruption::kKill) {
    std::mt19937 random(trial.seed);
    world.fs.cut_power(trial.interruption == Interruption::kCutNothing
                           ? MemoryFileSystem::Cut::kNothingSurvives
                       : trial.interruption == Interruption::kCutEverything
                           ? MemoryFileSystem::Cut::kEverythingSurvives
                           : MemoryFileSystem::Cut::kSomeSurvives,
                       random);
  }
  world.fs.restart();

  const std::vector<std::string> failures = undo_everything(context);
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(world.fs.tree("/lib"), library);
  EXPECT_EQ(world.fs.tree("/dest"), destination);
  EXPECT_EQ(leftovers(world.fs), std::vector<std::string>{});
}

// The number of calls the operation, and then its undo, make uninterrupted.
std::pair<std::size_t, std::size_t> calls_of(const Scenario& scenario) {
  World world;
  const Operation operation = scenario.prepare(world);
  OperationContext context = world.context();
  const Result<std::string> done = operation(context);
  EXPECT_TRUE(done) << done.error().full_text();
  const std::size_t applied = world.fs.calls();
  const Result<std::string> undone = undo_newest_operation(context, std::nullopt);
  EXPECT_TRUE(undone) << undone.error().full_text();
  return {applied, world.fs.calls() - applied};
}

void run_every_call(bool during_undo) {
  std::size_t trials = 0;
  for (const Scenario& scenario : kScenarios) {
    const auto [applied, undone] = calls_of(scenario);
    const std::size_t calls = during_undo ? undone : applied;
    ASSERT_GT(calls, 10u) << scenario.name;
    for (std::size_t call = 1; call <= calls; ++call) {
      for (const Interruption interruption : kInterruptions) {
        const unsigned seeds = interruption == Interruption::kCutSome ? kRandomCuts : 1;
        for (unsigned seed = 0; seed < seeds; ++seed) {
          SCOPED_TRACE(fmt::format("{}, {}, call {}: {} (seed {})", scenario.name,
                                   during_undo ? "undo" : "operation", call, name_of(interruption),
                                   seed));
          run_trial({&scenario, during_undo, call, interruption, seed});
          ++trials;
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
  ::testing::Test::RecordProperty("trials", static_cast<int>(trials));
}

TEST(Interruption, AnOperationStoppedAtAnyCallIsFinishedAndUndoneByTheNext) {
  run_every_call(false);
}

// An undo stopped at any call goes on from where it stopped: never "another file
// stands at" its own work, never a library file taken for a copy because its bytes match.
TEST(Interruption, AnUndoStoppedAtAnyCallIsFinishedByTheNext) { run_every_call(true); }

}  // namespace
}  // namespace sorvi::organise::testing
