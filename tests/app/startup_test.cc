/*
 * Runs setup_app against scratch data directories with faked services, then checks its result, the
 * files it leaves, the boxes it shows and what it logs. A setup test builds a Fixture, may replace
 * single services on it, passes the services to setup_app and reads the recorded effects back from
 * the Fixture. Where a catalogue must exist beforehand, it is filled in an inner scope that closes
 * it before setup opens the same file. Work that setup hands to the background is polled for
 * against a deadline. The last two tests leave setup_app aside and cover the panic for a failed
 * setup and the thread that run_on_context_thread provides.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/context_thread.h"
#include "app/recording_dialogs.h"
#include "core/db/archived_media.h"
#include "core/db/look_signatures.h"
#include "core/db/media_store.h"
#include "core/db/open_database.h"
#include "core/db_engine/embedding_blob.h"
#include "core/db_engine/page_size.h"
#include "core/media/look_signature.h"
#include "testing/scratch_dir.h"

namespace sorvi::app {
namespace {

using testing::read_file;
using testing::RecordingDialogs;
using testing::ScratchDir;
using testing::write_file;

// Content that cannot be opened as a catalogue, which drives setup into its database error path.
// The tests also compare the file with this text afterwards to tell whether it was left alone,
// moved or replaced.
constexpr std::string_view kNotADatabase = "this is not a catalogue, only text standing in for one";

// A setup with fakes: the data directory given, the boxes recorded, the launch log
// private to the test, the background starts counted.
struct Fixture {
  explicit Fixture(std::filesystem::path data_dir, bool answer_yes = false)
      : data_dir(std::move(data_dir)), dialogs(std::make_shared<RecordingDialogs>(answer_yes)) {
    // services points at the log inside this same object, and two of the lambdas below capture
    // this. A Fixture must therefore stay where it was built and outlive whatever still uses its
    // services.
    services.launch_log = &log;
    services.dialogs = dialogs;
    // In the constructor the bare name data_dir means the parameter, which has already been moved
    // from, so the capture reads the member through this. The lambda holds its own copy of the
    // path.
    services.resolve_data_dir = [dir = this->data_dir] {
      return Result<std::filesystem::path>(dir);
    };
    services.start_ai_prefetch = [this](const AppHandle&, const std::filesystem::path& dir,
                                        const ai::AiSettings&) { prefetch_dir = dir; };
    // Copying state.db makes the fake watcher a further owner of the catalogue, and the tests read
    // that ownership back through watcher_db and use_count.
    services.start_file_watcher = [this](const AppHandle&, const AppState& state) {
      watcher_thumbs = state.thumbs_dir;
      watcher_db = state.db;
    };
  }

  // The log file lies in the data directory, so a test with its own scratch directory reads its
  // own entries and no others.
  std::string log_text() const { return read_file(data_dir / "launch-error.log"); }

  std::filesystem::path data_dir;
  std::shared_ptr<RecordingDialogs> dialogs;
  LaunchLog log;
  SetupServices services;
  // This and watcher_thumbs stay empty until setup calls the matching service, so an empty value
  // after setup_app means that the background work was not started.
  std::optional<std::filesystem::path> prefetch_dir;
  std::optional<std::filesystem::path> watcher_thumbs;
  db::SharedDb watcher_db;
};

TEST(Startup, AFirstStartCreatesTheDataDirectoryAndStartsWithoutABox) {
  ScratchDir scratch;
  // Neither folder below the scratch directory exists yet, so setup has to create the parent as
  // well as the data directory itself.
  Fixture f(scratch / "share" / "com.sorvi.app");
  auto running = setup_app(f.services);
  ASSERT_TRUE(running.has_value()) << running.error().text;

  EXPECT_TRUE(std::filesystem::is_directory(f.data_dir / "thumbs"));
  EXPECT_TRUE(std::filesystem::is_regular_file(f.data_dir / "sorvi.db"));
  EXPECT_TRUE(f.dialogs->boxes().empty());
  EXPECT_EQ(running->state->data_dir, f.data_dir);
  EXPECT_EQ(running->state->thumbs_dir, f.data_dir / "thumbs");
  // An empty optional never equals a path, so this one comparison checks both that the prefetch
  // was started and that it was given the right directory.
  EXPECT_EQ(f.prefetch_dir, f.data_dir);
  // A fresh catalogue's settings enable the watcher, which keeps a share of its own.
  EXPECT_EQ(f.watcher_thumbs, f.data_dir / "thumbs");
  EXPECT_EQ(f.watcher_db, running->state->db);
  ASSERT_NE(f.log.folder(), nullptr);
  EXPECT_EQ(*f.log.folder(), f.data_dir);
}

TEST(Startup, TheWatcherStaysOffWhenTheSettingsDisableIt) {
  ScratchDir scratch;
  {
    // The inner scope closes this connection before setup_app opens the same file, so the setting
    // is read back from disk.
    Result<db::CatalogDb> catalog = db::open_database(scratch / "sorvi.db");
    ASSERT_TRUE(catalog.has_value());
    ASSERT_TRUE(db::put_setting(*catalog, "file_watcher_enabled", "false").has_value());
  }
  Fixture f(scratch.path());
  auto running = setup_app(f.services);
  ASSERT_TRUE(running.has_value());
  EXPECT_FALSE(f.watcher_thumbs.has_value());
  // The state is the sole owner here because the fake watcher never took its copy. With the
  // watcher started, watcher_db would raise the count to at least 2.
  EXPECT_EQ(running->state->db.use_count(), 1);
}

// Rows a killed archive had set aside stayed out of the library until the user's next
// file operation, however many starts came between.
TEST(Startup, WhatAKilledFileOperationLeftIsFinishedAtStart) {
  ScratchDir scratch;
  std::int64_t id = 0;
  {
    Result<db::CatalogDb> catalog = db::open_database(scratch / "sorvi.db");
    ASSERT_TRUE(catalog.has_value());
    // The row has to be in the library first, since setting aside works on the file path of an
    // existing item. The id is kept to find the same row again after the start.
    MediaItem photo;
    photo.file_path = "/library/a.jpg";
    photo.file_name = "a.jpg";
    photo.media_type = "photo";
    id = *db::upsert_media_item(*catalog, photo);
    // The run was killed after setting its row aside, before it moved the file.
    ASSERT_EQ(db::set_media_aside(*catalog, "killed run", {photo.file_path}), 1);
  }
  Fixture f(scratch.path());
  auto running = setup_app(f.services);
  ASSERT_TRUE(running.has_value()) << running.error().text;
  // The row may return after setup_app has already finished, so the test polls every 10 ms for up
  // to a minute. The steady clock keeps the limit unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::optional<MediaItem> back;
  while (!back && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The guard lives for one round of the loop and the sleep comes before it, so the catalogue is
    // free between polls for the work being waited for.
    auto catalog = running->state->db->lock();
    ASSERT_TRUE(catalog);
    // A failed read is turned into an empty optional and so counts as not yet there. The loop then
    // tries again until the deadline.
    back = db::get_media_item_by_id(**catalog, id).value_or(std::nullopt);
  }
  ASSERT_TRUE(back) << "the row is back in the library";
  EXPECT_EQ(back->file_path, "/library/a.jpg");
}

// An earlier build stored looks in their plain form with their sources' whole text and
// faces' embeddings in full precision: the first start stores them compactly, and they
// read as before, in a file rewritten once.
TEST(Startup, LooksAndFacesOfAnEarlierBuildAreStoredCompactlyAtStart) {
  ScratchDir scratch;
  media::LookSignature look;
  media::LookView& view = look.views.emplace_back();
  // The pattern climbs in steps of 5 and starts again after 48 entries, so it stays within a byte:
  // i = 47 gives 235, i = 48 gives 0 and i = 50 gives 10.
  for (std::size_t i = 0; i < view.grey.size(); ++i) {
    view.grey[i] = static_cast<std::uint8_t>(i % 48 * 5);
  }
  // 0.6, 0.8 and 0.001 have no exact half-precision form. The stored value is therefore compared
  // below with the half encoding of this vector and not with the floats themselves.
  const std::vector<float> embedding = {0.6F, -0.8F, 0.0F, 0.001F};
  {
    Result<db::CatalogDb> catalog = db::open_database(scratch / "sorvi.db");
    ASSERT_TRUE(catalog.has_value());
    auto connection = catalog->lock();
    ASSERT_TRUE(connection->exec(
        "INSERT INTO media_items (id, file_path, file_name, media_type) VALUES (1, '/l/a.jpg', "
        "'a.jpg', 'photo')"));
    // Direct SQL with the plain encoders puts the old forms into the tables, so the conversion at
    // start has something to do.
    ASSERT_TRUE(connection->execute(
        "INSERT INTO look_signatures (media_item_id, source, signature) VALUES (1, 's', ?1)",
        db::Blob{media::encode_plain_look(look)}));
    ASSERT_TRUE(connection->execute(
        "INSERT INTO face_instances (media_item_id, bbox_json, embedding) VALUES (1, '[]', ?1)",
        db::Blob{db::encode_embedding(embedding)}));
  }
  Fixture f(scratch.path());
  auto running = setup_app(f.services);
  ASSERT_TRUE(running.has_value()) << running.error().text;
  auto catalog = running->state->db->lock();
  ASSERT_TRUE(catalog);
  auto connection = (**catalog).lock();
  // The join has no condition, but each table holds a single row, so the result is exactly one row
  // with all three columns.
  Result<db::Statement> stored = connection->prepare(
      "SELECT l.signature, f.embedding, l.source FROM look_signatures l, face_instances f");
  ASSERT_TRUE(stored) << stored.error().full_text();
  Result<bool> row = stored->step();
  ASSERT_TRUE(row) << row.error().full_text();
  ASSERT_TRUE(*row);
  const std::string signature = *stored->column_blob(0);
  const std::string half = *stored->column_blob(1);
  // The first byte of a stored look names its format. Decoding alone would not prove the
  // conversion, because the check is meant to tell the compact form from the plain one.
  EXPECT_EQ(static_cast<std::uint8_t>(signature[0]), media::kLookFormat);
  EXPECT_EQ(media::decode_look(signature), look);
  EXPECT_EQ(half, db::encode_half_embedding(embedding));
  // A failed or missing column reads as an empty string here, which differs from the expected key
  // and fails the check instead of ending the test.
  EXPECT_EQ(stored->column_blob(2).value_or(""), db::look_source_key_of_text("s"));
  // And the file was rewritten with their pages packed.
  EXPECT_EQ(db::rewrite_is_due(*connection), false);
}

TEST(Startup, DecliningTheResetLeavesTheFilesAndFails) {
  ScratchDir scratch;
  Fixture f(scratch.path(), /*answer_yes=*/false);
  write_file(scratch / "sorvi.db", kNotADatabase);

  auto running = setup_app(f.services);
  // Setup must fail here, since error() is read below and may be used only when there is no value.
  ASSERT_FALSE(running.has_value());
  EXPECT_FALSE(running.error().already_running);
  const std::string failure = running.error().text;
  EXPECT_FALSE(failure.empty());

  // The full text reached the log before the question, which showed it as well.
  EXPECT_NE(f.log_text().find(failure + "\n"), std::string::npos);
  // Two boxes appear in this order: the question about the reset, then the final error once the
  // answer was no. The first body carries the failure followed by a blank line and more text, the
  // second the failure alone.
  EXPECT_EQ(f.dialogs->titles(),
            (std::vector<std::string>{"Sorvi — database error", "Sorvi startup error"}));
  EXPECT_TRUE(f.dialogs->boxes()[0].body.starts_with(failure + "\n\n"));
  EXPECT_EQ(f.dialogs->boxes()[1].body, failure);
  EXPECT_EQ(read_file(scratch / "sorvi.db"), kNotADatabase);
  // Files moved by a reset carry \".reset-\" in their names, so finding none shows that nothing
  // was set aside.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".reset-"), std::string::npos);
  }
}

