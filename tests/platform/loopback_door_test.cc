#include "platform/loopback_door.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <stop_token>
#include <thread>

#include "base/encoding.h"
#include "config/app_config.h"
#include "platform/fake_dispatcher.h"
#include "platform/headless_dialogs.h"
#include "platform/page_caching.h"
#include "platform/raw_connection.h"
#include "testing/scratch_dir.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::ScratchDir;
using sorvi::testing::write_file;
using testing::RawConnection;

class RecordingOpener : public SystemOpener {
 public:
  Status open_url(const std::string& url) override {
    std::lock_guard lock(mutex);
    opened.push_back(url);
    return {};
  }
  Status open_folder(const std::filesystem::path& folder) override {
    std::lock_guard lock(mutex);
    opened.push_back(folder.string());
    return {};
  }
  Status open_video(const std::filesystem::path& file) override {
    std::lock_guard lock(mutex);
    opened.push_back("player: " + file.string());
    return {};
  }
  std::mutex mutex;
  std::vector<std::string> opened;
};

class RecordingProcess : public ProcessControl {
 public:
  void exit(int code) override { exit_code = code; }
  Status restart() override { return fail("restart refused in tests"); }
  std::atomic<int> exit_code{-1};
};

std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
  return bytes;
}

// A door over a scratch data directory and home folder, with a fake command table,
// headless dialogs that answer Yes, and recording opener and process control.
class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(data / "thumbs" / "ab" / "thumb.jpg", "thumbnail bytes");
    write_file(home / "Videos" / "clip.mp4", video);
    write_file(home / ".ssh" / "id_rsa", "secret key");
    write_file(outside / "secret.jpg", "outside the scope");
    std::filesystem::create_directories(home / "album.jpg");
    std::filesystem::create_symlink(outside / "secret.jpg", home / "escape.jpg");
    std::filesystem::create_symlink(home / "Videos" / "clip.mp4", home / "inside-link.mp4");

    dispatcher.add("echo", [](const Json& args) { return app::Reply{true, args.dump()}; });
    dispatcher.add("broken", [](const Json&) { return app::Reply{false, "it failed"}; });
    dispatcher.add("busy", [](const Json&) {
      return app::Reply{false, "Scan already running", "scan_running"};
    });
    dispatcher.add("count", [this](const Json&) {
      ++counted;
      return app::Reply{true, "null"};
    });

    LoopbackDoorParts parts;
    parts.dispatcher = &dispatcher;
    parts.post_to_main = [this](std::function<void()> call) {
      {
        std::lock_guard lock(main_mutex);
        if (main_thread_away) return held_calls.push_back(std::move(call));
      }
      call();
    };
    parts.events = events;
    parts.scope = std::make_shared<AssetScope>(std::vector<std::filesystem::path>{data, home},
                                               [this] {
                                                 std::lock_guard lock(library_mutex);
                                                 return library_folders;
                                               });
    parts.plugins = std::make_shared<PluginCalls>(PluginServices{
        .dialogs = std::make_shared<HeadlessDialogs>(HeadlessAnswers{.confirm = true}),
        .opener = opener,
        .updater = nullptr,
        .updater_failure = "updater unavailable in tests",
        .process = process,
        .events = events,
    });
    parts.page_dialogs = page_dialogs;
    parts.assets = &config::embedded_assets();
    auto started = LoopbackDoor::start(std::move(parts), {});
    ASSERT_TRUE(started.has_value()) << started.error().full_text();
    door = std::move(*started);
    client = std::make_unique<httplib::Client>("127.0.0.1", door->port());

    auto launched = client->Get(door->launch_url().substr(door->origin().size()));
    ASSERT_TRUE(launched);
    ASSERT_EQ(launched->status, 302);
    EXPECT_EQ(launched->get_header_value("Location"), "/");
    const std::string set_cookie = launched->get_header_value("Set-Cookie");
    EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(set_cookie.find("SameSite=Strict"), std::string::npos);
    cookie = set_cookie.substr(0, set_cookie.find(';'));
  }

  httplib::Headers with_cookie(httplib::Headers extra = {}) const {
    extra.emplace("Cookie", cookie);
    return extra;
  }

  std::string asset_url(const std::filesystem::path& path) const {
    return "/asset/" + percent_encode(path.string());
  }

  // The head of a request as a browser of this session sends it.
  std::string head(std::string_view method, std::string_view path,
                   std::string_view extra_fields = "") const {
    return fmt::format("{} {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nCookie: {}\r\n{}\r\n", method, path,
                       door->port(), cookie, extra_fields);
  }

  ScratchDir scratch;
  const std::filesystem::path data = scratch / "data";
  const std::filesystem::path home = scratch / "home";
  const std::filesystem::path outside = scratch / "outside";
  const std::string video = pattern_bytes(300 * 1024);
  sorvi::testing::FakeDispatcher dispatcher;
  std::shared_ptr<EventBroadcaster> events = std::make_shared<EventBroadcaster>();
  std::shared_ptr<PageDialogs> page_dialogs =
      std::make_shared<PageDialogs>(events, std::make_shared<HeadlessDialogs>(HeadlessAnswers{}));
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::shared_ptr<RecordingProcess> process = std::make_shared<RecordingProcess>();
  std::unique_ptr<LoopbackDoor> door;
  std::unique_ptr<httplib::Client> client;
  std::string cookie;
  std::atomic<int> counted{0};
  // While set, the calls posted to the main thread wait here, as when its loop has
  // ended or it is busy destroying the door.
  std::mutex main_mutex;
  bool main_thread_away = false;
  std::vector<std::function<void()>> held_calls;
  // The library folders the scope sees, as the catalogue would list them.
  std::mutex library_mutex;
  std::vector<std::filesystem::path> library_folders;
};

