// The sorvi program itself, started as a child process with `serve` and headless
// dialogs: its address line, the single-instance lock, the reset question answered
// both ways, and exit and restart asked by the page.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/encoding.h"
#include "platform/serve_program.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::read_file;
using sorvi::testing::ScratchDir;
using sorvi::testing::write_file;
using testing::Program;
using testing::Session;

// Both programs share one data directory, and `first` stays alive to the end, so the second start
// meets a directory that is still in use. The last step ends `first` through its own door.
TEST(Shell, TheDoorServesAndASecondInstanceIsRefused) {
  ScratchDir scratch;
  const std::string data = (scratch / "data").string();
  Program first(scratch, "first", {"serve", "--data-dir", data});
  const std::optional<std::string> address = first.address();
  ASSERT_TRUE(address.has_value()) << first.errors();
  Session session(*address);
  // `Session` fills the cookie only when the launch address answers 302, so an empty one means
  // that the token bought no session and the posts below would prove nothing.
  ASSERT_FALSE(session.cookie.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "data" / "sorvi.db"));

  // The reset question is answered with yes in advance. If the refused start were taken for a
  // broken catalogue, the question would show as "database error" in the error output, which the
  // check below rules out.
  Program second(scratch, "second", {"serve", "--data-dir", data}, {"SORVI_HEADLESS_CONFIRM=yes"});
  EXPECT_EQ(second.exit_code(), 1);
  EXPECT_NE(second.errors().find("Sorvi is already running"), std::string::npos) << second.errors();
  EXPECT_EQ(second.errors().find("database error"), std::string::npos);

  // Sent after the refusal, this also shows that the first program still answers.
  auto unknown = session.post("/ipc/no_such_command", "{}");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->body, "Command no_such_command not found");

  // The reply is not looked at, since the program may end before it is sent. A death by signal
  // reads as 128 plus the signal number, so 7 can't come from a kill.
  session.post("/plugin/process/exit", R"({"code":7})");
  EXPECT_EQ(first.exit_code(), 7);
}

// `address(1)` stops waiting once the started process has ended. The second address line therefore
// has to reach the same output file while that pid still runs, or before it ends.
TEST(Shell, ARestartComesBackAndTakesTheDataDirectoryAgain) {
  ScratchDir scratch;
  Program program(scratch, "restart", {"serve", "--data-dir", (scratch / "data").string()});
  const std::optional<std::string> before = program.address(0);
  ASSERT_TRUE(before.has_value()) << program.errors();
  Session(*before).post("/plugin/process/restart", "{}");

  const std::optional<std::string> after = program.address(1);
  ASSERT_TRUE(after.has_value()) << program.errors();
  EXPECT_NE(*after, *before);  // a new token
  // A restarted program that found the directory still held would print this message, as the
  // second instance does in the test above.
  EXPECT_EQ(program.errors().find("already running"), std::string::npos) << program.errors();
  Session again(*after);
  EXPECT_FALSE(again.cookie.empty());
}

// Regression: originals in a library folder on another drive (outside the home folder)
// were refused, so the viewer showed no full-size photo and played no video there.
TEST(Shell, OriginalsAreServedFromTheLibraryFoldersListedNow) {
  ScratchDir scratch;
  // The child's HOME is `home` in the scratch folder, so `drive` lies outside it, as another drive
  // would.
  const std::filesystem::path library = scratch / "drive" / "photos";
  write_file(library / "harbour.jpg", "harbour bytes");
  Program program(scratch, "library", {"serve", "--data-dir", (scratch / "data").string()});
  const std::optional<std::string> address = program.address();
  ASSERT_TRUE(address.has_value()) << program.errors();
  Session session(*address);
  const std::string url = "/asset/" + percent_encode((library / "harbour.jpg").string());
  // Each fetch carries the session cookie, so a 403 below is about the path and not about a
  // missing session.
  const auto fetch = [&](httplib::Headers headers) {
    headers.emplace("Cookie", session.cookie);
    return session.client->Get(url, headers);
  };
  const std::string folder = fmt::format(R"({{"path":"{}"}})", library.string());
  // The file already exists here. It is refused because its folder is not yet in the library.
  ASSERT_EQ(fetch({})->status, 403);

  ASSERT_EQ(session.post("/ipc/add_library_folder", folder)->status, 200);
  const httplib::Result whole = fetch({});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, "harbour bytes");
  // "harbour " takes bytes 0 to 7, so a range from 8 to the end gives "bytes", with status 206 for
  // a partial answer.
  const httplib::Result part = fetch({{"Range", "bytes=8-"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, "bytes");

  // The file is still on disk and the program was not restarted, so the refusal shows that the
  // removal counts from the next request.
  ASSERT_EQ(session.post("/ipc/remove_library_folder", folder)->status, 200);
  EXPECT_EQ(fetch({})->status, 403);
}

// Each answer gets its own scratch folder and its own run, because a yes changes the data folder.
TEST(Shell, AnUnopenableCatalogueFollowsTheAnswerToTheResetQuestion) {
  const std::string garbage = "no catalogue here, only words standing where one should be";
  {
    SCOPED_TRACE("No");
    ScratchDir scratch;
    write_file(scratch / "data" / "sorvi.db", garbage);
    Program program(scratch, "no", {"serve", "--data-dir", (scratch / "data").string()},
                    {"SORVI_HEADLESS_CONFIRM=no"});
    EXPECT_EQ(program.exit_code(), 101);
    const std::string errors = program.errors();
    const std::size_t question = errors.find("Sorvi — database error");
    const std::size_t startup = errors.find("Sorvi startup error");
    const std::size_t crashed = errors.find("Sorvi crashed");
    // `find` gives npos, the largest value, for a missing text. A missing question or startup line
    // already breaks the chain of comparisons, but a missing last one would pass it, hence the
    // extra check.
    EXPECT_TRUE(question < startup && startup < crashed && crashed != std::string::npos) << errors;
    // After a no, the unreadable file must be left byte for byte as it was.
    EXPECT_EQ(read_file(scratch / "data" / "sorvi.db"), garbage);
    const std::string log = read_file(scratch / "data" / "launch-error.log");
    EXPECT_NE(log.find("file is not a database"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to setup app: error encountered during setup hook: "),
              std::string::npos)
        << log;
  }
  {
    SCOPED_TRACE("Yes");
    ScratchDir scratch;
    write_file(scratch / "data" / "sorvi.db", garbage);
    Program program(scratch, "yes", {"serve", "--data-dir", (scratch / "data").string()},
                    {"SORVI_HEADLESS_CONFIRM=yes"});
    // An address line means that startup got past the broken catalogue. The program keeps running
    // while the folder is searched and is killed when the block ends.
    ASSERT_TRUE(program.address().has_value()) << program.errors();
    bool kept_aside = false;
    // The rest of the name after the prefix is not fixed here, so the folder is searched and the
    // old bytes identify the copy.
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "data")) {
      kept_aside |= entry.path().filename().string().starts_with("sorvi.db.reset-") &&
                    read_file(entry.path()) == garbage;
    }
    EXPECT_TRUE(kept_aside);
  }
}

}  // namespace
}  // namespace sorvi::platform