TEST(Startup, AcceptingTheResetMovesTheFilesAsideAndStartsFresh) {
  ScratchDir scratch;
  Fixture f(scratch.path(), /*answer_yes=*/true);
  write_file(scratch / "sorvi.db", kNotADatabase);

  auto running = setup_app(f.services);
  ASSERT_TRUE(running.has_value()) << running.error().text;
  EXPECT_EQ(f.dialogs->titles(), std::vector<std::string>{"Sorvi — database error"});
  // The old files are kept aside; the catalogue is new and works.
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    if (entry.path().filename().string().find(".reset-") != std::string::npos) {
      aside.push_back(read_file(entry.path()));
    }
  }
  // Directory iteration has no defined order, so the contents are sorted before the comparison.
  // The expected list has one element, which also requires that exactly one file was moved.
  std::sort(aside.begin(), aside.end());
  EXPECT_EQ(aside, std::vector<std::string>{std::string(kNotADatabase)});
  auto guard = running->state->db->lock();
  ASSERT_TRUE(guard.has_value());
  // Creating a table and inserting a row needs a real, writable database, which the old text file
  // could not be.
  EXPECT_TRUE((*guard)->lock()->exec("CREATE TABLE t(x); INSERT INTO t VALUES (1);").has_value());
  // Only the first failure was logged: one entry.
  const std::string logged = f.log_text();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 3);
}

