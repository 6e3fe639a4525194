#pragma once
// The sorvi program started as a child process with `serve` and headless dialogs, and a
// browser-like session with its door, for the tests that drive the program whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "testing/scratch_dir.h"

namespace sorvi::platform::testing {

using sorvi::testing::read_file;
using sorvi::testing::ScratchDir;

constexpr std::chrono::seconds kPatience{60};

// One run of the program, its output going to files in the scratch folder. Killed and
// reaped when dropped, if still running.
class Program {
 public:
  Program(const ScratchDir& scratch, const std::string& name, std::vector<std::string> args,
          std::vector<std::string> extra_env = {})
      : out_(scratch / (name + ".out")), err_(scratch / (name + ".err")) {
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + (scratch / "home").string(),
        "XDG_DATA_HOME=" + (scratch / "xdg").string(),
        // Nothing may leave the machine: the launch update check, the model store and the
        // geocoding service meet a closed port, and the AI prefetch finds no Python to
        // install with.
        "SORVI_UPDATE_ENDPOINT=http://127.0.0.1:1/{{target}}/{{arch}}/{{current_version}}",
        "SORVI_MODEL_STORE=https://127.0.0.1:1/models",
        "SORVI_GEOCODER_URL=https://127.0.0.1:1",
        "SORVI_PYTHON=" + (scratch / "no-python").string(),
    };
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    args.insert(args.begin(), SORVI_PROGRAM);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, SORVI_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The n-th (from 0) "Sorvi is serving at ..." address, once printed.
  std::optional<std::string> address(std::size_t n = 0) {
    static const std::regex kLine(
        R"(Sorvi is serving at (http://127\.0\.0\.1:(\d+)/\?token=[0-9a-f]{64})\n)");
    std::optional<std::string> found;
    wait_for([&] {
      const std::string out = read_file(out_);
      std::size_t index = 0;
      for (auto it = std::sregex_iterator(out.begin(), out.end(), kLine);
           it != std::sregex_iterator(); ++it, ++index) {
        if (index == n) found = (*it)[1];
      }
      return found.has_value() || exited();
    });
    return found;
  }

  // The exit code, once the program has ended; none if it is still running after the
  // patience ran out.
  std::optional<int> exit_code() {
    wait_for([&] { return exited(); });
    return exit_code_;
  }

  std::string errors() const { return read_file(err_); }
  pid_t pid() const { return pid_; }

 private:
  bool exited() {
    if (exit_code_) return true;
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  static void wait_for(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// A browser session with the door: the launch address bought the cookie.
struct Session {
  explicit Session(const std::string& address) {
    const std::smatch port = [&] {
      std::smatch m;
      std::regex_search(address, m, std::regex(R"(:(\d+)/)"));
      return m;
    }();
    this->port = std::stoi(port[1]);
    client = std::make_unique<httplib::Client>("127.0.0.1", this->port);
    auto launched = client->Get(address.substr(address.find("/?token=")));
    if (launched && launched->status == 302) {
      const std::string set_cookie = launched->get_header_value("Set-Cookie");
      cookie = set_cookie.substr(0, set_cookie.find(';'));
    }
  }
  httplib::Result post(const std::string& path, const std::string& body) {
    return client->Post(path, {{"Cookie", cookie}}, body, "application/json");
  }
  int port = 0;
  std::unique_ptr<httplib::Client> client;
  std::string cookie;
};

}  // namespace sorvi::platform::testing
