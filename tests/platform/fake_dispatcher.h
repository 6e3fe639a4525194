#pragma once
// FakeDispatcher: a CommandDispatcher over a table of handlers, standing in for the
// real command table in door tests. Each handler gets the argument object and returns
// the reply. Safe for concurrent use once built.

#include <functional>
#include <map>
#include <string>

#include "app/invocation.h"

namespace sorvi::testing {

class FakeDispatcher : public app::CommandDispatcher {
 public:
  using Handler = std::function<app::Reply(const Json& arguments)>;

  void add(std::string name, Handler handler) { handlers_[std::move(name)] = std::move(handler); }

  bool dispatch(app::Invocation invocation) override {
    const auto it = handlers_.find(invocation.command);
    if (it == handlers_.end()) return false;
    invocation.reply(it->second(invocation.arguments.value_or(Json())));
    return true;
  }

 private:
  std::map<std::string, Handler> handlers_;
};

}  // namespace sorvi::testing
