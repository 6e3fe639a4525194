#include "catalogue_door.h"

#include <stdlib.h>

#include <cstdio>
#include <future>
#include <optional>

#include <fmt/format.h>

#include "app/app_state_factory.h"
#include "app/command_table.h"
#include "base/event_sink.h"
#include "shaped_library.h"

namespace sorvi::bench {
namespace {

// Dialogs for a run without a display; the benchmarks call no command that shows one.
class NoDialogs final : public Dialogs {
 public:
  void show_error(const std::string&, const std::string&) override {}
  bool ask_yes_no(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> pick_folder(const std::string&) override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<CatalogueDoor> CatalogueDoor::build(int rows) {
  Result<ShapedLibrary> library = kept_library(rows);
  if (!library) {
    fmt::print(stderr, "{}\n", library.error().full_text());
    return nullptr;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "sorvi-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    fmt::print(stderr, "cannot make a folder under {}\n", folder);
    return nullptr;
  }
  std::unique_ptr<CatalogueDoor> door(new CatalogueDoor(folder));
  std::error_code copied;
  std::filesystem::copy_file(library->pristine, door->catalogue_file(), copied);
  if (copied) {
    fmt::print(stderr, "copy {}: {}\n", library->pristine.string(), copied.message());
    return nullptr;
  }
  fmt::print("catalogue: a copy of {}\n", library->pristine.string());
  if (!door->open()) return nullptr;
  return door;
}

bool CatalogueDoor::open() {
  Result<AppState> state = app::open_app_state(data_dir_);
  if (!state) {
    fmt::print(stderr, "{}\n", state.error().full_text());
    return false;
  }
  dispatcher_ = std::make_unique<app::Dispatcher>(
      app::standard_command_table(), std::make_shared<const AppState>(std::move(*state)),
      AppHandle{.events = std::make_shared<NullEventSink>(),
                .dialogs = std::make_shared<NoDialogs>()},
      runtime_);
  return true;
}

bool CatalogueDoor::restart() {
  // The state goes with the dispatcher, writing what it keeps between starts.
  dispatcher_.reset();
  return open();
}

CatalogueDoor::~CatalogueDoor() {
  dispatcher_.reset();
  std::error_code ignored;  // a folder left in /tmp is no reason to fail a benchmark
  std::filesystem::remove_all(data_dir_, ignored);
}

std::string call(app::Dispatcher& dispatcher, const std::string& command, const Json& arguments) {
  std::promise<app::Reply> promise;
  std::future<app::Reply> answer = promise.get_future();
  dispatcher.dispatch(app::Invocation{
      .command = command,
      .arguments = arguments,
      .reply = [&promise](app::Reply reply) { promise.set_value(std::move(reply)); },
  });
  app::Reply reply = answer.get();
  if (!reply.ok) {
    fmt::print(stderr, "{} failed: {}\n", command, reply.body);
    std::exit(1);
  }
  return std::move(reply.body);
}

}  // namespace sorvi::bench