TEST(Startup, ASecondInstanceIsRefusedWithoutTouchingTheCatalogue) {
  ScratchDir scratch;
  // The result is nested: the outer value says that the attempt itself worked, the inner one that
  // the lock was obtained. Holding it here plays the part of the first instance.
  auto held = InstanceLock::try_acquire(scratch.path());
  ASSERT_TRUE(held.has_value() && held->has_value());
  write_file(scratch / "sorvi.db", kNotADatabase);

  // The fake would answer yes, so if setup did reach the reset question, the catalogue would be
  // replaced and the comparison below would fail.
  Fixture f(scratch.path(), /*answer_yes=*/true);
  auto running = setup_app(f.services);
  ASSERT_FALSE(running.has_value());
  EXPECT_TRUE(running.error().already_running);
  // Told so, never offered a reset, and the catalogue is as it was.
  EXPECT_EQ(f.dialogs->titles(), std::vector<std::string>{"Sorvi is already running"});
  EXPECT_EQ(read_file(scratch / "sorvi.db"), kNotADatabase);
  EXPECT_FALSE(f.prefetch_dir.has_value());

  // Once the first instance is gone, the directory is free again.
  held->reset();
  Fixture after(scratch.path(), /*answer_yes=*/false);
  // The file is emptied because its text would lead to the reset question, which this Fixture
  // declines. An empty file is accepted as the start of a new catalogue.
  write_file(scratch / "sorvi.db", "");
  EXPECT_TRUE(setup_app(after.services).has_value());
}