TEST_F(DoorTest, RequestsWithoutTheSessionOrFromElsewhereAreRefused) {
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    httplib::Headers headers;
  };
  const std::string host = door->origin().substr(std::string("http://").size());
  const Case cases[] = {
      {"no cookie: page", "GET", "/", {}},
      {"no cookie: command", "POST", "/ipc/echo", {}},
      {"no cookie: events", "GET", "/events", {}},
      {"no cookie: answer to a box", "POST", "/dialog/answer", {}},
      {"no cookie: asset", "GET", asset_url(data / "thumbs" / "ab" / "thumb.jpg"), {}},
      {"wrong cookie", "GET", "/", {{"Cookie", "sorvi_session=0000"}}},
      {"wrong token", "GET", "/?token=00", {}},
      {"rebinding host", "GET", "/",
       with_cookie({{"Host", "evil.example:" + std::to_string(door->port())}})},
      {"localhost host", "GET", "/",
       with_cookie({{"Host", "localhost:" + std::to_string(door->port())}})},
      {"other port", "GET", "/", with_cookie({{"Host", "127.0.0.1:1"}})},
      {"foreign origin", "POST", "/ipc/echo", with_cookie({{"Origin", "http://evil.example"}})},
      {"other local origin", "POST", "/ipc/echo", with_cookie({{"Origin", "http://127.0.0.1:1"}})},
      {"null origin", "POST", "/ipc/echo", with_cookie({{"Origin", "null"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Result res = std::string(c.method) == "GET"
                              ? client->Get(c.path, c.headers)
                              : client->Post(c.path, c.headers, "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  }
  // The page's own origin is welcome.
  auto res = client->Post("/ipc/echo", with_cookie({{"Origin", door->origin()}}), "{}",
                          "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(DoorTest, CommandsAnswerWithTheirResultOrTheirErrorText) {
  auto echoed =
      client->Post("/ipc/echo", with_cookie(), R"({"mediaId":7,"name":"ä"})", "application/json");
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->status, 200);
  EXPECT_EQ(echoed->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(echoed->body, R"({"mediaId":7,"name":"ä"})");

  auto empty = client->Post("/ipc/echo", with_cookie(), "", "application/json");
  EXPECT_EQ(empty->body, "{}");

  auto unknown = client->Post("/ipc/no_such_command", with_cookie(), "{}", "application/json");
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(unknown->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(unknown->body, "Command no_such_command not found");

  auto broken = client->Post("/ipc/broken", with_cookie(), "{}", "application/json");
  EXPECT_EQ(broken->status, 400);
  EXPECT_EQ(broken->body, "it failed");
  EXPECT_FALSE(broken->has_header("Sorvi-Error-Code"));

  // A failure the interface knows keeps its text and carries its code beside it.
  auto busy = client->Post("/ipc/busy", with_cookie(), "{}", "application/json");
  EXPECT_EQ(busy->status, 400);
  EXPECT_EQ(busy->body, "Scan already running");
  EXPECT_EQ(busy->get_header_value("Sorvi-Error-Code"), "scan_running");

  auto garbled = client->Post("/ipc/echo", with_cookie(), "{not json", "application/json");
  EXPECT_EQ(garbled->status, 400);
}

// Regression: a large reply was compressed with brotli for a page that accepts it,
// which took about a second for a page of media items on the loopback link.
TEST_F(DoorTest, CommandRepliesAreSentUncompressed) {
  const std::string large = R"({"text":")" + std::string(200'000, 'a') + R"("})";
  auto res = client->Post("/ipc/echo", with_cookie({{"Accept-Encoding", "gzip, deflate, br"}}),
                          large, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Encoding"), "");
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(res->body, large);
}

// A large answer the page asks for again: unchanged, it comes back without its body
// when the page names the tag it was given; changed, or asked without a tag, whole.
TEST_F(DoorTest, AnUnchangedLargeAnswerIsNotSentAgain) {
  const std::string large = R"({"text":")" + std::string(100'000, 'a') + R"("})";
  auto first = client->Post("/ipc/echo", with_cookie(), large, "application/json");
  ASSERT_TRUE(first);
  const std::string tag = first->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());

  struct Case {
    std::string name;
    std::string if_none_match;
    std::string args;
    int status;
  };
  const std::string other = R"({"text":")" + std::string(100'000, 'b') + R"("})";
  for (const Case& c : std::vector<Case>{
           {"the tag given", tag, large, 304},
           {"among others, weak", "\"0-1\", W/" + tag, large, 304},
           {"any tag", "*", large, 304},
           {"another answer now", tag, other, 200},
           {"an unknown tag", "\"0-1\"", large, 200},
           {"no tag", "", large, 200},
       }) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers = c.if_none_match.empty()
                                   ? with_cookie()
                                   : with_cookie({{"If-None-Match", c.if_none_match}});
    auto res = client->Post("/ipc/echo", headers, c.args, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.status == 304 ? "" : c.args);
    EXPECT_EQ(res->get_header_value("ETag") == tag, c.args == large);
  }

  // Small answers and failures carry no tag: they are read again whole.
  auto small = client->Post("/ipc/echo", with_cookie({{"If-None-Match", "*"}}), R"({"a":1})",
                            "application/json");
  EXPECT_EQ(small->status, 200);
  EXPECT_FALSE(small->has_header("ETag"));
  auto broken = client->Post("/ipc/broken", with_cookie({{"If-None-Match", "*"}}), "{}",
                             "application/json");
  EXPECT_EQ(broken->status, 400);
  EXPECT_FALSE(broken->has_header("ETag"));

  // The connection carries the next request after an answer without a body.
  auto after = client->Post("/ipc/echo", with_cookie(), R"({"b":2})", "application/json");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, R"({"b":2})");
}

TEST_F(DoorTest, AnEmittedEventReachesAnEventStream) {
  std::string received;
  std::atomic<bool> done{false};
  std::thread listener([&] {
    httplib::Client events_client("127.0.0.1", door->port());
    events_client.Get("/events", with_cookie(), [&](const char* data, std::size_t size) {
      received.append(data, size);
      done = received.find("\n\n", received.find("event: scan-progress")) != std::string::npos &&
             received.find("event: scan-progress") != std::string::npos;
      return !done.load();
    });
    done = true;
  });
  // Emitted from a job's thread until the stream has subscribed and passed it on.
  std::thread job([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      (void)events->emit("scan-progress", R"({"done":1,"total":2})");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  job.join();
  listener.join();
  EXPECT_NE(received.find("event: scan-progress\ndata: {\"done\":1,\"total\":2}\n\n"),
            std::string::npos)
      << received;
}

TEST_F(DoorTest, TheAssetScopeServesOnlyMediaInsideIt) {
  struct Case {
    const char* name;
    std::string path;
    int status;
  };
  const Case cases[] = {
      {"thumbnail in the data directory", asset_url(data / "thumbs" / "ab" / "thumb.jpg"), 200},
      {"video in the home folder", asset_url(home / "Videos" / "clip.mp4"), 200},
      {"symlink inside the scope", asset_url(home / "inside-link.mp4"), 200},
      {"system file", asset_url("/etc/passwd"), 403},
      {"ssh key in the home folder", asset_url(home / ".ssh" / "id_rsa"), 403},
      {"dot-dot out of the scope", asset_url(home.string() + "/../outside/secret.jpg"), 403},
      {"raw dot-dot", "/asset/" + home.string() + "/../outside/secret.jpg", 403},
      {"symlink escape", asset_url(home / "escape.jpg"), 403},
      {"directory", asset_url(home / "album.jpg"), 403},
      {"the home folder itself", asset_url(home), 403},
      {"relative path", asset_url("thumbs/ab/thumb.jpg"), 403},
      {"missing inside", asset_url(home / "Pictures" / "gone.jpg"), 404},
      {"missing outside", asset_url(outside / "gone.jpg"), 403},
      {"encoded NUL", "/asset/" + percent_encode(home.string()) + "%2Fx.jpg%00.txt", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client->Get(c.path, with_cookie());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
  }
  auto thumb = client->Get(asset_url(data / "thumbs" / "ab" / "thumb.jpg"), with_cookie());
  EXPECT_EQ(thumb->body, "thumbnail bytes");
  EXPECT_EQ(thumb->get_header_value("Content-Type"), "image/jpeg");
}

// Regression: originals in a library folder outside the home folder (another drive) were
// refused, so the viewer showed no full-size photo and played no video from there.
TEST_F(DoorTest, LibraryFoldersAreServedWhileTheyAreListed) {
  const std::filesystem::path drive = scratch / "drive";
  const std::filesystem::path library = drive / "photos";
  write_file(library / "2024" / "harbour.jpg", "harbour bytes");
  write_file(library / "notes.txt", "not a picture");
  write_file(drive / "photos-old" / "old.jpg", "a sibling folder, never listed");
  std::filesystem::create_directories(library / "album.jpg");
  std::filesystem::create_symlink(outside / "secret.jpg", library / "escape.jpg");
  // The library as the user named it: through a link to the drive.
  std::filesystem::create_symlink(library, scratch / "photos-link");
  const std::string harbour = asset_url(library / "2024" / "harbour.jpg");
  const auto status = [&](const std::string& url, httplib::Headers extra = {}) {
    const httplib::Result res = client->Get(url, with_cookie(std::move(extra)));
    return res ? res->status : -1;
  };
  ASSERT_EQ(status(harbour), 403);

  {
    std::lock_guard lock(library_mutex);
    library_folders = {scratch / "photos-link"};
  }
  struct Case {
    const char* name;
    std::string url;
    int status;
  };
  const Case cases[] = {
      {"photo in the library", harbour, 200},
      {"photo named through the library's link", asset_url(scratch / "photos-link" / "2024" /
                                                           "harbour.jpg"), 200},
      {"missing photo in the library", asset_url(library / "gone.jpg"), 404},
      {"not a picture", asset_url(library / "notes.txt"), 403},
      {"directory", asset_url(library / "album.jpg"), 403},
      {"link leading out", asset_url(library / "escape.jpg"), 403},
      {"dot-dot out of the library", asset_url(library.string() + "/../photos-old/old.jpg"), 403},
      {"sibling folder sharing the name's start", asset_url(drive / "photos-old" / "old.jpg"), 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(status(c.url), c.status);
  }
  const httplib::Result part = client->Get(harbour, with_cookie({{"Range", "bytes=0-6"}}));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, "harbour");

  {
    std::lock_guard lock(library_mutex);
    library_folders.clear();
  }
  EXPECT_EQ(status(harbour), 403);
}

TEST_F(DoorTest, VideosAnswerRangeRequests) {
  const std::string url = asset_url(home / "Videos" / "clip.mp4");
  auto whole = client->Get(url, with_cookie());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, video);
  EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");

  auto part = client->Get(url, with_cookie({{"Range", "bytes=100000-100999"}}));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->get_header_value("Content-Range"),
            "bytes 100000-100999/" + std::to_string(video.size()));
  EXPECT_EQ(part->body, video.substr(100000, 1000));

  auto tail = client->Get(url, with_cookie({{"Range", "bytes=307000-"}}));
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, video.substr(307000));

  auto last = client->Get(url, with_cookie({{"Range", "bytes=-100"}}));
  EXPECT_EQ(last->status, 206);
  EXPECT_EQ(last->body, video.substr(video.size() - 100));
}

// A range starting at the file's size was answered 206 "bytes SIZE-(SIZE-1)/SIZE", and a
// thousand overlapping ranges made an answer seven times the file's size.
TEST_F(DoorTest, RangesNeverAnswerMoreThanTheFile) {
  const std::string url = asset_url(home / "Videos" / "clip.mp4");
  const std::string size = std::to_string(video.size());
  auto past = client->Get(url, with_cookie({{"Range", "bytes=" + size + "-"}}));
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 416);
  EXPECT_EQ(past->get_header_value("Content-Range"), "bytes */" + size);

  std::string overlapping = "bytes=0-99";
  for (int i = 1; i < 1000; ++i) overlapping += ",0-99";
  auto many = client->Get(url, with_cookie({{"Range", overlapping}}));
  ASSERT_TRUE(many);
  EXPECT_EQ(many->status, 200);
  EXPECT_EQ(many->body, video);
}

// Regression: a Range header the HTTP library could not read ("bytes=9-5", another
// unit) was answered 416 before any check, for a file outside the scope and for a
// request without the session alike.
TEST_F(DoorTest, TheScopeIsJudgedBeforeTheRange) {
  const std::string forbidden = asset_url(outside / "secret.jpg");
  const std::string allowed = asset_url(home / "Videos" / "clip.mp4");
  const std::string size = std::to_string(video.size());
  const std::string ranges[] = {"",          "bytes=0-9",       "bytes=9-5",
                                "bytes=abc", "items=0-9",       "bytes=0-9,20-29",
                                "bytes=" + size + "-"};
  for (const std::string& range : ranges) {
    SCOPED_TRACE(range);
    httplib::Headers asked = range.empty() ? httplib::Headers{} : httplib::Headers{{"Range", range}};
    const httplib::Result outside_scope = client->Get(forbidden, with_cookie(asked));
    ASSERT_TRUE(outside_scope);
    EXPECT_EQ(outside_scope->status, 403);
    const httplib::Result no_session = client->Get(allowed, asked);
    ASSERT_TRUE(no_session);
    EXPECT_EQ(no_session->status, 403);
  }
  // Inside the scope a range that cannot be read is ignored, as is a field that only
  // bears the door's own name for ranges.
  for (const httplib::Headers& asked :
       {httplib::Headers{{"Range", "bytes=9-5"}}, httplib::Headers{{"range", "items=0-9"}},
        httplib::Headers{{"Sorvi-Deferred-Range", "bytes=0-9"}}}) {
    const httplib::Result whole = client->Get(allowed, with_cookie(asked));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body.size(), video.size());
  }
}

// A hundred-megabyte body was read whole into memory before the command ran.
TEST_F(DoorTest, BodiesBeyondTheLimitAreRefusedAndTheirCommandsNeverRun) {
  {
    SCOPED_TRACE("announced length");
    RawConnection raw(door->port());
    raw.send(head("POST", "/ipc/count", "Content-Length: 104857600\r\n") + "{}");
    const std::string answer = raw.receive();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413 ")) << answer;
    EXPECT_NE(answer.find("request body too large: the limit is 16 MiB"), std::string::npos);
    EXPECT_TRUE(raw.closed());
  }
  {
    SCOPED_TRACE("chunks");
    RawConnection raw(door->port());
    raw.send(head("POST", "/ipc/count", "Transfer-Encoding: chunked\r\n"));
    const std::string chunk = fmt::format("{:x}\r\n{}\r\n", 1 << 20, std::string(1 << 20, ' '));
    for (int i = 0; i < 20 && raw.send(chunk); ++i) {
    }
    raw.receive();
    EXPECT_TRUE(raw.closed());
  }
  EXPECT_EQ(counted, 0);

  // A large argument within the limit, and a small chunked one, are read as they are.
  const std::string big = R"({"text":")" + std::string(4 << 20, 'x') + R"("})";
  auto echoed = client->Post("/ipc/echo", with_cookie(), big, "application/json");
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->body, big);
  RawConnection raw(door->port());
  raw.send(head("POST", "/ipc/echo", "Transfer-Encoding: chunked\r\n") +
           "5\r\n{\"a\":\r\n2\r\n1}\r\n0\r\n\r\n");
  EXPECT_NE(raw.receive(R"({"a":1})").find(R"({"a":1})"), std::string::npos);
  EXPECT_EQ(client->Post("/elsewhere", with_cookie(), "{}", "application/json")->status, 404);
}

// Regression: an empty file (a copy or a download cut short) was answered without a
// length while the door asked for its bytes without end, so the browser kept waiting on
// the connection: with eight such pictures on a page no command of the page was answered.
TEST_F(DoorTest, AnEmptyFileIsAnsweredWithALengthOfNothing) {
  write_file(home / "Pictures" / "cut short.jpg", "");
  const std::string url = asset_url(home / "Pictures" / "cut short.jpg");
  std::vector<std::unique_ptr<RawConnection>> pictures;
  for (int i = 0; i < 8; ++i) {
    pictures.push_back(std::make_unique<RawConnection>(door->port()));
    pictures.back()->send(head("GET", url));
  }
  for (const std::unique_ptr<RawConnection>& raw : pictures) {
    const std::string answer = raw->receive("\r\n\r\n", std::chrono::seconds(10));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
    EXPECT_NE(answer.find("\r\nContent-Length: 0\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << answer;
    // The connection serves the page's next request at once.
    raw->send(head("POST", "/ipc/echo", "Content-Length: 7\r\n") + R"({"a":1})");
    EXPECT_NE(raw->receive(R"({"a":1})", std::chrono::seconds(10)).find(R"({"a":1})"),
              std::string::npos);
    EXPECT_FALSE(raw->closed());
  }
}

// Every answer says where it ends, by its length or by chunks (the event stream), so no
// browser waits for the end of a connection.
TEST_F(DoorTest, NoAnswerLeavesItsLengthUnsaid) {
  write_file(home / "Pictures" / "empty.jpg", "");
  const std::string empty = asset_url(home / "Pictures" / "empty.jpg");
  const std::string clip = asset_url(home / "Videos" / "clip.mp4");
  const struct {
    const char* what;
    std::string request;
    const char* status;
  } cases[] = {
      {"the page", head("GET", "/"), "200"},
      {"a file", head("GET", clip), "200"},
      {"a part of a file", head("GET", clip, "Range: bytes=0-9\r\n"), "206"},
      {"a range past the end", head("GET", clip, "Range: bytes=999999999-\r\n"), "416"},
      {"an empty file", head("GET", empty), "200"},
      {"a range of an empty file", head("GET", empty, "Range: bytes=0-\r\n"), "416"},
      {"a head of an empty file", head("HEAD", empty), "200"},
      {"a missing file", head("GET", asset_url(home / "Pictures" / "gone.jpg")), "404"},
      {"a file outside the scope", head("GET", asset_url(outside / "secret.jpg")), "403"},
      {"a command", head("POST", "/ipc/echo", "Content-Length: 2\r\n") + "{}", "200"},
      {"a command's error", head("POST", "/ipc/broken", "Content-Length: 2\r\n") + "{}", "400"},
      {"an empty command body", head("POST", "/ipc/echo", "Content-Length: 0\r\n"), "200"},
      {"a refused plugin call", head("POST", "/plugin/fs/remove", "Content-Length: 2\r\n") + "{}",
       "403"},
      {"no session", fmt::format("GET / HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", door->port()),
       "403"},
      {"the event stream", head("GET", "/events"), "200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection raw(door->port());
    raw.send(c.request);
    const std::string answer = raw.receive("\r\n\r\n", std::chrono::seconds(10));
    const std::string head_part = answer.substr(0, answer.find("\r\n\r\n") + 2);
    EXPECT_TRUE(head_part.starts_with(fmt::format("HTTP/1.1 {} ", c.status))) << head_part;
    const bool sized = head_part.find("\r\nContent-Length: ") != std::string::npos;
    const bool chunked = head_part.find("\r\nTransfer-Encoding: chunked\r\n") != std::string::npos;
    EXPECT_TRUE(sized != chunked) << head_part;
  }
}

TEST_F(DoorTest, OnlyTheSessionsConnectionsAreKeptOpenBetweenRequests) {
  {
    SCOPED_TRACE("session");
    RawConnection raw(door->port());
    // Two requests sent at once, and a third after the answers.
    raw.send(head("POST", "/ipc/echo", "Content-Length: 7\r\n") + R"({"a":1})" +
             head("POST", "/ipc/echo", "Content-Length: 7\r\n") + R"({"b":2})");
    const std::string both = raw.receive(R"({"b":2})");
    EXPECT_NE(both.find(R"({"a":1})"), std::string::npos) << both;
    raw.send(head("GET", asset_url(data / "thumbs" / "ab" / "thumb.jpg")));
    EXPECT_NE(raw.receive("thumbnail bytes").find("thumbnail bytes"), std::string::npos);
    EXPECT_FALSE(raw.closed());
  }
  {
    SCOPED_TRACE("no session");
    RawConnection raw(door->port());
    raw.send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(door->port()) + "\r\n\r\n");
    const std::string answer = raw.receive();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 403 ")) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_TRUE(raw.closed());
  }
  auto put = client->Put("/ipc/echo", with_cookie(), "{}", "application/json");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 405);
}

// The door's end of a connection this process opened to it: both ends live in this
// process, and the door's end has the client's addresses the other way round. -1 when
// there is none.
int door_end_of(int client_fd) {
  sockaddr_in client_own{}, client_peer{};
  socklen_t length = sizeof client_own;
  ::getsockname(client_fd, reinterpret_cast<sockaddr*>(&client_own), &length);
  length = sizeof client_peer;
  ::getpeername(client_fd, reinterpret_cast<sockaddr*>(&client_peer), &length);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in own{}, peer{};
    socklen_t own_length = sizeof own, peer_length = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &own_length) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0 ||
        own.sin_family != AF_INET) {
      continue;
    }
    if (own.sin_port == client_peer.sin_port && peer.sin_port == client_own.sin_port) return fd;
  }
  return -1;
}

