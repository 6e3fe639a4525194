#include "platform/loopback_door.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <httplib.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stop_token>
#include <thread>

#include "base/encoding.h"
#include "base/panic.h"
#include "config/app_config.h"
#include "config/permissions.h"
#include "platform/answer_tag.h"
#include "platform/byte_range.h"
#include "platform/door_server.h"
#include "platform/page_caching.h"

namespace sorvi::platform {

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr std::string_view kCookieName = "sorvi_session";
// An idle event stream sends a comment this often, so a dead peer is noticed.
constexpr std::chrono::seconds kKeepAlive{15};
// Threads that answer requests whose head has arrived whole.
constexpr std::size_t kWorkers = 32;
// Each open event stream holds a worker for as long as it stays open: at most half of
// them, so that pages and commands are always answered.
constexpr int kMaxEventStreams = static_cast<int>(kWorkers / 2);
// Far above any real command argument or plugin call.
constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
// How often a request waiting for its command's answer looks whether its client left.
constexpr std::chrono::milliseconds kLookForLeavingClient{50};
constexpr std::string_view kDoorClosing = "the application is closing";
// Beside a rejected command's text: the code of a failure the interface knows.
constexpr const char* kErrorCodeHeader = "Sorvi-Error-Code";

std::string random_hex_256() {
  if (sodium_init() < 0) panic("libsodium cannot be initialised");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return hex_lower(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

bool equal_secret(std::string_view given, std::string_view secret) {
  return given.size() == secret.size() &&
         sodium_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

// The value of one cookie in a Cookie header, or empty.
std::string_view cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t end = header.find(';');
    std::string_view pair = header.substr(0, end);
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return {};
}

// The request's path as sent (still percent-encoded), without the query.
std::string_view raw_path(const httplib::Request& req) {
  std::string_view target = req.target;
  return target.substr(0, target.find('?'));
}

void answer_text(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

// A command's JSON is sent as it stands, through a sized content provider: the server
// compresses a plain body, and on the loopback link brotli costs far more than the
// bytes it saves (about a second for a page of 1200 media items).
void answer_json(httplib::Response& res, std::string body) {
  auto shared = std::make_shared<const std::string>(std::move(body));
  res.set_content_provider(
      shared->size(), "application/json",
      [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(shared->data() + offset, length);
      });
}

// Takes the reply whole: its body moves into the answer, not a copy of it beside it (an
// answer may be tens of megabytes).
void answer_reply(httplib::Response& res, app::Reply reply) {
  if (reply.ok) {
    res.status = 200;
    answer_json(res, std::move(reply.body));
  } else {
    answer_text(res, 400, reply.body);
    if (!reply.code.empty()) res.set_header(kErrorCodeHeader, reply.code);
  }
}

// The request's body, read up to kMaxBodyBytes; none, with the answer set, when it is
// larger or cannot be read. A request with neither a length nor chunks has no body.
std::optional<std::string> read_body(const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
  const bool sized = req.has_header("Content-Length");
  const bool chunked =
      req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
  if (!sized && !chunked) return std::string();
  const auto too_large = [&] {
    answer_text(res, 413,
                fmt::format("request body too large: the limit is {} MiB", kMaxBodyBytes >> 20));
    // The rest of the body is never read: the connection cannot carry another request.
    DoorServer::close_after_answer(res);
    return std::nullopt;
  };
  if (sized && !chunked && req.get_header_value<std::uint64_t>("Content-Length") > kMaxBodyBytes) {
    return too_large();
  }
  std::string body;
  bool over = false;
  const bool read = reader([&](const char* data, std::size_t size) {
    if (body.size() + size > kMaxBodyBytes) {
      over = true;
      return false;
    }
    body.append(data, size);
    return true;
  });
  if (over) return too_large();
  if (!read) {
    answer_text(res, 400, "request body could not be read");
    DoorServer::close_after_answer(res);
    return std::nullopt;
  }
  return body;
}

Result<Json> arguments_of(const std::string& body) {
  return body.empty() ? Result<Json>(Json::object()) : parse_json_text(body);
}

// The request's JSON arguments (an empty body is {}); none, with the answer set, when
// the body is too large, cannot be read or is no JSON.
std::optional<Json> read_arguments(const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
  const std::optional<std::string> body = read_body(req, res, reader);
  if (!body) return std::nullopt;
  Result<Json> arguments = arguments_of(*body);
  if (!arguments) {
    answer_text(res, 400, arguments.error().plain_text());
    return std::nullopt;
  }
  return std::move(*arguments);
}

}  // namespace

struct LoopbackDoor::Impl {
  LoopbackDoorParts parts;
  const std::string token = random_hex_256();
  const std::string session = random_hex_256();
  std::uint16_t port = 0;
  std::string origin;
  std::string host_header;
  std::atomic<int> open_event_streams{0};
  // Set when the door is destroyed. Shared with the calls posted to the main thread, which
  // may run after the door is gone, or never: the main loop may already have ended.
  std::shared_ptr<std::atomic<bool>> closing = std::make_shared<std::atomic<bool>>(false);
  // After what its handlers use: destroying it waits for the requests in flight.
  DoorServer server{DoorServerOptions{
      .workers = kWorkers,
      .keeps_connection = [this](const httplib::Request& req) { return is_own(req); }}};
  std::thread thread;

  bool has_own_host(const httplib::Request& req) const;
  bool has_session(const httplib::Request& req) const;
  bool is_own(const httplib::Request& req) const { return has_own_host(req) && has_session(req); }
  httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res);
  void serve_ipc(const httplib::Request& req, httplib::Response& res,
                 const httplib::ContentReader& reader);
  void serve_events(httplib::Response& res);
  void serve_asset_file(const httplib::Request& req, httplib::Response& res);
  void serve_plugin(const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader& reader);
  std::optional<Json> page_dialog_arguments(const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& reader);
  void serve_dialog_open(const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader);
  void serve_dialog_answer(const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader);
  void serve_page(const httplib::Request& req, httplib::Response& res);
  void install_routes();
};

bool LoopbackDoor::Impl::has_own_host(const httplib::Request& req) const {
  return req.get_header_value("Host") == host_header;
}

bool LoopbackDoor::Impl::has_session(const httplib::Request& req) const {
  return equal_secret(cookie_value(req.get_header_value("Cookie"), kCookieName), session);
}

httplib::Server::HandlerResponse LoopbackDoor::Impl::guard(const httplib::Request& req,
                                                           httplib::Response& res) {
  using Outcome = httplib::Server::HandlerResponse;
  if (!has_own_host(req)) {
    answer_text(res, 403, "forbidden: unknown host");
    return Outcome::Handled;
  }
  // The page needs no other method, and httplib would read any other's body unbounded.
  if (req.method != "GET" && req.method != "HEAD" && req.method != "POST") {
    answer_text(res, 405, "method not allowed");
    return Outcome::Handled;
  }
  if (req.method != "GET" && req.method != "HEAD" && req.has_header("Origin") &&
      req.get_header_value("Origin") != origin) {
    answer_text(res, 403, "forbidden: foreign origin");
    return Outcome::Handled;
  }
  if (req.method == "GET" && raw_path(req) == "/" && req.has_param("token")) {
    if (!equal_secret(req.get_param_value("token"), token)) {
      answer_text(res, 403, "forbidden: wrong token");
      return Outcome::Handled;
    }
    res.set_header("Set-Cookie",
                   fmt::format("{}={}; HttpOnly; SameSite=Strict; Path=/", kCookieName, session));
    res.set_redirect("/", 302);
    return Outcome::Handled;
  }
  if (!has_session(req)) {
    answer_text(res, 403, "forbidden: open the launch address first");
    return Outcome::Handled;
  }
  return Outcome::Unhandled;
}

void LoopbackDoor::Impl::serve_ipc(const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
  const std::string command = req.matches[1];
  std::optional<Json> arguments = read_arguments(req, res, reader);
  if (!arguments) return;

  auto answered = std::make_shared<std::promise<app::Reply>>();
  std::future<app::Reply> reply = answered->get_future();
  auto once = std::make_shared<std::once_flag>();
  auto deliver = [answered, once](app::Reply r) {
    std::call_once(*once, [&] { answered->set_value(std::move(r)); });
  };
  std::stop_source stop;
  parts.post_to_main([dispatcher = parts.dispatcher, command, args = std::move(*arguments),
                      deliver, stop = stop.get_token(), closing = closing]() mutable {
    // The dispatcher need only outlive the door.
    if (closing->load()) return deliver({false, std::string(kDoorClosing)});
    const std::optional<PanicInfo> panicked = run_catching_panic([&] {
      app::Invocation invocation{command, std::move(args), deliver, std::move(stop)};
      if (!dispatcher->dispatch(std::move(invocation))) {
        deliver({false, fmt::format("Command {} not found", command)});
      }
    });
    // The request must not wait for ever on a call that broke before it answered; a call
    // that answered first keeps its answer.
    if (panicked) deliver({false, fmt::format("command {} panicked", command)});
  });
  // Commands may take long (an analysis of the whole library): the request waits. A page
  // that gives the request up closes its connection; the call's reads then stop.
  // A door being destroyed waits for its requests: one whose call the main thread will
  // not run now (its loop has ended, or is the one destroying the door) gives it up.
  while (reply.wait_for(kLookForLeavingClient) != std::future_status::ready) {
    if (!stop.stop_requested() && DoorServer::client_left()) stop.request_stop();
    if (closing->load()) {
      stop.request_stop();
      return answer_text(res, 503, std::string(kDoorClosing));
    }
  }
  app::Reply answer = reply.get();
  res.set_header("Cache-Control", "no-store");
  if (answer.ok && answer.body.size() >= kTaggedAnswerBytes) {
    const std::string tag = answer_tag(answer.body);
    res.set_header("ETag", tag);
    if (names_tag(req.get_header_value("If-None-Match"), tag)) {
      // Unchanged since the page read it: the page keeps what it parsed then.
      res.status = 304;
      return;
    }
  }
  answer_reply(res, std::move(answer));
}

void LoopbackDoor::Impl::serve_events(httplib::Response& res) {
  if (open_event_streams.fetch_add(1) >= kMaxEventStreams) {
    --open_event_streams;
    return answer_text(res, 503, "too many open event streams");
  }
  // Gives the stream's place back when the answer is done with, however it ends.
  auto place = std::shared_ptr<void>(nullptr, [this](void*) { --open_event_streams; });
  std::shared_ptr<EventBroadcaster::Subscription> subscription = parts.events->subscribe();
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [subscription, place, first = true](std::size_t, httplib::DataSink& sink) mutable {
        if (first) {
          first = false;
          const std::string hello = ": connected\n\n";
          return sink.write(hello.data(), hello.size());
        }
        if (subscription->ended()) {
          sink.done();
          return true;
        }
        const std::string frame = subscription->next(kKeepAlive).value_or(": keep-alive\n\n");
        return sink.write(frame.data(), frame.size());
      });
}

void LoopbackDoor::Impl::serve_asset_file(const httplib::Request& req, httplib::Response& res) {
  std::optional<std::string> path =
      percent_decode(raw_path(req).substr(std::string_view("/asset/").size()));
  if (!path) return answer_text(res, 400, "bad percent-encoding");
  std::expected<ScopedFile, AssetRefusal> opened = parts.scope->open(*path);
  if (!opened) {
    if (opened.error() == AssetRefusal::kNotFound) return answer_text(res, 404, "not found");
    return answer_text(res, 403, "forbidden: outside the asset scope");
  }
  auto file = std::make_shared<ScopedFile>(std::move(*opened));
  res.set_header("Accept-Ranges", "bytes");
  res.set_header("Cache-Control", "no-cache");
  const RangeAnswer range = answer_range(DoorServer::range_header(req), file->size());
  std::uint64_t first = 0;
  std::uint64_t length = file->size();
  switch (range.kind) {
    case RangeAnswer::Kind::kWhole:
      break;
    case RangeAnswer::Kind::kUnsatisfiable:
      res.set_header("Content-Range", content_range(range, file->size()));
      return answer_text(res, 416, "range not satisfiable");
    case RangeAnswer::Kind::kPart:
      res.status = 206;
      res.set_header("Content-Range", content_range(range, file->size()));
      first = range.first;
      length = range.length;
      break;
  }
  res.set_content_provider(length, std::string(media_content_type(file->path())),
                           [file, first](std::size_t offset, std::size_t length,
                                         httplib::DataSink& sink) {
                             offset += first;
                             char buffer[64 * 1024];
                             while (length > 0) {
                               const ssize_t n =
                                   ::pread(file->fd(), buffer, std::min(length, sizeof buffer),
                                           static_cast<off_t>(offset));
                               if (n <= 0) return false;
                               if (!sink.write(buffer, static_cast<std::size_t>(n))) return false;
                               offset += static_cast<std::size_t>(n);
                               length -= static_cast<std::size_t>(n);
                             }
                             return true;
                           });
}

void LoopbackDoor::Impl::serve_plugin(const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
  const std::string plugin = req.matches[1];
  const std::string action = req.matches[2];
  const std::string key = config::plugin_command_key(plugin, action);
  if (!config::plugin_command_allowed(config::kMainWindowLabel, key)) {
    answer_text(res, 403,
                fmt::format("{} not allowed. Permissions associated with this command: none", key));
    DoorServer::close_after_answer(res);  // its body is left unread
    return;
  }
  const std::optional<Json> arguments = read_arguments(req, res, reader);
  if (!arguments) return;
  std::optional<app::Reply> reply = parts.plugins->call(plugin, action, *arguments);
  if (!reply) return answer_text(res, 400, key + " is not available in this shell");
  answer_reply(res, std::move(*reply));
  res.set_header("Cache-Control", "no-store");
}

// The arguments of a request about the boxes shown in the page; none, with the answer
// set, where the shell shows no boxes in the page (the window's are native) or the
// arguments cannot be read.
std::optional<Json> LoopbackDoor::Impl::page_dialog_arguments(
    const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
  if (!parts.page_dialogs) {
    answer_text(res, 404, "not found");
    DoorServer::close_after_answer(res);  // its body is left unread
    return std::nullopt;
  }
  return read_arguments(req, res, reader);
}

// A box the page asks for: answered at once with the box it is to wait for, whose answer
// comes as "shell-dialog-closed"; no thread waits for it.
void LoopbackDoor::Impl::serve_dialog_open(const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& reader) {
  const std::optional<Json> arguments = page_dialog_arguments(req, res, reader);
  if (!arguments) return;
  Result<ShellDialogRequest> asked = read_json<ShellDialogRequest>(*arguments);
  if (!asked) return answer_text(res, 400, asked.error().plain_text());
  const std::optional<MessageKind> kind = message_kind_from_text(asked->kind);
  if (!kind) return answer_text(res, 400, "unknown message kind \"" + asked->kind + "\"");
  std::expected<ShellDialogOpened, std::string> opened =
      parts.page_dialogs->open(*kind, asked->title, asked->message, asked->question);
  if (!opened) return answer_text(res, 429, opened.error());
  answer_json(res, to_json_text(*opened));
  res.set_header("Cache-Control", "no-store");
}

void LoopbackDoor::Impl::serve_dialog_answer(const httplib::Request& req, httplib::Response& res,
                                             const httplib::ContentReader& reader) {
  const std::optional<Json> arguments = page_dialog_arguments(req, res, reader);
  if (!arguments) return;
  Result<ShellDialogAnswer> given = read_json<ShellDialogAnswer>(*arguments);
  if (!given) return answer_text(res, 400, given.error().plain_text());
  // Another page may have answered first: the box is gone, and this answer too.
  if (!parts.page_dialogs->answer(given->id, given->answer)) {
    return answer_text(res, 400, "no such box is waiting");
  }
  answer_json(res, "null");
  res.set_header("Cache-Control", "no-store");
}

void LoopbackDoor::Impl::serve_page(const httplib::Request& req, httplib::Response& res) {
  std::optional<std::string> path = percent_decode(raw_path(req));
  if (!path) return answer_text(res, 400, "bad percent-encoding");
  const std::optional<config::Asset> asset = config::resolve_asset_request(*parts.assets, *path);
  if (!asset) return answer_text(res, 404, "not found");
  const std::string_view type = config::asset_content_type(asset->path);
  if (type.starts_with("text/html")) {
    res.set_header("Content-Security-Policy", std::string(config::content_security_policy()));
  }
  res.set_header("Vary", "Accept-Encoding");
  res.set_header("Cache-Control", std::string(page_cache_control(asset->path)));
  if (req.get_header_value("Accept-Encoding").find("br") != std::string::npos) {
    res.set_header("Content-Encoding", "br");
    // A content provider, because the server would compress a plain body once more.
    const std::string_view stored = asset->brotli;
    res.set_content_provider(
        stored.size(), std::string(type),
        [stored](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return sink.write(stored.data() + offset, length);
        });
    return;
  }
  Result<std::string> bytes = config::decode_asset(*asset);
  if (!bytes) return answer_text(res, 500, bytes.error().full_text());
  res.set_content(std::move(*bytes), std::string(type));
}

void LoopbackDoor::Impl::install_routes() {
  server.set_default_headers(
      {{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}});
  // The listening socket is not handed to child processes: the next launch must be
  // able to take the same port (the window's origin) once this process is gone.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::fcntl(sock, F_SETFD, FD_CLOEXEC);
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (...) {
          report_panic(describe_current_exception(std::source_location::current()));
        }
        answer_text(res, 500, "internal error");
      });
  server.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return guard(req, res); });
  // Every POST route reads its body itself, within the limit.
  server.Post(R"(/ipc/([^/]+))", [this](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
    serve_ipc(req, res, reader);
  });
  server.Get("/events",
             [this](const httplib::Request&, httplib::Response& res) { serve_events(res); });
  server.Get(R"(/asset/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    serve_asset_file(req, res);
  });
  server.Post("/dialog/open", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
    serve_dialog_open(req, res, reader);
  });
  server.Post("/dialog/answer", [this](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
    serve_dialog_answer(req, res, reader);
  });
  server.Post(R"(/plugin/([^/]+)/([^/]+))",
              [this](const httplib::Request& req, httplib::Response& res,
                     const httplib::ContentReader& reader) { serve_plugin(req, res, reader); });
  server.Post(R"(.*)", [](const httplib::Request&, httplib::Response& res,
                          const httplib::ContentReader&) {
    answer_text(res, 404, "not found");
    DoorServer::close_after_answer(res);  // its body is left unread
  });
  server.Get(R"(/.*)",
             [this](const httplib::Request& req, httplib::Response& res) { serve_page(req, res); });
}

