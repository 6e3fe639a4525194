#pragma once
// LoopbackStore: a file store on 127.0.0.1 for tests of downloads, serving what the
// test puts under each path, faults included: any status, bodies without a
// Content-Length, bodies that break off or stall part-way, redirects. It records the
// paths asked for. Stops (releasing stalled answers) when dropped. Safe for concurrent
// use. Programs that use it link cpp-httplib.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sorvi::testing {

struct StoredAnswer {
  std::string body;
  int status = 200;
  // false: the body is sent in chunks without a Content-Length.
  bool announce_length = true;
  // Announce the whole body but send only this many bytes, then close...
  std::optional<std::size_t> cut_after;
  // ...or, with cut_after, keep the connection open and silent until the store stops.
  bool stall = false;
  // A redirect to this address (status 302 unless `status` is another 3xx).
  std::string location;
  // The answer is made by this function instead.
  std::function<void(const httplib::Request&, httplib::Response&)> custom;
};

class LoopbackStore {
 public:
  LoopbackStore() {
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      answer(request, response);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A server stopped before it began listening would listen for ever.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  LoopbackStore(const LoopbackStore&) = delete;
  LoopbackStore& operator=(const LoopbackStore&) = delete;
  ~LoopbackStore() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return base() + path; }

  void put(const std::string& path, StoredAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
  }

  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void answer(const httplib::Request& request, httplib::Response& response) {
    StoredAnswer stored;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request.path);
      auto found = answers_.find(request.path);
      if (found == answers_.end()) {
        response.status = 404;
        return;
      }
      stored = found->second;
    }
    if (stored.custom) return stored.custom(request, response);
    if (!stored.location.empty()) {
      response.status = stored.status / 100 == 3 ? stored.status : 302;
      response.set_header("Location", stored.location);
      return;
    }
    response.status = stored.status;
    auto body = std::make_shared<std::string>(std::move(stored.body));
    if (!stored.announce_length) {
      response.set_chunked_content_provider(
          "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
            const std::size_t piece = std::min<std::size_t>(100'000, body->size() - offset);
            if (piece > 0 && !sink.write(body->data() + offset, piece)) return false;
            if (offset + piece == body->size()) sink.done();
            return true;
          });
      return;
    }
    if (!stored.cut_after) {
      response.set_content(*body, "application/octet-stream");
      return;
    }
    const std::size_t sent = std::min(*stored.cut_after, body->size());
    const bool stall = stored.stall;
    response.set_content_provider(
        body->size(), "application/octet-stream",
        [this, body, sent, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset < sent && !sink.write(body->data() + offset, sent - offset)) return false;
          if (stall) {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(60), [this] { return stopping_; });
          }
          return false;  // closes the connection short of the announced length
        });
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, StoredAnswer> answers_;  // guarded by mutex_
  std::vector<std::string> requests_;            // guarded by mutex_
  bool stopping_ = false;                        // guarded by mutex_
};

}  // namespace sorvi::testing