// Regression: the door left Nagle's algorithm on, so on a kept-alive connection every
// answer after the first waited some 40 ms for the browser's delayed acknowledgement.
TEST_F(DoorTest, KeptAliveConnectionsSendAnswersWithoutDelay) {
  RawConnection raw(door->port());
  for (const char* body : {R"({"a":1})", R"({"b":2})"}) {
    raw.send(head("POST", "/ipc/echo", "Content-Length: 7\r\n") + body);
    EXPECT_NE(raw.receive(body).find(body), std::string::npos);
  }
  ASSERT_FALSE(raw.closed());
  const int door_end = door_end_of(raw.fd());
  ASSERT_GE(door_end, 0);
  int nodelay = 0;
  socklen_t length = sizeof nodelay;
  ASSERT_EQ(::getsockopt(door_end, IPPROTO_TCP, TCP_NODELAY, &nodelay, &length), 0);
  EXPECT_NE(nodelay, 0);
}

// Each open event stream holds a thread of the door: enough of them once left nothing to
// answer the page with.
TEST_F(DoorTest, EventStreamsLeaveThreadsForThePage) {
  std::vector<std::unique_ptr<RawConnection>> streams;
  for (int i = 0;; ++i) {
    ASSERT_LT(i, 1000) << "the door took every event stream";
    auto stream = std::make_unique<RawConnection>(door->port());
    stream->send(head("GET", "/events"));
    std::string answer = stream->receive("\r\n\r\n");
    if (answer.starts_with("HTTP/1.1 503 ")) {
      constexpr std::string_view kRefusal = "too many open event streams";
      if (answer.find(kRefusal) == std::string::npos) answer += stream->receive(kRefusal);
      EXPECT_NE(answer.find(kRefusal), std::string::npos) << answer;
      break;
    }
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
    streams.push_back(std::move(stream));
  }
  EXPECT_GE(streams.size(), 2u);
  auto page = client->Get("/", with_cookie());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  auto echoed = client->Post("/ipc/echo", with_cookie(), "{}", "application/json");
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->status, 200);
}

