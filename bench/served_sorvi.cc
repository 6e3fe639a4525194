/*
 * Starts the program as a child process with a small environment of its own and its standard
 * output going to a file in the data directory. address() polls that file for the line naming the
 * port and the token, and session() builds on address() to trade the token for a cookie over HTTP.
 * The process id links the steps: it stays -1 when nothing was started, and then there is nothing
 * to poll or to stop.
 */
#include "served_sorvi.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

namespace sorvi::bench {

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ServedSorvi::ServedSorvi(const std::filesystem::path& program,
                         const std::filesystem::path& data_dir,
                         std::vector<std::string> environment)
    : out_(data_dir / "serve.out") {
  std::vector<std::string> args = {program.string(), "serve", "--data-dir", data_dir.string()};
  std::vector<std::string> env = {
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "HOME=" + (data_dir / "home").string(),
      // Nothing may leave the machine: the launch update check and the model store
      // meet a closed port, and the AI prefetch finds no Python to install with.
      "SORVI_UPDATE_ENDPOINT=http://127.0.0.1:1/{{target}}/{{arch}}/{{current_version}}",
      "SORVI_MODEL_STORE=https://127.0.0.1:1/models",
      "SORVI_PYTHON=" + (data_dir / "no-python").string(),
  };
  for (std::string& entry : environment) env.push_back(std::move(entry));
  // These pointers reach into the strings of args and env, so neither vector may change until
  // posix_spawn returns. Both arrays must end in a null pointer.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_TRUNC empties what an earlier run in the same directory wrote, so address() does not match
  // an old port and token.
  posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ServedSorvi::~ServedSorvi() {
  // Waiting after SIGTERM reaps the child, so it has ended before the caller goes on to clear the
  // data directory.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::optional<std::pair<int, std::string>> ServedSorvi::address() const {
  static const std::regex kLine(R"(Sorvi is serving at http://127\.0\.0\.1:(\d+)/\?token=(\w+))");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // A failed start leaves pid_ at -1, which skips the loop and gives none at once instead of after
  // a minute.
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    const std::string out = read_file(out_);
    std::smatch found;
    if (std::regex_search(out, found, kLine)) {
      return std::pair(std::stoi(found[1]), std::string(found[2]));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::optional<std::pair<int, std::string>> ServedSorvi::session() const {
  const auto served = address();
  if (!served) {
    fmt::print("\nthe loopback door did not start; no figures\n");
    return std::nullopt;
  }
  const auto& [port, token] = *served;
  httplib::Client client("127.0.0.1", port);
  const httplib::Result launch = client.Get("/?token=" + token);
  if (!launch || !launch->has_header("Set-Cookie")) {
    fmt::print("\nthe loopback door gave no session; no figures\n");
    return std::nullopt;
  }
  const std::string set_cookie = launch->get_header_value("Set-Cookie");
  // Only the name and value go back in a request: "a=b; Path=/" becomes "a=b". Without a semicolon
  // the whole header is kept.
  return std::pair(port, set_cookie.substr(0, set_cookie.find(';')));
}

}  // namespace sorvi::bench