TEST(Startup, AnUnresolvableDataDirectoryIsShownAndNotLogged) {
  ScratchDir scratch;
  Fixture f(scratch / "unused");
  f.services.resolve_data_dir = [] {
    return Result<std::filesystem::path>(fail("no home directory"));
  };
  auto running = setup_app(f.services);
  ASSERT_FALSE(running.has_value());
  EXPECT_EQ(running.error().text, "no home directory");
  EXPECT_EQ(f.dialogs->titles(), std::vector<std::string>{"Sorvi startup error"});
  // The log never received a folder, because the directory it would lie in could not be
  // determined.
  EXPECT_EQ(f.log.folder(), nullptr);
}

TEST(Startup, TheLaunchUpdateCheckWaitsForTheAgreement) {
  ScratchDir scratch;
  Fixture f(scratch.path());
  bool made = false;
  f.services.make_update_check = [&made] {
    made = true;
    return Result<UpdateCheck>([] { return Result<std::optional<std::string>>("9.0.0"); });
  };
  // A first start: the agreement that names the check is not accepted yet.
  ASSERT_TRUE(setup_app(f.services).has_value());
  EXPECT_NE(f.log_text().find("update check skipped: the agreement is not accepted yet"),
            std::string::npos);
  // The flag stays false unless the factory itself runs, so this shows that the check was not even
  // constructed, let alone performed.
  EXPECT_FALSE(made);
}

TEST(Startup, TheLaunchUpdateCheckRunsDetachedAndLogsItsOutcome) {
  ScratchDir scratch;
  Fixture f(scratch.path());
  // Replaces the agreement test so that setup goes on to the update check, which the previous test
  // shows being skipped on a first start.
  f.services.agreement_accepted = [](db::CatalogDb&) { return true; };
  f.services.make_update_check = [] {
    return Result<UpdateCheck>([] { return Result<std::optional<std::string>>("9.0.0"); });
  };
  ASSERT_TRUE(setup_app(f.services).has_value());
  const std::string expected = "update available: 9.0.0 (use Settings → Check for updates)";
  // The check runs on a thread of its own: its line is waited for, as long as a busy
  // machine may need.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // The file is read anew in each round, and the loop ends on the expected line or on the
  // deadline. The check after it decides between the two.
  while (f.log_text().find(expected) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(f.log_text().find(expected), std::string::npos);
}

TEST(Startup, AFailedSetupPanicsWithTheHookText) {
  try {
    panic_on_setup_failure("disk full");
    // Reached only if the call returns normally, which would otherwise let the test pass without
    // any panic.
    FAIL() << "no panic";
  } catch (const Panic& p) {
    EXPECT_EQ(*p.info().message,
              "Failed to setup app: error encountered during setup hook: disk full");
  }
}

TEST(Startup, TheContextThreadHasABigStackAndReportsAPanic) {
  std::size_t stack = 0;
  bool other_thread = false;
  const auto caller = std::this_thread::get_id();
  EXPECT_TRUE(run_on_context_thread([&] {
    // The attributes are read on the running thread itself, so they describe the stack it really
    // received. pthread_getattr_np fills the structure with resources that pthread_attr_destroy
    // has to release.
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = std::this_thread::get_id() != caller;
  }));
  // The comparison is a lower bound because the system may grant more than was requested.
  EXPECT_GE(stack, kContextThreadStackBytes);
  EXPECT_TRUE(other_thread);

  // An empty hook keeps the expected panic quiet. The hook outlasts this call, so it is reset
  // below for whatever runs next.
  set_panic_hook([](const PanicInfo&) {});
  EXPECT_FALSE(run_on_context_thread([] { panic("bad literal"); }));
  set_panic_hook(nullptr);
}

}  // namespace
}  // namespace sorvi::app