TEST_F(DoorTest, ThePageIsServedWithItsPolicy) {
  auto page = client->Get("/", with_cookie());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), config::content_security_policy());
  EXPECT_NE(page->body.find("<div id=\"root\""), std::string::npos);

  // Stored Brotli goes out as it is to a client that takes it.
  client->set_decompress(false);
  auto compressed = client->Get("/index.html", with_cookie({{"Accept-Encoding", "br"}}));
  EXPECT_EQ(compressed->get_header_value("Content-Encoding"), "br");
  EXPECT_EQ(compressed->body, config::embedded_assets().find("/index.html")->brotli);

  auto deep_link = client->Get("/library/2024?x=1", with_cookie());
  EXPECT_EQ(deep_link->body, page->body);
}

// The build names its scripts and styles by their content, so the browser keeps them and
// compiles them from its cache at the next start; the page, which names them, and an
// unknown path answered with it, are asked for again at each load.
TEST_F(DoorTest, TheBuildsContentNamedFilesAreKeptForGood) {
  client->set_decompress(false);
  int kept = 0;
  for (const config::AssetIndexEntry& entry : config::embedded_assets().entries()) {
    auto file = client->Get(std::string(entry.path), with_cookie({{"Accept-Encoding", "br"}}));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->status, 200) << entry.path;
    const bool in_assets = entry.path.starts_with("/assets/");
    EXPECT_EQ(file->get_header_value("Cache-Control"), in_assets ? kKeptForGood : kAskedAgain)
        << entry.path;
    kept += in_assets ? 1 : 0;
  }
  EXPECT_GT(kept, 0);

  auto index = client->Get("/", with_cookie());
  EXPECT_EQ(index->get_header_value("Cache-Control"), kAskedAgain);
  auto gone = client->Get("/assets/index-Zz0Zz0Zz.js", with_cookie());
  EXPECT_EQ(gone->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(gone->get_header_value("Cache-Control"), kAskedAgain);
}

