/*
 * Covers the launch log and the two reporters that write to it, the update check and the panic
 * report. Each test points a log at a scratch folder, triggers the event and reads
 * launch-error.log back as text. An entry is a time stamp line, the message and a blank line, and
 * the line counts below rest on that layout.
 */
#include "app/launch_log.h"

#include <gtest/gtest.h>

#include <regex>

#include "app/panic_hook.h"
#include "app/recording_dialogs.h"
#include "app/update_check.h"
#include "testing/scratch_dir.h"

namespace sorvi::app {
namespace {

using testing::read_file;
using testing::ScratchDir;

// Used with regex_match, so the stamp must fill the whole line. It checks the shape only, not
// whether the date exists.
const std::regex kStampLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");

// Blank lines are kept: "a\n\n" gives "a" and "". Text after the last line break is not returned
// but fails the expectation; empty text gives no lines and passes.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the log ends with a line break";
  return lines;
}

TEST(LaunchLog, WritesEntriesOnlyOnceTheFolderIsSet) {
  ScratchDir dir;
  LaunchLog log;
  log.append("before the folder");
  EXPECT_EQ(log.folder(), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  log.set_folder(dir.path());
  log.set_folder(dir / "elsewhere");  // a second folder is ignored
  ASSERT_NE(log.folder(), nullptr);
  EXPECT_EQ(*log.folder(), dir.path());

  log.append("first");
  log.append("two\nlines");
  const std::vector<std::string> lines = lines_of(read_file(dir / "launch-error.log"));
  // Three lines for "first" and four for the two-line message. The entry appended before the
  // folder was set is dropped, not held back for later.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_TRUE(std::regex_match(lines[0], kStampLine)) << lines[0];
  EXPECT_EQ(lines[1], "first");
  EXPECT_EQ(lines[2], "");
  EXPECT_TRUE(std::regex_match(lines[3], kStampLine)) << lines[3];
  EXPECT_EQ(lines[4], "two");
  EXPECT_EQ(lines[5], "lines");
  EXPECT_EQ(lines[6], "");
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

TEST(LaunchLog, AnUnwritableFolderIsIgnored) {
  ScratchDir dir;
  LaunchLog log;
  log.set_folder(dir / "missing" / "deeper");
  log.append("nowhere to go");  // must neither throw nor create the folder
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// Two stages can fail separately: making the check, and running it. Each has its own prefix in the
// log, while being up to date writes nothing.
TEST(LaunchLog, UpdateCheckOutcomesAreLoggedAsSuch) {
  struct Case {
    const char* name;
    MakeUpdateCheck make;
    const char* logged;  // null: nothing written
  };
  const UpdateCheck up_to_date = [] { return Result<std::optional<std::string>>(std::nullopt); };
  const Case cases[] = {
      {"init fails", [] { return Result<UpdateCheck>(fail("bad public key")); },
       "updater init failed: bad public key"},
      {"check fails",
       [] {
         return Result<UpdateCheck>([] {
           return Result<std::optional<std::string>>(
               fail(AppError("connection refused").with_context("GET https://x/")));
         });
       },
       "updater check failed: GET https://x/: connection refused"},
      {"up to date", [&] { return Result<UpdateCheck>(up_to_date); }, nullptr},
      {"update offered",
       [] {
         return Result<UpdateCheck>([] { return Result<std::optional<std::string>>("0.2.0"); });
       },
       "update available: 0.2.0 (use Settings → Check for updates)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case keeps one outcome's entry out of the next comparison.
    ScratchDir dir;
    LaunchLog log;
    log.set_folder(dir.path());
    // The log is read straight afterwards, so the check has to be finished when this returns.
    check_updates_at_launch(c.make, log);
    const std::string written = read_file(dir / "launch-error.log");
    if (c.logged == nullptr) {
      EXPECT_EQ(written, "");
    } else {
      ASSERT_EQ(lines_of(written).size(), 3u);
      EXPECT_EQ(lines_of(written)[1], c.logged);
    }
  }
}

TEST(LaunchLog, APanicIsLoggedAndShownAsACrash) {
  ScratchDir dir;
  LaunchLog log;
  log.set_folder(dir.path());
  testing::RecordingDialogs dialogs;
  report_launch_panic(PanicInfo{"src/x.cc", 7, 3, "it broke"}, log, &dialogs);
  EXPECT_NE(read_file(dir / "launch-error.log").find("panicked at src/x.cc:7:3:\nit broke\n"),
            std::string::npos);
  ASSERT_EQ(dialogs.boxes().size(), 1u);
  EXPECT_EQ(dialogs.boxes()[0].title, "Sorvi crashed");
  // The dialog shows the same text as the log entry, but without the closing line break.
  EXPECT_EQ(dialogs.boxes()[0].body, "panicked at src/x.cc:7:3:\nit broke");
}

}  // namespace
}  // namespace sorvi::app
