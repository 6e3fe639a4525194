/*
 * Runs the HTTP client against a small server on the loopback interface and checks what reaches
 * the caller. A test first puts answers under paths of the store, then builds a request for one
 * path and passes it to http_get_streamed, which feeds a receiver piece by piece, or to http_get,
 * which returns the whole body. The receiver records what it was handed and can break off at a
 * chosen piece, so failures of the request, the body and the receiver can be told apart.
 */
#include "core/net/http_client.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>

#include "base/panic.h"
#include "testing/loopback_store.h"

namespace sorvi::net {
namespace {

using testing::LoopbackStore;
using testing::StoredAnswer;

// Keeps what a streamed GET hands on; can be told to refuse the n-th piece.
class Collector final : public BodyReceiver {
 public:
  Status begin(long status, std::optional<std::uint64_t> length) override {
    began = true;
    this->status = status;
    announced = length;
    return {};
  }
  // The piece is counted before it is judged, so a refused or panicking piece shows in `pieces`
  // but its bytes never reach `body`. Counting starts at 1, which is why 0 in refuse_piece or
  // panic_piece means never.
  Status chunk(std::span<const char> bytes) override {
    if (++pieces == refuse_piece) return fail("disk full");
    if (pieces == panic_piece) panic("receiver broke");
    body.append(bytes.data(), bytes.size());
    largest_piece = std::max(largest_piece, bytes.size());
    return {};
  }
  bool began = false;
  long status = 0;
  std::optional<std::uint64_t> announced;
  std::string body;
  std::size_t pieces = 0, largest_piece = 0, refuse_piece = 0, panic_piece = 0;
};

// Repeats the alphabet, so byte 26 is 'a' again. A shorter result is a prefix of a longer one.
std::string bytes_of(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + i % 26);
  return out;
}

// GoogleTest builds a new fixture for each test, so answers and recorded requests do not carry
// over from one test to the next.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpRequest request(const std::string& path) const {
    HttpRequest r;
    r.url = store.url(path);
    r.allow_loopback_http = true;
    // Kept short because the stalled answer has to run into it; the "1000 ms" expected in the
    // failure table is this value.
    r.read_timeout = std::chrono::seconds(1);
    return r;
  }
  LoopbackStore store;
};

