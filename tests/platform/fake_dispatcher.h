#pragma once
// FakeDispatcher: a CommandDispatcher over a table of handlers, standing in for the
// real command table in door tests. Each handler gets the argument object and returns
// the reply; a stoppable one runs on a thread of its own, as the real dispatcher runs
// commands, and is told when the caller stops waiting. Safe for concurrent use once
// built; destruction waits for the stoppable handlers still running.

#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/invocation.h"

namespace sorvi::testing {

class FakeDispatcher : public app::CommandDispatcher {
 public:
  using Handler = std::function<app::Reply(const Json& arguments)>;
  // A handler told when the caller stops waiting for its answer.
  using StoppableHandler = std::function<app::Reply(const Json& arguments, std::stop_token stop)>;

  void add(std::string name, Handler handler) { handlers_[std::move(name)] = std::move(handler); }
  void add_stoppable(std::string name, StoppableHandler handler) {
    stoppable_[std::move(name)] = std::move(handler);
  }

  bool dispatch(app::Invocation invocation) override {
    if (const auto it = handlers_.find(invocation.command); it != handlers_.end()) {
      invocation.reply(it->second(invocation.arguments.value_or(Json())));
      return true;
    }
    const auto it = stoppable_.find(invocation.command);
    if (it == stoppable_.end()) return false;
    std::lock_guard lock(mutex_);
    running_.emplace_back([handler = it->second, invocation = std::move(invocation)] {
      invocation.reply(handler(invocation.arguments.value_or(Json()), invocation.stop));
    });
    return true;
  }

 private:
  std::map<std::string, Handler> handlers_;
  std::map<std::string, StoppableHandler> stoppable_;
  std::mutex mutex_;
  std::vector<std::jthread> running_;  // guarded by mutex_
};

}  // namespace sorvi::testing