Result<std::unique_ptr<LoopbackDoor>> LoopbackDoor::start(LoopbackDoorParts parts,
                                                          LoopbackDoorOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->parts = std::move(parts);
  impl->install_routes();
  int port = -1;
  if (options.port != 0 && impl->server.bind_to_port(kHost, options.port)) port = options.port;
  if (port < 0 && (options.port == 0 || options.any_port_when_busy))
    port = impl->server.bind_to_any_port(kHost);
  if (port <= 0) return fail("listen on {}:{}: the port is taken", kHost, options.port);
  impl->port = static_cast<std::uint16_t>(port);
  impl->origin = fmt::format("http://{}:{}", kHost, port);
  impl->host_header = fmt::format("{}:{}", kHost, port);
  Impl* raw = impl.get();
  auto listen_ended = std::make_shared<std::atomic<bool>>(false);
  impl->thread = std::thread([raw, listen_ended] {
    run_catching_panic([raw] { raw->server.listen_after_bind(); });
    listen_ended->store(true);
  });
  // Until the server runs, stop() would not reach it and the destructor would wait for
  // ever: the door is handed out only once it answers.
  while (!impl->server.is_running() && !listen_ended->load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::unique_ptr<LoopbackDoor>(new LoopbackDoor(std::move(impl)));
}

LoopbackDoor::LoopbackDoor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LoopbackDoor::~LoopbackDoor() {
  impl_->closing->store(true);
  impl_->parts.events->close();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::uint16_t LoopbackDoor::port() const { return impl_->port; }
std::string LoopbackDoor::origin() const { return impl_->origin; }
std::string LoopbackDoor::launch_url() const { return impl_->origin + "/?token=" + impl_->token; }

}  // namespace sorvi::platform