TEST_F(HttpClientTest, BodiesArriveWholeInPiecesOfAtMostAChunk) {
  const std::string large = bytes_of(600'000);
  store.put("/sized", {.body = large});
  store.put("/chunked", {.body = large, .announce_length = false});
  store.put("/empty", {.body = ""});
  struct Case {
    const char* path;
    std::optional<std::uint64_t> announced;
    std::size_t size;
  };
  // A missing length and a length of 0 are different answers: the chunked body must announce
  // nullopt, the empty one 0.
  for (const Case& c : {Case{"/sized", 600'000, 600'000}, Case{"/chunked", std::nullopt, 600'000},
                        Case{"/empty", 0, 0}}) {
    SCOPED_TRACE(c.path);
    Collector got;
    auto done = http_get_streamed(request(c.path), got);
    ASSERT_TRUE(done.has_value()) << done.error().error.full_text();
    EXPECT_TRUE(got.began);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.announced, c.announced);
    EXPECT_EQ(got.body, large.substr(0, c.size));
    EXPECT_LE(got.largest_piece, kChunkBytes);
  }
}

TEST_F(HttpClientTest, FailuresSayWhereTheyHappened) {
  store.put("/missing", {.status = 404});
  store.put("/broken", {.body = "oops", .status = 500});
  // The length announced is 500'000 but the connection ends after 300'000, so libcurl reports the
  // missing 200'000 bytes.
  store.put("/short", {.body = bytes_of(500'000), .cut_after = 300'000});
  store.put("/stalled", {.body = bytes_of(1000), .cut_after = 10, .stall = true});
  store.put("/ok", {.body = bytes_of(700'000)});
  struct Case {
    const char* path;
    FailedStage stage;
    const char* message_part;
  };
  const Case cases[] = {
      {"/missing", FailedStage::request, "HTTP status 404"},
      {"/broken", FailedStage::request, "HTTP status 500"},
      {"/short", FailedStage::body, "bytes remaining to read"},
      {"/stalled", FailedStage::body, "nothing arrived for 1000 ms"},
      {"/ok", FailedStage::receiver, "disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Collector got;
    // Set for every row, though only /ok is meant to reach it. The 300'000 bytes of /short must
    // therefore give fewer than two pieces before the cut, and the 700'000 of /ok at least two.
    // Changing these sizes or kChunkBytes can move a failure to another stage.
    got.refuse_piece = 2;
    auto done = http_get_streamed(request(c.path), got);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().stage, c.stage) << done.error().error.full_text();
    EXPECT_NE(done.error().error.full_text().find(c.message_part), std::string::npos)
        << done.error().error.full_text();
  }
  // Nothing listens on port 1.
  HttpRequest closed = request("/x");
  closed.url = "http://127.0.0.1:1/x";
  Collector got;
  auto refused = http_get_streamed(closed, got);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().stage, FailedStage::request);
  // With no connection there is no status to report, so begin() must not have been called.
  EXPECT_FALSE(got.began);
}

// A panic in the receiver never unwinds through libcurl (it would end the process): the
// transfer stops at once and the panic goes on from our own call, to be caught where
// panics are.
TEST_F(HttpClientTest, APanicInTheReceiverGoesOnFromOurCallNotThroughCurl) {
  store.put("/ok", {.body = bytes_of(700'000)});
  Collector got;
  got.panic_piece = 2;
  EXPECT_THROW((void)http_get_streamed(request("/ok"), got), Panic);
  EXPECT_EQ(got.pieces, 2u);  // no piece was handed on after it
  // The client works on.
  Collector again;
  // A new Collector has panic_piece 0, so the same address now has to arrive whole.
  EXPECT_TRUE(http_get_streamed(request("/ok"), again).has_value());
  EXPECT_EQ(again.body.size(), 700'000u);
}

TEST_F(HttpClientTest, RedirectsAreFollowedUnderTheSamePolicy) {
  store.put("/final", {.body = "the file"});
  store.put("/hop2", {.status = 301, .location = "/final"});
  // One hop gives a full address and the next only a path, so both forms of Location are followed.
  store.put("/hop1", {.location = store.url("/hop2")});
  // /loop0 to /loop5 each point to the next, so reaching /loop6 would take six redirects, one more
  // than the limit of five.
  for (int i = 0; i < 6; ++i) {
    store.put("/loop" + std::to_string(i), {.location = "/loop" + std::to_string(i + 1)});
  }
  store.put("/loop6", {.body = "too far"});
  // A redirect that leaves for plain HTTP elsewhere is refused before any connection.
  store.put("/away", {.location = "http://192.0.2.1/model.onnx"});

  Collector got;
  ASSERT_TRUE(http_get_streamed(request("/hop1"), got).has_value());
  EXPECT_EQ(got.body, "the file");

  Collector looped;
  auto too_many = http_get_streamed(request("/loop0"), looped);
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(too_many.error().error.plain_text(), "too many redirects (more than 5)");
  // Neither a redirect's own body nor the "too far" of /loop6 may have been handed on.
  EXPECT_TRUE(looped.body.empty());

  Collector away;
  // The request allows plain HTTP to loopback, and its first address passes on that ground. The
  // refusal shows that the permission is judged again for the redirect's target.
  auto left = http_get_streamed(request("/away"), away);
  ASSERT_FALSE(left.has_value());
  EXPECT_EQ(left.error().error.full_text(),
            "redirect: refusing http://192.0.2.1/model.onnx: only HTTPS addresses may be fetched");
}

TEST_F(HttpClientTest, MemoryGetsAnswerAnyStatusAndSendTheCallersHeaders) {
  store.put("/echo", {.custom = [](const httplib::Request& req, httplib::Response& res) {
                        res.set_content(req.get_header_value("User-Agent") + "|" +
                                            req.get_header_value("Accept-Language"),
                                        "text/plain");
                      }});
  store.put("/gone", {.body = "not here", .status = 410});
  HttpRequest echo = request("/echo");
  echo.user_agent = "SorviTest/1.0";
  echo.headers = {{"Accept-Language", "fi"}};
  // Starts at 0, so the check below also fails if progress is never reported. The last report must
  // equal the 16 bytes of "SorviTest/1.0|fi".
  std::uint64_t last_progress = 0;
  auto answer = http_get(echo, [&](std::uint64_t done, std::optional<std::uint64_t>) {
    last_progress = done;
  });
  ASSERT_TRUE(answer.has_value()) << answer.error().full_text();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "SorviTest/1.0|fi");
  EXPECT_EQ(last_progress, answer->body.size());

  // Unlike the streamed GET, where 404 and 500 are failures, a GET into memory hands back the
  // status and body for the caller to judge.
  auto gone = http_get(request("/gone"));
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->status, 410);
  EXPECT_EQ(gone->body, "not here");

  HttpRequest plain = request("/echo");
  plain.allow_loopback_http = false;
  auto refused = http_get(plain);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().plain_text(), "GET " + store.url("/echo"));
  // The two are /echo and /gone.
  EXPECT_TRUE(store.requests().size() == 2);  // the refused one never reached the store
}

TEST_F(HttpClientTest, CompressedBodiesArriveDecoded) {
  // The lines repeat every 97, which gives 177'930 bytes that compress well.
  const std::string text = [] {
    std::string out;
    for (int i = 0; i < 20'000; ++i) out += "place " + std::to_string(i % 97) + "\n";
    return out;
  }();
  // Deflated here, and sent as a type the server itself never compresses.
  uLongf deflated_size = compressBound(text.size());
  std::string deflated(deflated_size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflated_size,
                      reinterpret_cast<const Bytef*>(text.data()), text.size(), 9),
            Z_OK);
  // Without this cut the unused end of the buffer would be sent after the compressed stream.
  deflated.resize(deflated_size);
  store.put("/places", {.custom = [deflated](const httplib::Request& req, httplib::Response& res) {
                          // The handler answers 406 unless the client offers exactly these
                          // encodings. http_get does not treat that as an error, so the status
                          // check at the end is what catches it.
                          if (req.get_header_value("Accept-Encoding") != "gzip, deflate") {
                            res.status = 406;
                            return;
                          }
                          res.set_header("Content-Encoding", "deflate");
                          res.set_content(deflated, "application/octet-stream");
                        }});
  HttpRequest compressed = request("/places");
  compressed.accept_compressed = true;
  auto answer = http_get(compressed);
  ASSERT_TRUE(answer.has_value()) << answer.error().full_text();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, text);
}

}  // namespace
}  // namespace sorvi::net