TEST_F(DoorTest, PluginCallsFollowThePermissionSet) {
  struct Case {
    const char* name;
    const char* path;
    const char* body;
    int status;
    const char* answer;  // null: not checked
  };
  const std::string video = (home / "Videos" / "clip.mp4").string();
  const std::string play_video = R"({"path":")" + video + R"("})";
  const std::string open_file = R"({"path":")" + (home / ".ssh" / "id_rsa").string() + R"("})";
  const Case cases[] = {
      {"not granted", "/plugin/window/close", "{}", 403, nullptr},
      {"not granted either", "/plugin/fs/write_file", "{}", 403, nullptr},
      {"granted but absent here", "/plugin/window/title", "{}", 400,
       "plugin:window|title is not available in this shell"},
      {"confirm", "/plugin/dialog/confirm",
       R"({"title":"Remove?","message":"Remove the folder?","kind":"warning"})", 200, "true"},
      {"message", "/plugin/dialog/message", R"({"message":"Done"})", 200, "null"},
      {"bad kind", "/plugin/dialog/message", R"({"message":"x","kind":"loud"})", 400, nullptr},
      {"web address", "/plugin/opener/open_url", R"({"url":"https://example.org/help"})", 200,
       "null"},
      {"file address", "/plugin/opener/open_url", R"({"url":"file:///etc/passwd"})", 400, nullptr},
      {"reveal a file", "/plugin/opener/open_path", open_file.c_str(), 200, "null"},
      {"play a video", "/plugin/opener/open_path", play_video.c_str(), 200, "null"},
      {"missing path", "/plugin/opener/open_path", R"({"path":"/no/such/folder"})", 400, nullptr},
      {"path cut by a NUL", "/plugin/opener/open_path", R"({"path":"/etc\u0000/passwd"})", 400,
       R"(path contains a NUL character: "/etc\0/passwd")"},
      {"no updater", "/plugin/updater/check", "{}", 400, "updater unavailable in tests"},
      {"missing argument", "/plugin/opener/open_url", "{}", 400, "missing field `url`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client->Post(c.path, with_cookie(), c.body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << res->body;
    if (c.answer) {
      EXPECT_EQ(res->body, c.answer);
    }
  }
  // Only the admitted address, the file's folder and the video reached the system.
  EXPECT_EQ(opener->opened,
            (std::vector<std::string>{"https://example.org/help", (home / ".ssh").string(),
                                      "player: " + video}));

  client->Post("/plugin/process/exit", with_cookie(), R"({"code":3})", "application/json");
  EXPECT_EQ(process->exit_code, 3);
}

// Under `sorvi serve` a failure the page reported in a box was written to standard
// error, where the user in the browser never saw it; a question took a preset answer.
TEST_F(DoorTest, TheShellsBoxesAreAnsweredFromThePage) {
  auto page = events->subscribe();
  std::future<bool> asked = std::async(std::launch::async, [this] {
    return page_dialogs->confirm(MessageKind::kWarning, "Sorvi", "Remove the folder?");
  });
  const std::optional<std::string> frame = page->next(std::chrono::seconds(30));
  ASSERT_TRUE(frame.has_value());
  const std::string payload = frame->substr(frame->find("data: ") + 6);
  const Json box = Json::parse(payload.substr(0, payload.find('\n')));
  EXPECT_EQ(frame->substr(0, frame->find('\n')), "event: shell-dialog");
  EXPECT_EQ(box["message"], "Remove the folder?");
  EXPECT_EQ(box["question"], true);
  EXPECT_EQ(box["kind"], "warning");

  const std::string answer = fmt::format(R"({{"id":{},"answer":true}})", box["id"].get<std::uint64_t>());
  auto answered = client->Post("/dialog/answer", with_cookie(), answer, "application/json");
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200) << answered->body;
  EXPECT_TRUE(asked.get());
  EXPECT_EQ(page->next(std::chrono::seconds(30)), sse_frame("shell-dialog-closed", fmt::format(R"({{"id":{},"answer":true}})", box["id"].get<std::uint64_t>())));

  // An answer to a box that no longer waits, or that is no answer at all, is refused.
  struct Case {
    const char* name;
    std::string body;
  };
  for (const Case& c : {Case{"answered already", answer}, Case{"unknown box", R"({"id":999,"answer":false})"},
                        Case{"no answer", R"({"id":1})"}}) {
    SCOPED_TRACE(c.name);
    auto refused = client->Post("/dialog/answer", with_cookie(), c.body, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
  }
}

// Each box a page raised held one of the door's threads until it was answered, and each
// tab raised its own for every warning: some thirty left waiting and the door answered
// nothing, not even the answer to a box.
TEST_F(DoorTest, ManyWaitingBoxesLeaveCommandsAndAnswersWorking) {
  auto first_tab = events->subscribe();
  auto second_tab = events->subscribe();
  std::map<std::string, std::set<std::uint64_t>> ids_of;
  int refused = 0;
  // Two tabs each report the same twenty warnings.
  for (int tab = 0; tab < 2; ++tab) {
    for (int warning = 0; warning < 20; ++warning) {
      const std::string text = fmt::format("warning {}", warning);
      auto opened = client->Post("/dialog/open", with_cookie(),
                                 fmt::format(R"({{"message":"{}","kind":"warning"}})", text),
                                 "application/json");
      ASSERT_TRUE(opened);
      if (opened->status == 429) {
        EXPECT_EQ(opened->body, kTooManyBoxesText);
        ++refused;
        continue;
      }
      ASSERT_EQ(opened->status, 200) << opened->body;
      const Json box = Json::parse(opened->body);
      EXPECT_EQ(box["waiting"], true);
      ids_of[text].insert(box["id"].get<std::uint64_t>());
    }
  }
  // One box per warning whatever the number of tabs, as many as may wait; the rest of
  // both tabs refused.
  EXPECT_EQ(ids_of.size(), kMaxWaitingBoxes);
  for (const auto& [text, ids] : ids_of) EXPECT_EQ(ids.size(), 1u) << text;
  EXPECT_EQ(refused, 2 * (20 - static_cast<int>(kMaxWaitingBoxes)));

  auto command = client->Post("/ipc/echo", with_cookie(), R"({"n":1})", "application/json");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->body, R"({"n":1})");
  const std::uint64_t first = *ids_of.at("warning 0").begin();
  auto answered = client->Post("/dialog/answer", with_cookie(),
                               fmt::format(R"({{"id":{},"answer":true}})", first), "application/json");
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200) << answered->body;
  // Both tabs hear it closed, with its answer.
  const std::string closing = sse_frame("shell-dialog-closed", fmt::format(R"({{"id":{},"answer":true}})", first));
  for (auto* tab : {&first_tab, &second_tab}) {
    std::optional<std::string> frame;
    do {
      frame = (*tab)->next(std::chrono::seconds(30));
    } while (frame && *frame != closing && frame->starts_with("event: shell-dialog\n"));
    EXPECT_EQ(frame, closing);
  }
}

