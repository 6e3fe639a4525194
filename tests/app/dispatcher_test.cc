#include "app/dispatcher.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/command_frame.h"
#include "app/dispatch_harness.h"
#include "commands/app_state.h"
#include "commands/catalog_access.h"
#include "commands/search_commands.h"
#include "commands/task_context.h"
#include "core/analysis/duplicate_analysis.h"
#include "core/db/library_roots.h"
#include "core/db/media_store.h"
#include "core/db_engine/catalog_readers.h"
#include "core/db_engine/catalog_transaction.h"
#include "core/db_engine/sqlite.h"
#include "records/media_item.h"
#include "records/request_records.h"

namespace sorvi::app {
namespace {

using commands::TaskContext;
using testing::DispatchHarness;

constexpr std::string_view kPoisoned = "poisoned lock: another task failed inside";

// ---- Rows that exist only in these tests --------------------------------------------

using Echoed = std::tuple<std::int64_t, std::optional<std::int64_t>, double,
                          std::vector<std::string>, MediaQuery>;

Result<Echoed> echo(const AppState&, std::int64_t count, std::optional<std::int64_t> limit,
                    double secs, std::vector<std::string> names, MediaQuery req) {
  return Echoed{count, limit, secs, std::move(names), std::move(req)};
}

// Answers from the blocking pool with twice its argument.
Result<std::int64_t> double_it(TaskContext& task, const AppState&, std::int64_t n) {
  auto doubled = task.run_blocking([n] { return Result<std::int64_t>(2 * n); });
  if (!doubled) return std::unexpected(std::move(doubled.error()));
  return *doubled;
}

Result<std::string> hello() { return std::string("hello"); }

Result<std::int64_t> read_catalog(const AppState& state) {
  return commands::with_catalog(state, [](db::CatalogDb&) -> Result<std::int64_t> { return 1; });
}

// Begins a transaction the way a long job does, open across several holds of the
// connection, adds a library folder in it, leaves a query part-way through its rows,
// and panics with all of that still open.
Status panic_under_lock(const AppState& state) {
  return commands::with_catalog(state, [](db::CatalogDb& db) -> Status {
    EXPECT_TRUE(db.lock()->exec("BEGIN IMMEDIATE"));
    EXPECT_TRUE(db::add_library_root(db, "/half/written"));
    auto connection = db.lock();
    Result<db::Statement> rows = connection->prepare("SELECT path FROM library_roots");
    EXPECT_TRUE(rows && rows->step().value_or(false));
    panic("boom");
  });
}

// The same on the blocking pool of a task.
Result<std::int64_t> panic_under_lock_in_work(TaskContext& task, const AppState& state) {
  auto outcome = task.run_blocking([&state]() -> Result<std::int64_t> {
    EXPECT_TRUE(panic_under_lock(state));
    return 0;
  });
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return *outcome;
}

Result<std::int64_t> panic_in_work(TaskContext& task, const AppState&) {
  auto outcome = task.run_blocking([]() -> Result<std::int64_t> { panic("disk \"gone\""); });
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return *outcome;
}

Result<std::int64_t> panic_in_work_without_text(TaskContext& task, const AppState&) {
  auto outcome = task.run_blocking([]() -> Result<std::int64_t> { throw 42; });
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return *outcome;
}

Status panic_in_task(TaskContext&, const AppState&) { panic("bad task"); }

// Gates the tests open to let the held commands end.
std::promise<void> g_read_gate;
std::shared_future<void> g_read_opened;
std::promise<void> g_write_gate;
std::shared_future<void> g_write_opened;

// A long read, a long writer and a short read, each answering with what the catalogue
// holds.
Result<std::int64_t> held_read(const AppState& state) {
  g_read_opened.wait();
  return commands::with_catalog_reading(state, [](db::CatalogDb& db) -> Result<std::int64_t> {
    return static_cast<std::int64_t>(db::list_library_roots(db)->size());
  });
}
Status held_write(const AppState& state) {
  g_write_opened.wait();
  return commands::with_catalog(
      state, [](db::CatalogDb& db) { return db::add_library_root(db, "/written"); });
}

// A command held as one that waits on a tool or the network: it answers the library
// folders it finds once let go.
std::promise<void> g_slow_gate;
std::shared_future<void> g_slow_opened;
Result<std::int64_t> held_slow(const AppState& state) {
  g_slow_opened.wait();
  return commands::with_catalog(state, [](db::CatalogDb& db) -> Result<std::int64_t> {
    return static_cast<std::int64_t>(db::list_library_roots(db)->size());
  });
}

// A read that only its caller's leaving ends: it counts for ever.
Result<std::int64_t> endless_read(const AppState& state) {
  return commands::with_catalog_reading(state, [](db::CatalogDb& db) -> Result<std::int64_t> {
    auto connection = db.lock();
    Result<db::Statement> count = connection->prepare(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT COUNT(*) FROM n");
    if (!count) return fail(std::move(count.error()));
    Result<bool> row = count->step();
    if (!row) return fail(std::move(row.error()));
    return count->column_int(0);
  });
}

// The caller of the search below, who leaves as the search begins: after the dispatcher
// looked, before the search's first read.
std::stop_source g_leaving;
Result<std::vector<MediaItem>> search_as_its_caller_leaves(TaskContext& task,
                                                           const AppState& state,
                                                           std::string query) {
  g_leaving.request_stop();
  return commands::search_media_cmd(task, state, std::move(query));
}

CommandTable table_with_test_rows() {
  CommandTable table = standard_command_table();
  table.add(command("echo", &echo, "count", "limit", "secs", "names", "req"));
  table.add(command("hello", &hello));
  table.add(command("read_catalog", &read_catalog));
  table.add(command("panic_under_lock", &panic_under_lock));
  table.add(task_command("panic_under_lock_in_work", JoinFailureText::kNamed,
                         &panic_under_lock_in_work));
  table.add(task_command("double_it", JoinFailureText::kNamed, &double_it, "n"));
  table.add(task_command("panic_in_work", JoinFailureText::kNamed, &panic_in_work));
  table.add(task_command("panic_in_work_bare", JoinFailureText::kBare, &panic_in_work));
  table.add(task_command("panic_in_work_without_text", JoinFailureText::kNamed,
                         &panic_in_work_without_text));
  table.add(task_command("panic_in_task", JoinFailureText::kNamed, &panic_in_task));
  table.add(read_command("held_read", &held_read));
  table.add(figure_command("held_figure", &held_read));
  table.add(command("held_write", &held_write));
  table.add(slow_command("held_slow", &held_slow));
  table.add(read_command("endless_read", &endless_read));
  table.add(task_read_command("search_as_its_caller_leaves", JoinFailureText::kBare,
                              &search_as_its_caller_leaves, "query"));
  return table;
}

// Collects what the panic hook is given, for the life of the test.
class PanicRecorder {
 public:
  PanicRecorder() {
    set_panic_hook([this](const PanicInfo& info) {
      std::lock_guard lock(mutex_);
      messages_.push_back(info.message.value_or("<none>"));
    });
  }
  ~PanicRecorder() { set_panic_hook(nullptr); }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

struct Rejection {
  std::string_view command;
  std::string_view arguments;
  std::string_view text;
};

void expect_rejections(DispatchHarness& harness, const std::vector<Rejection>& cases) {
  for (const Rejection& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.command << " " << c.arguments);
    const Reply reply = harness.call(c.command, c.arguments);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, c.text);
  }
}

// ---- Finding the command -------------------------------------------------------------

TEST(Dispatcher, NamesMatchExactlyOrTheCallIsNotDispatched) {
  DispatchHarness harness;
  for (std::string_view name : {"Get_settings", "get_settings ", " get_settings", "get_setting",
                                "get_settingsx", "", "nope"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(harness.send(name, Json::object()).has_value());
  }
}

// ---- Reading arguments -----------------------------------------------------------------

TEST(Dispatcher, RejectsArgumentsThatCannotBeReadBeforeTheHandlerRuns) {
  DispatchHarness harness;
  expect_rejections(harness, {
      {"add_library_folder", R"({})",
       "invalid args `path` for command `add_library_folder`: command add_library_folder missing "
       "required key path"},
      {"add_library_folder", R"({"path":null})",
       "invalid args `path` for command `add_library_folder`: invalid type: null, expected a "
       "string"},
      {"add_library_folder", R"(["/photos"])",
       "invalid args `path` for command `add_library_folder`: command add_library_folder missing "
       "required key path"},
      // The first argument of the row that cannot be read is the one reported.
      {"add_sorvi_user_tag_cmd", R"({})",
       "invalid args `mediaId` for command `add_sorvi_user_tag_cmd`: command "
       "add_sorvi_user_tag_cmd missing required key mediaId"},
      {"get_media_items", R"({"limit":5})",
       "invalid args `offset` for command `get_media_items`: command get_media_items missing "
       "required key offset"},
      {"get_media_items", R"({"offset":1.5,"limit":1,"sortBy":"name","ascending":true})",
       "invalid args `offset` for command `get_media_items`: invalid type: floating point `1.5`, "
       "expected i64"},
      {"list_sorvi_user_tags_cmd", R"({"mediaId":7.0})",
       "invalid args `mediaId` for command `list_sorvi_user_tags_cmd`: invalid type: floating "
       "point `7.0`, expected i64"},
      {"list_sorvi_user_tags_cmd", R"({"mediaId":9223372036854775808})",
       "invalid args `mediaId` for command `list_sorvi_user_tags_cmd`: invalid value: integer "
       "`9223372036854775808`, expected i64"},
      {"remove_library_folder", R"({"path":"/p","purgeIndex":"yes"})",
       "invalid args `purgeIndex` for command `remove_library_folder`: invalid type: string "
       "\"yes\", expected a boolean"},
      {"list_operation_manifests", R"({"limit":-1})",
       "invalid args `limit` for command `list_operation_manifests`: invalid value: integer `-1`, "
       "expected u32"},
      {"list_operation_manifests", R"({"limit":4294967296})",
       "invalid args `limit` for command `list_operation_manifests`: invalid value: integer "
       "`4294967296`, expected u32"},
      {"preview_video_frame_at_secs", R"({"mediaId":1,"secs":"2"})",
       "invalid args `secs` for command `preview_video_frame_at_secs`: invalid type: string "
       "\"2\", expected f64"},
      {"face_list_by_ids", R"({"faceInstanceIds":5})",
       "invalid args `faceInstanceIds` for command `face_list_by_ids`: invalid type: integer `5`, "
       "expected a sequence"},
      {"face_list_by_ids", R"({"faceInstanceIds":[1,"2"]})",
       "invalid args `faceInstanceIds` for command `face_list_by_ids`: invalid type: string "
       "\"2\", expected i64"},
      {"start_library_enrichment", R"({"sessionId":"s","mode":"fast"})",
       "invalid args `mode` for command `start_library_enrichment`: unknown variant `fast`, "
       "expected one of `full`, `places`, `people`, `scenes`"},
      {"get_media_filtered", R"({"req":5})",
       "invalid args `req` for command `get_media_filtered`: invalid type: integer `5`, expected "
       "struct MediaQuery"},
      {"get_media_filtered", R"({"req":{"offset":0}})",
       "invalid args `req` for command `get_media_filtered`: missing field `limit`"},
      {"memory_bucket_get_covers_batch_cmd", R"({"bucketIds":[]})",
       "invalid args `payload` for command `memory_bucket_get_covers_batch_cmd`: command "
       "memory_bucket_get_covers_batch_cmd missing required key payload"},
      {"memory_bucket_set_cover_cmd", R"({"payload":{"coverMediaId":3}})",
       "invalid args `payload` for command `memory_bucket_set_cover_cmd`: missing field "
       "`bucketId`"},
      // Asynchronous commands read their arguments in their task, with the same texts.
      {"get_duplicate_groups", R"({"nearThreshold":-1})",
       "invalid args `nearThreshold` for command `get_duplicate_groups`: invalid value: integer "
       "`-1`, expected u32"},
      {"face_index_media", R"({"mediaId":1,"frameSecs":"x"})",
       "invalid args `frameSecs` for command `face_index_media`: invalid type: string \"x\", "
       "expected f64"},
  });
}

TEST(Dispatcher, HandsTheArgumentsToTheHandlerInTheirTypes) {
  DispatchHarness harness(table_with_test_rows());
  struct Accepted {
    std::string_view arguments;
    std::string_view answer;
  };
  const std::vector<Accepted> cases = {
      // A float argument takes an integer; unknown keys are ignored.
      {R"({"count":7,"limit":3,"secs":2,"names":["a"],"req":[0,10,"name",true],"extra":1})",
       R"([7,3,2.0,["a"],{"offset":0,"limit":10,"sortBy":"name","ascending":true,"filter":)"},
      // An optional argument left out or sent as null is not given.
      {R"({"count":-1,"secs":0.5,"names":[],)"
       R"("req":{"offset":1,"limit":2,"sortBy":"","ascending":false}})",
       R"([-1,null,0.5,[],{"offset":1,"limit":2,"sortBy":"","ascending":false,"filter":)"},
      {R"({"count":9223372036854775807,"limit":null,"secs":1e3,"names":["x","y"],)"
       R"("req":[0,1,"",false]})",
       R"([9223372036854775807,null,1000.0,["x","y"],{"offset":0,"limit":1,)"},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Reply reply = harness.call("echo", c.arguments);
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_TRUE(reply.body.starts_with(c.answer)) << reply.body;
  }
}

TEST(Dispatcher, ARawBytePayloadHasNoArguments) {
  DispatchHarness harness(table_with_test_rows());
  const std::string bytes_text =
      "invalid args `{}` for command `{}`: command {} expected a value for key {} but the IPC "
      "call used a bytes payload";
  auto reply = harness.send("add_library_folder", std::nullopt);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(testing::wait_for(*reply).body,
            fmt::format(fmt::runtime(bytes_text), "path", "add_library_folder",
                        "add_library_folder", "path"));
  // Optional arguments too.
  reply = harness.send("list_recipe_runs_cmd", std::nullopt);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(testing::wait_for(*reply).body,
            fmt::format(fmt::runtime(bytes_text), "limit", "list_recipe_runs_cmd",
                        "list_recipe_runs_cmd", "limit"));
  // A command without arguments does not mind.
  reply = harness.send("hello", std::nullopt);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(testing::wait_for(*reply).body, R"("hello")");
}

// ---- State ------------------------------------------------------------------------------

TEST(Dispatcher, WithoutStateOnlyTheCommandsThatTakeNoneAnswer) {
  DispatchHarness harness(table_with_test_rows(), /*with_state=*/false);
  for (std::string_view command : {"get_media_count", "double_it"}) {
    SCOPED_TRACE(command);
    const Reply reply = harness.call(command, R"({"n":1})");
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.body.starts_with(
        fmt::format("state not managed for field `state` on command `{}`", command)))
        << reply.body;
  }
  EXPECT_EQ(harness.call("list_library_profiles_cmd").body,
            R"([{"id":1,"name":"Main library","slug":"main"}])");
  EXPECT_TRUE(harness.call("get_smart_label_taxonomy").body.starts_with(R"(["wedding",)"));
  // pick_folder reaches the dialogs through the application handle.
  EXPECT_EQ(harness.call("pick_folder").body, R"("/picked/folder")");
  harness.dialogs->picked.reset();
  EXPECT_EQ(harness.call("pick_folder").body, "null");
}

// ---- The catalogue lock and panics -------------------------------------------------------

// A command that panics in the middle of its catalogue work is reported and answered
// as panicked; what it left open is rolled back, and the next command works on a
// catalogue without its writes, in a sync command and in a task's blocking work alike.
TEST(Dispatcher, APanicUnderTheLockIsRolledBackAndTheCatalogueWorksOn) {
  const struct {
    std::string_view command;
    std::string answer;
  } cases[] = {
      {"panic_under_lock", "command panic_under_lock panicked: boom"},
      {"panic_under_lock_in_work",
       "panic_under_lock_in_work worker failed: task [0-9]+ panicked with message \"boom\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    PanicRecorder panics;
    DispatchHarness harness(table_with_test_rows());
    ASSERT_EQ(harness.call("add_library_folder", R"({"path":"/kept"})").body, "null");

    const Reply panicked = harness.call(c.command);
    EXPECT_FALSE(panicked.ok);
    EXPECT_TRUE(std::regex_match(panicked.body, std::regex(c.answer))) << panicked.body;
    EXPECT_EQ(panics.messages(), std::vector<std::string>{"boom"});

    // Reads see none of its writes, on their own connections as under the lock.
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(harness.call("list_library_folders").body, R"(["/kept"])");
      EXPECT_EQ(harness.call("read_catalog").body, "1");
    }
    EXPECT_FALSE(harness.state->db->is_poisoned());
    // Its writes are gone and new ones stay: no transaction of its is left open.
    ASSERT_EQ(harness.call("add_library_folder", R"({"path":"/after"})").body, "null");
    EXPECT_EQ(harness.call("list_library_folders").body, R"(["/kept","/after"])");
  }
}

// A catalogue that cannot be taken back (here: one that was never given the way) stays
// refused to every command that takes the shared connection; reads on connections of
// their own see what was committed, none of the failed command's writes, and commands
// that need no catalogue keep working.
TEST(Dispatcher, ACatalogueThatCannotBeTakenBackStaysPoisonedForItsOwnCommandsOnly) {
  PanicRecorder panics;
  DispatchHarness harness(table_with_test_rows());
  harness.state->db->set_repair({});
  ASSERT_EQ(harness.call("read_catalog").body, "1");

  const Reply panicked = harness.call("panic_under_lock");
  EXPECT_FALSE(panicked.ok);
  EXPECT_EQ(panicked.body, "command panic_under_lock panicked: boom");
  EXPECT_EQ(panics.messages(), std::vector<std::string>{"boom"});
  EXPECT_TRUE(harness.state->db->is_poisoned());

  for (std::string_view command : {"read_catalog", "add_library_folder"}) {
    SCOPED_TRACE(command);
    const Reply reply = harness.call(command, R"({"path":"/more"})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, kPoisoned);
  }
  EXPECT_EQ(harness.call("list_library_folders").body, "[]");
  EXPECT_EQ(harness.call("get_media_count").body, "0");
  // Commands that need no catalogue keep working, and so does the command thread.
  const Reply taxonomy = harness.call("get_smart_label_taxonomy");
  EXPECT_TRUE(taxonomy.ok);
  EXPECT_TRUE(taxonomy.body.ends_with(R"("document_scan","technical_reference"])"));
}

TEST(Dispatcher, ATaskThatPanicsIsAnsweredWithItsJoinFailureText) {
  PanicRecorder panics;
  DispatchHarness harness(table_with_test_rows());
  struct Case {
    std::string_view command;
    std::string pattern;
  };
  const std::vector<Case> cases = {
      {"panic_in_work",
       R"(panic_in_work worker failed: task \d+ panicked with message "disk \\"gone\\"")"},
      {"panic_in_work_bare", R"(task \d+ panicked with message "disk \\"gone\\"")"},
      {"panic_in_work_without_text",
       R"(panic_in_work_without_text worker failed: task \d+ panicked)"},
      {"panic_in_task",
       R"(panic_in_task worker failed: task \d+ panicked with message "bad task")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Reply reply = harness.call(c.command);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(std::regex_match(reply.body, std::regex(c.pattern))) << reply.body;
  }
  // Every panic went to the hook first.
  EXPECT_EQ(panics.messages().size(), cases.size());
  // The runtime goes on serving tasks.
  EXPECT_EQ(harness.call("double_it", R"({"n":21})").body, "42");
}

// ---- Order and concurrency ---------------------------------------------------------------

TEST(Dispatcher, SyncCommandsQueueInArrivalOrderWhileTasksRunBeside) {
  DispatchHarness harness(table_with_test_rows());
  std::mutex order_mutex;
  std::vector<std::string> order;
  auto send_recording = [&](std::string_view command, std::string_view arguments) {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto answer = promise->get_future();
    EXPECT_TRUE(harness.dispatcher->dispatch(Invocation{
        .command = std::string(command),
        .arguments = Json::parse(arguments),
        .reply =
            [&, promise, command = std::string(command)](Reply reply) {
              {
                std::lock_guard lock(order_mutex);
                order.push_back(command);
              }
              promise->set_value(std::move(reply));
            },
    }));
    return answer;
  };

  std::future<Reply> blocked;
  std::future<Reply> queued;
  {
    // The test holds the catalogue: the first command waits for it on the command thread.
    auto held = harness.state->db->lock();
    ASSERT_TRUE(held.has_value());
    blocked = send_recording("read_catalog", "{}");
    queued = send_recording("hello", "{}");
    // A task is not held up by the waiting command.
    auto task = send_recording("double_it", R"({"n":2})");
    EXPECT_EQ(testing::wait_for(task).body, "4");
  }
  EXPECT_EQ(testing::wait_for(blocked).body, "1");
  EXPECT_EQ(testing::wait_for(queued).body, R"("hello")");
  EXPECT_EQ(order, (std::vector<std::string>{"double_it", "read_catalog", "hello"}));
}

// A page of the grid waited behind any figure of the whole library sent before it: reads
// run beside one another; only a writer sent before a read holds it up, so that it
// reads what was written.
TEST(Dispatcher, ReadsRunBesideOneAnotherAndAfterTheWritersSentBeforeThem) {
  DispatchHarness harness(table_with_test_rows());
  g_read_gate = {};
  g_read_opened = g_read_gate.get_future().share();
  g_write_gate = {};
  g_write_opened = g_write_gate.get_future().share();
  // Whatever happens, the held commands end before the harness goes.
  struct OpenGates {
    ~OpenGates() {
      for (std::promise<void>* gate : {&g_read_gate, &g_write_gate}) {
        try {
          gate->set_value();
        } catch (const std::future_error&) {  // open already
        }
      }
    }
  } open_gates;
  std::optional<std::future<Reply>> long_read = harness.send("held_read", Json::object());
  // Figures of the whole library take every thread of their own.
  std::vector<std::future<Reply>> figures;
  for (unsigned i = 0; i < Dispatcher::kFigureThreads + 1; ++i) {
    figures.push_back(*harness.send("held_figure", Json::object()));
  }
  // A short read is answered while the long ones run.
  EXPECT_EQ(harness.call("list_library_folders").body, "[]");

  std::optional<std::future<Reply>> writer = harness.send("held_write", Json::object());
  std::optional<std::future<Reply>> after = harness.send("list_library_folders", Json::object());
  // The read sent after the writer waits for it (a guard of order, not a measurement).
  EXPECT_EQ(after->wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  g_write_gate.set_value();
  EXPECT_EQ(testing::wait_for(*writer).body, "null");
  EXPECT_EQ(testing::wait_for(*after).body, R"(["/written"])");
  // The long read, sent before the writer, still runs; it reads the catalogue as it is.
  g_read_gate.set_value();
  EXPECT_EQ(testing::wait_for(*long_read).body, "1");
  for (std::future<Reply>& figure : figures) EXPECT_EQ(testing::wait_for(figure).body, "1");
}

// A filmstrip, six place look-ups or the operations list during a scan ran on the
// ordered lane: every call sent after them waited for the tool, the network or the
// library's turn.
TEST(Dispatcher, ASlowCommandHoldsUpNoCallSentAfterIt) {
  DispatchHarness harness(table_with_test_rows());
  g_slow_gate = {};
  g_slow_opened = g_slow_gate.get_future().share();
  struct OpenGate {
    ~OpenGate() {
      try {
        g_slow_gate.set_value();
      } catch (const std::future_error&) {  // open already
      }
    }
  } open_gate;
  std::optional<std::future<Reply>> slow = harness.send("held_slow", Json::object());
  // A write and a read sent after it are answered while it waits.
  EXPECT_EQ(harness.call("add_library_folder", R"({"path":"/after"})").body, "null");
  EXPECT_EQ(harness.call("list_library_folders").body, R"(["/after"])");
  EXPECT_EQ(slow->wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  g_slow_gate.set_value();
  EXPECT_EQ(testing::wait_for(*slow).body, "1");
}

// Superseded reads went on to their end: each keystroke of a search held a reader thread
// for seconds and a grid page waited behind them.
TEST(Dispatcher, AReadWhoseCallerLeftFreesItsReader) {
  DispatchHarness harness(table_with_test_rows());
  std::vector<std::stop_source> callers(Dispatcher::kReaderThreads + 1);
  std::vector<std::future<Reply>> endless;
  for (std::stop_source& caller : callers) {
    endless.push_back(*harness.send("endless_read", Json::object(), caller.get_token()));
  }
  // The last one waits for a thread; its caller leaves before it begins.
  callers.back().request_stop();
  std::optional<std::future<Reply>> page = harness.send("list_library_folders", Json::object());
  // Every reader is taken (a guard of the setting, not a measurement).
  EXPECT_EQ(page->wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  for (std::stop_source& caller : callers) caller.request_stop();
  EXPECT_EQ(testing::wait_for(*page).body, "[]");
  for (std::size_t i = 0; i + 1 < endless.size(); ++i) {
    const Reply reply = testing::wait_for(endless[i]);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "interrupted");
  }
  const Reply withdrawn = testing::wait_for(endless.back());
  EXPECT_FALSE(withdrawn.ok);
  EXPECT_EQ(withdrawn.body, kWithdrawnCallText);
}

// Regression: a duplicate analysis waiting for another run's turn to end could not be
// called off: a page that went away left it queued, holding its task, and it grouped for
// nobody once its turn came. Its caller's leaving now ends it at once, as it ends a run
// under way, and frees its place; one asked for by a caller already gone never begins.
TEST(Dispatcher, ADuplicateAnalysisWhoseCallerLeftLeavesItsQueue) {
  DispatchHarness harness;
  const Json threshold = Json::parse(R"({"nearThreshold":10})");
  std::stop_source gone;
  gone.request_stop();
  std::optional<std::future<Reply>> never = harness.send("get_duplicate_groups", threshold,
                                                         gone.get_token());
  EXPECT_EQ(testing::wait_for(*never).body, kWithdrawnCallText);

  media::MemoryBudget& turns = analysis::duplicate_run_budget();
  // Another run's turn.
  std::optional<media::MemoryBudget::Reservation> running = turns.reserve(turns.capacity());
  std::stop_source caller;
  std::optional<std::future<Reply>> waiting =
      harness.send("get_duplicate_outline", threshold, caller.get_token());
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (turns.waiting() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(turns.waiting(), 1u);
  caller.request_stop();
  const Reply stopped = testing::wait_for(*waiting);
  EXPECT_FALSE(stopped.ok);
  EXPECT_EQ(stopped.body, analysis::kStoppedRunText);
  EXPECT_EQ(turns.waiting(), 0u);
  EXPECT_EQ(harness.events->payloads_of("dup-analyze-progress"),
            std::vector<std::string>{R"({"phase":"loading","current":0,"total":1})"});

  // Asked again by a caller that waits, the analysis runs once the turn is free.
  running.reset();
  EXPECT_EQ(harness.call("get_duplicate_outline", R"({"nearThreshold":10})").body, "[]");
}

// `count` photos named beach-1.jpg, beach-2.jpg and so on, in one transaction.
void add_beach_photos(const AppState& state, int count) {
  const Status added =
      commands::with_catalog_in_one_transaction(state, [&](db::CatalogDb& db) -> Status {
        for (int n = 1; n <= count; ++n) {
          MediaItem photo;
          photo.file_name = fmt::format("beach-{}.jpg", n);
          photo.file_path = "/library/" + photo.file_name;
          photo.media_type = "photo";
          if (Result<std::int64_t> id = db::upsert_media_item(db, photo); !id) {
            return fail(std::move(id.error()));
          }
        }
        return {};
      });
  ASSERT_TRUE(added) << added.error().full_text();
}

// Regression: a search went on to its end after its caller gave it up (the page's
// search typed further): it read the whole library's texts for nobody, holding a
// connection and a task. The searches now stop as reads do: one whose caller already
// left is not begun; one waiting for a connection when its caller leaves ends there,
// with the stopped read's text.
TEST(Dispatcher, ASearchWhoseCallerLeftStops) {
  DispatchHarness harness;
  add_beach_photos(*harness.state, 1);
  std::stop_source gone;
  gone.request_stop();
  for (const auto& [command, arguments] : {std::pair{"search_media_cmd", R"({"query":"beach"})"},
                                           std::pair{"vector_search_cmd",
                                                     R"({"query":"beach","limit":5})"}}) {
    SCOPED_TRACE(command);
    std::optional<std::future<Reply>> never =
        harness.send(command, Json::parse(arguments), gone.get_token());
    const Reply refused = testing::wait_for(*never);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, kWithdrawnCallText);
  }

  // Every connection a long read may take is held meanwhile by someone else.
  db::CatalogReaders& readers = *harness.state->readers;
  std::vector<db::CatalogReaders::Lease> held;
  for (unsigned i = 0; i < kCatalogueReaders - kShortReadConnections; ++i) {
    Result<db::CatalogReaders::Lease> lease = readers.lease({}, db::ReadLength::kLong);
    ASSERT_TRUE(lease) << lease.error().full_text();
    held.push_back(std::move(*lease));
  }
  std::stop_source caller;
  std::optional<std::future<Reply>> waiting =
      harness.send("search_media_cmd", Json::parse(R"({"query":"beach"})"), caller.get_token());
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (readers.waiting() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(readers.waiting(), 1u);
  caller.request_stop();
  const Reply stopped = testing::wait_for(*waiting);
  EXPECT_FALSE(stopped.ok);
  EXPECT_EQ(stopped.body, db::kStoppedLeaseText);
  EXPECT_EQ(readers.waiting(), 0u);

  // Asked again by a caller that waits, the search finds the photo once a connection
  // is free.
  held.clear();
  const Reply found = harness.call("search_media_cmd", R"({"query":"beach"})");
  EXPECT_TRUE(found.ok);
  EXPECT_NE(found.body.find("beach-1.jpg"), std::string::npos) << found.body;
}

// A search whose caller leaves as it begins: its read of the texts of many photos is
// cut short (the database's "interrupted"), and the search answers as a stopped read
// does, neither with the database's word nor with some of the hits.
TEST(Dispatcher, ASearchWhoseCallerLeavesAsItBeginsAnswersAsAStoppedRead) {
  DispatchHarness harness(table_with_test_rows());
  add_beach_photos(*harness.state, 500);
  for (std::string_view query : {"beach", "be"}) {  // the word index, every item's texts
    SCOPED_TRACE(query);
    g_leaving = std::stop_source();
    std::optional<std::future<Reply>> leaving = harness.send(
        "search_as_its_caller_leaves", Json{{"query", std::string(query)}}, g_leaving.get_token());
    const Reply stopped = testing::wait_for(*leaving);
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.body, db::kStoppedLeaseText);
  }
}

}  // namespace
}  // namespace sorvi::app
