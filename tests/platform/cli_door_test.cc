/*
 * Runs the command-line door inside the test process, with temporary files in place of its output
 * and error streams, and checks the exit code and the lines written. Every test goes through
 * run_door, which offers the standard commands plus one that starts a background job. The expected
 * codes are 0 for a printed result, 1 for a rejected command or a catalogue that cannot be opened,
 * and 2 for bad usage, arguments that are not JSON or a wait that timed out. Each test has its own
 * scratch data folder.
 */
#include "platform/cli_door.h"

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_frame.h"
#include "base/panic.h"
#include "testing/scratch_dir.h"

namespace sorvi::platform {
namespace {

// Emits one event before answering and one from a job that outlives the call.
Result<std::string> start_job(AppHandle app) {
  // Emitted before the function returns, which is why the event test can demand this line first.
  static_cast<void>(app.events->emit("job-started", R"({"n":1})"));
  // Captures the events handle by itself, because the parameter `app` is gone once the call has
  // returned.
  spawn_detached([events = app.events] {
    static_cast<void>(events->emit("job-done", R"({"ok":true})"));
  });
  // The door prints results as JSON, so this appears as "started" with its quotes.
  return std::string("started");
}

app::CommandTable table_with_job() {
  app::CommandTable table = app::standard_command_table();
  table.add(app::command("start_job", &start_job));
  return table;
}

// A stream the door writes to, read back as lines.
class Capture {
 public:
  // A tmpfile is removed when it is closed, so fclose as the deleter is all the cleanup needed.
  Capture() : file_(std::tmpfile(), &std::fclose) {}
  std::FILE* file() const { return file_.get(); }
  std::vector<std::string> lines() const {
    // The position stands at the end after writing, and C requires a repositioning between writing
    // to a stream and reading from it.
    std::rewind(file_.get());
    std::vector<std::string> lines;
    std::string line;
    // An int, not a char, so that EOF stays distinct from a byte of 0xFF.
    for (int c; (c = std::fgetc(file_.get())) != EOF;) {
      if (c == '\n') {
        // Only a newline completes a line: "a\nb" gives just "a", so output missing its final
        // newline shows up as a missing line.
        lines.push_back(std::exchange(line, {}));
      } else {
        line += static_cast<char>(c);
      }
    }
    return lines;
  }