// A page that no longer needs an answer (a search typed further) closes its request; the
// call it made went on reading to its end and held a reader meanwhile.
TEST_F(DoorTest, AClientThatLeavesStopsItsCall) {
  std::promise<void> begun;
  std::promise<bool> ended;
  dispatcher.add_stoppable("held", [&](const Json&, std::stop_token stop) {
    begun.set_value();
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    // A guard against a hang, not a measurement.
    ended.set_value(never.wait_for(lock, stop, std::chrono::minutes(1), [] { return false; }) ||
                    stop.stop_requested());
    return app::Reply{false, "stopped"};
  });
  {
    RawConnection raw(door->port());
    raw.send(head("POST", "/ipc/held", "Content-Type: application/json\r\nContent-Length: 2\r\n") + "{}");
    std::future<void> running = begun.get_future();
    ASSERT_EQ(running.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  }  // the page gives the request up
  std::future<bool> stopped = ended.get_future();
  ASSERT_EQ(stopped.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_TRUE(stopped.get());
}

// Regression: a request whose call the main thread had not run yet kept the door's
// destruction waiting for ever, when the main thread was the one destroying it.
TEST_F(DoorTest, ClosingTheDoorGivesUpCallsTheMainThreadHasNotRun) {
  {
    std::lock_guard lock(main_mutex);
    main_thread_away = true;
  }
  std::future<httplib::Result> answer = std::async(std::launch::async, [&] {
    httplib::Client other("127.0.0.1", door->port());
    return other.Post("/ipc/count", with_cookie(), "{}", "application/json");
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    {
      std::lock_guard lock(main_mutex);
      if (!held_calls.empty()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the call never reached the door";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  door.reset();
  httplib::Result given_up = answer.get();
  ASSERT_TRUE(given_up);
  EXPECT_EQ(given_up->status, 503);
  EXPECT_EQ(given_up->body, "the application is closing");
  // The main thread comes back after the door is gone: the call is not dispatched.
  for (std::function<void()>& call : held_calls) call();
  EXPECT_EQ(counted, 0);
}

TEST_F(DoorTest, TheDoorListensOnTheLoopbackAddressOnly) {
  // Every listening socket of this port, from the kernel's tables.
  std::vector<std::string> listeners;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const std::string port = local.substr(local.find(':') + 1);
      if (state == "0A" && std::stoul(port, nullptr, 16) == door->port())
        listeners.push_back(local);
    }
  }
  char port_hex[8];
  std::snprintf(port_hex, sizeof port_hex, "%04X", door->port());
  EXPECT_EQ(listeners, std::vector<std::string>{std::string("0100007F:") + port_hex});
}

}  // namespace
}  // namespace sorvi::platform
