#pragma once
// A synthetic catalogue in a fresh temporary folder, reopened as at the next start and
// answered through the standard command table, the way the page's calls are: what the
// benchmarks that time commands beside the sqlite3 shell share. One thread at a time.

#include <filesystem>
#include <memory>
#include <string>

#include "app/async_runtime.h"
#include "app/dispatcher.h"
#include "base/json_codec.h"

namespace sorvi::bench {

class CatalogueDoor {
 public:
  // Builds `rows` media rows and prints how long that took; null, with the reason
  // printed, when the catalogue cannot be made. With SORVI_BENCH_CATALOGUE naming a
  // file, a copy of that file serves instead when it exists, and the catalogue built is
  // kept there when it does not (for the next run of the same size: the name is the
  // caller's to choose).
  static std::unique_ptr<CatalogueDoor> build(int rows);

  CatalogueDoor(const CatalogueDoor&) = delete;
  CatalogueDoor& operator=(const CatalogueDoor&) = delete;
  // Removes the folder and all it holds.
  ~CatalogueDoor();

  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::filesystem::path catalogue_file() const { return data_dir_ / "sorvi.db"; }
  app::Dispatcher& dispatcher() { return *dispatcher_; }

 private:
  explicit CatalogueDoor(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

  const std::filesystem::path data_dir_;
  app::AsyncRuntime runtime_;
  // Declared after the runtime it hands its calls to, so it is gone before it.
  std::unique_ptr<app::Dispatcher> dispatcher_;
};

// One call through the dispatcher; the answer's JSON text. Exits naming the command
// when it is rejected, as a benchmark has nothing to time then.
std::string call(app::Dispatcher& dispatcher, const std::string& command, const Json& arguments);

}  // namespace sorvi::bench