 private:
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file_;
};

struct DoorRun {
  int exit_code = -1;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

DoorRun run_door(const std::vector<std::string_view>& words) {
  Capture out;
  Capture err;
  // The streams are read back only after the door returns, as reading moves the position it writes
  // at.
  const int code = run_cli_door(words, table_with_job(), out.file(), err.file());
  return {code, out.lines(), err.lines()};
}

TEST(CliDoor, PrintsTheResultOrTheRejectionWithItsExitCode) {
  testing::ScratchDir data;
  // The cases hold string_views into this string, so it must outlive them.
  const std::string dir = data.path().string();
  struct Case {
    std::vector<std::string_view> words;
    int exit_code;
    std::vector<std::string> out;
    std::vector<std::string> err;
  };
  // The cases share one data folder, so the later ones open the catalogue already there. Unknown
  // argument keys are ignored, while a missing required key is rejected by name. 4294967296 is
  // 2^32, one more than a u32 can hold.
  const std::vector<Case> cases = {
      {{"--data-dir", dir, "list_library_profiles_cmd"},
       0,
       {R"([{"id":1,"name":"Main library","slug":"main"}])"},
       {}},
      {{"--data-dir", dir, "list_library_profiles_cmd", R"({"ignored":true})"},
       0,
       {R"([{"id":1,"name":"Main library","slug":"main"}])"},
       {}},
      // No dialog is shown: the folder picker counts as cancelled.
      {{"--data-dir", dir, "pick_folder"}, 0, {"null"}, {}},
      {{"--data-dir", dir, "nope"}, 1, {}, {"Command nope not found"}},
      {{"--data-dir", dir, "add_library_folder", "{}"},
       1,
       {},
       {"invalid args `path` for command `add_library_folder`: command add_library_folder "
        "missing required key path"}},
      {{"--data-dir", dir, "get_duplicate_groups", R"({"nearThreshold":4294967296})"},
       1,
       {},
       {"invalid args `nearThreshold` for command `get_duplicate_groups`: invalid value: "
        "integer `4294967296`, expected u32"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    const DoorRun run = run_door(c.words);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  // The runs above were given only a folder; the database and the thumbnail folder in it came from
  // them.
  EXPECT_TRUE(std::filesystem::is_regular_file(data.path() / "sorvi.db"));
  EXPECT_TRUE(std::filesystem::is_directory(data.path() / "thumbs"));
}

TEST(CliDoor, PrintsEventsAndWaitsForTheNamedOne) {
  testing::ScratchDir data;
  // The temporary path string lives until this full expression ends, so the view of it holds for
  // the whole call. The 60000 ms only bound a hang.
  const DoorRun run = run_door({"--data-dir", data.path().string(), "--events", "--wait-event",
                                "job-done", "--timeout-ms", "60000", "start_job"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.err.empty());
  // The job's event may come before or after the result line.
  const std::multiset<std::string> lines(run.out.begin(), run.out.end());
  // A multiset ignores the order but still counts, so an event printed twice fails.
  EXPECT_EQ(lines, (std::multiset<std::string>{
                       R"({"event":"job-started","payload":{"n":1}})",
                       R"("started")",
                       R"({"event":"job-done","payload":{"ok":true}})",
                   }));
  EXPECT_EQ(run.out.front(), R"({"event":"job-started","payload":{"n":1}})");
}

TEST(CliDoor, GivesUpWhenTheAwaitedEventNeverComes) {
  testing::ScratchDir data;
  // No command here emits "never", so only the time limit can end the wait.
  const DoorRun run = run_door({"--data-dir", data.path().string(), "--wait-event", "never",
                                "--timeout-ms", "100", "list_library_profiles_cmd"});
  EXPECT_EQ(run.exit_code, 2);
  // On a slow machine the limit may pass before the result: either way one line says so.
  ASSERT_EQ(run.err.size(), 1u);
  EXPECT_TRUE(run.err[0].starts_with("timed out after 100 ms waiting for ")) << run.err[0];
}

TEST(CliDoor, RefusesBadUsageAndAnUnopenableCatalogue) {
  testing::ScratchDir data;
  const std::string dir = data.path().string();
  // In order: no words, a flag without its value, no command, an unknown flag, a limit that is not
  // a number, and a word too many.
  for (const std::vector<std::string_view>& words : std::vector<std::vector<std::string_view>>{
           {},
           {"--data-dir"},
           {"--data-dir", dir},
           {"--bogus", "get_media_count"},
           {"--timeout-ms", "soon", "get_media_count"},
           {"get_media_count", "{}", "extra"},
       }) {
    const DoorRun run = run_door(words);
    EXPECT_EQ(run.exit_code, 2);
    ASSERT_EQ(run.err.size(), 1u);
    EXPECT_TRUE(run.err[0].starts_with("usage: sorvi invoke")) << run.err[0];
  }

  // The words are in order here, so the single error line names the JSON instead of the usage,
  // with the same exit code.
  DoorRun run = run_door({"--data-dir", dir, "get_media_count", "{oops"});
  EXPECT_EQ(run.exit_code, 2);
  ASSERT_EQ(run.err.size(), 1u);
  EXPECT_TRUE(run.err[0].starts_with("ARGS_JSON is not JSON: ")) << run.err[0];

  const std::filesystem::path blocker = data.path() / "file";
  // An ordinary file as a parent in the path makes creating the data folder fail whatever the
  // user's permissions, even for root.
  std::fclose(std::fopen(blocker.c_str(), "w"));
  run = run_door({"--data-dir", (blocker / "data").string(), "get_media_count"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err.size(), 1u);
  EXPECT_TRUE(run.out.empty());
}

}  // namespace
}  // namespace sorvi::platform
