#pragma once
// `sorvi serve` run on a data directory for a benchmark, ended when the object goes, and
// the session of its loopback door: what the benchmarks that time the program as the
// page reaches it share. Nothing it starts leaves the machine. One thread at a time.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvi::bench {

class ServedSorvi {
 public:
  // `program` is the sorvi executable; `environment` adds NAME=VALUE entries to the few
  // the program is given.
  ServedSorvi(const std::filesystem::path& program, const std::filesystem::path& data_dir,
              std::vector<std::string> environment = {});
  ~ServedSorvi();
  ServedSorvi(const ServedSorvi&) = delete;
  ServedSorvi& operator=(const ServedSorvi&) = delete;

  // The port and the launch token, once the door says where it serves; none when it
  // has not said so within a minute.
  std::optional<std::pair<int, std::string>> address() const;

  // The door's port and the cookie of a session opened with the launch token; none, with
  // the reason printed, when the door did not start or gave no session.
  std::optional<std::pair<int, std::string>> session() const;

 private:
  std::filesystem::path out_;
  pid_t pid_ = -1;
};

}  // namespace sorvi::bench
