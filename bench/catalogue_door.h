#pragma once
// A copy of the kept library of a size shaped like a real one (shaped_library.h) in a
// fresh temporary folder, opened as at the next start and answered through the
// standard command table, the way the page's calls are: what the benchmarks that time
// commands beside the sqlite3 shell share. One thread at a time.

#include <filesystem>
#include <memory>
#include <string>

#include "app/async_runtime.h"
#include "app/dispatcher.h"
#include "base/json_codec.h"

namespace sorvi::bench {

class CatalogueDoor {
 public:
  // Serves a copy of the kept library of `rows` items, built first when there is none;
  // null, with the reason printed, when it cannot be made or copied.
  static std::unique_ptr<CatalogueDoor> build(int rows);

  CatalogueDoor(const CatalogueDoor&) = delete;
  CatalogueDoor& operator=(const CatalogueDoor&) = delete;
  // Removes the folder and all it holds.
  ~CatalogueDoor();

  // As if the program stopped and started again on the same data directory: what it
  // kept between starts (app/kept_between_starts.h) is there, nothing else it held. The
  // dispatcher() given before is gone. False, with the reason printed, when the state
  // cannot be opened again.
  bool restart();

  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::filesystem::path catalogue_file() const { return data_dir_ / "sorvi.db"; }
  app::Dispatcher& dispatcher() { return *dispatcher_; }

 private:
  explicit CatalogueDoor(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}
  // Opens the state of the data directory and serves it.
  bool open();

  const std::filesystem::path data_dir_;
  app::AsyncRuntime runtime_;
  // Declared after the runtime it hands its calls to, so it is gone before it.
  std::unique_ptr<app::Dispatcher> dispatcher_;
};

// One call through the dispatcher; the answer's JSON text. Exits naming the command
// when it is rejected, as a benchmark has nothing to time then.
std::string call(app::Dispatcher& dispatcher, const std::string& command, const Json& arguments);

}  // namespace sorvi::bench
