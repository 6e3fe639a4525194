/*
 * Tests the driver of the image-text worker against a shell script that acts the worker's part
 * from canned files. A test writes the script's output with stream() or query(), lets the driver
 * start it, then checks the results, the files in which the script recorded its input, and whether
 * the process is gone. Stream tests cover one process answering many images; query tests cover one
 * process per text. The canned files must be written before the driver starts the script.
 */
#include "core/ai/clip_worker.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/json_codec.h"
#include "clip_test_data.h"
#include "core/ai/clip_query.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::FakeClipData;

// The provider name comes back in the driver's log lines, where the first test looks for it.
constexpr const char* kReady = R"({"ready": true, "provider": "FakeEP"})";
// The path in this answer is fixed, whatever image was asked for. Its embedding has three numbers,
// the length against which the embedding test measures later answers.
constexpr const char* kBeach =
    R"({"image_path": "/a.jpg", "smart_labels": [{"label": "beach", "score": 0.93}, )"
    R"({"label": "on_water", "score": 0.2}], "indoor_outdoor": "outdoor", )"
    R"("indoor_outdoor_confidence": 0.88, "image_embedding": [0.6, 0.8, 0.1]})";

// Signal 0 sends nothing and just tests whether the process exists; ESRCH is the one error that
// means it does not. A child that has ended but was not waited for still exists, so false also
// proves that it was reaped.
bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Text after the last newline is dropped: "a\nb" gives just "a". Comparing recorded requests
// through this therefore also requires the last request to end in a newline.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// One worker for many images: the configuration first, then one request line and one
// answer line per image, each answer read as the protocol says.
TEST(ClipWorkerDriver, ConfiguresOnceThenOneLinePerImage) {
  FakeClipData fake;
  // One answer per image, in order: a full one, a failed image, one without a verdict or
  // embedding, an empty label list, and no list at all.
  fake.stream(kReady,
              {kBeach, R"({"image_path": "/broken.jpg", "error": "cannot identify image file"})",
               R"({"image_path": "/c.jpg", "smart_labels": [{"label": "dining", "score": 0.5}]})",
               R"({"image_path": "/d.jpg", "smart_labels": []})", R"({"image_path": "/e.jpg"})"});
  ::setenv("PYTHONPATH", "/somewhere/else", 1);
  // The backslash must be escaped in the JSON request, and the accented name must go out as plain
  // UTF-8; the recorded requests below show both.
  const std::vector<fs::path> images = {"C:\\a.jpg", "/broken.jpg", "/photos/été.jpg", "/d.jpg",
                                        "/e.jpg"};
  ::testing::internal::CaptureStderr();
  Result<std::vector<ClipImageResult>> results =
      run_clip_on_images(fake.data_dir(), fake.settings(), images);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ::unsetenv("PYTHONPATH");
  ASSERT_TRUE(results) << results.error().full_text();
  ASSERT_EQ(results->size(), 5u);

  const ClipImageResult& beach = (*results)[0];
  EXPECT_FALSE(beach.failed());
  EXPECT_EQ(beach.image_path, "/a.jpg");  // as the worker echoed it
  ASSERT_TRUE(beach.labels);
  ASSERT_EQ(beach.labels->size(), 2u);
  EXPECT_EQ((*beach.labels)[1].label, "on_water");
  EXPECT_EQ((*beach.labels)[1].score, 0.2);
  EXPECT_EQ(beach.indoor_outdoor, "outdoor");
  EXPECT_EQ(beach.indoor_outdoor_confidence, 0.88);
  EXPECT_EQ(beach.image_embedding, (std::vector<float>{0.6f, 0.8f, 0.1f}));

  // An image the worker could not read is an entry in the list and not a failure of the call, so
  // the images after it still get their answers.
  EXPECT_TRUE((*results)[1].failed());
  EXPECT_EQ((*results)[1].image_path, "/broken.jpg");
  EXPECT_EQ((*results)[1].error, "cannot identify image file");
  EXPECT_FALSE((*results)[1].labels);
  EXPECT_EQ((*results)[2].indoor_outdoor, "unknown");  // no verdict in the answer
  EXPECT_EQ((*results)[2].indoor_outdoor_confidence, 0.0);
  EXPECT_FALSE((*results)[2].image_embedding);
  ASSERT_TRUE((*results)[3].labels);  // empty, yet an analysis
  EXPECT_TRUE((*results)[3].labels->empty());
  EXPECT_FALSE((*results)[4].labels);  // none sent at all
  // An empty label list still yields an analysis; a missing list yields none.
  EXPECT_TRUE(analysis_of((*results)[3]));
  EXPECT_FALSE(analysis_of((*results)[4]));

  const std::string config = fake.file("config");
  // Compared as text, so the order of the keys matters here as well as their values. The images
  // list is empty because the images follow as separate request lines.
  EXPECT_TRUE(config.starts_with(R"({"model_dir":")" + clip_model_dir(fake.data_dir()).string() +
                                 R"(","stream":true,"images":[],"taxonomy":[{"slug":"wedding",)"));
  EXPECT_TRUE(config.ends_with(R"("min_score":0.12,"min_relative_to_peak":0.22,"top_k":5})"
                               "\n"));
  Result<Json> parsed = parse_json_line(config);
  ASSERT_TRUE(parsed);
  // With 23 entries, index 22 below is the last one, so both ends of the taxonomy are checked.
  EXPECT_EQ((*parsed)["taxonomy"].size(), 23u);
  EXPECT_EQ((*parsed)["taxonomy"][22]["slug"], "technical_reference");
  EXPECT_EQ((*parsed)["io_prompts"].size(), 2u);
  EXPECT_EQ(lines_of(fake.file("requests")),
            (std::vector<std::string>{
                R"({"imagePath":"C:\\a.jpg"})", R"({"imagePath":"/broken.jpg"})",
                R"({"imagePath":"/photos/été.jpg"})", R"({"imagePath":"/d.jpg"})",
                R"({"imagePath":"/e.jpg"})"}));
  EXPECT_EQ(fake.file("env"), "unset 1\n");  // our PYTHONPATH stays out; UTF-8 mode on
  EXPECT_NE(log.find("[clip] stream worker ready provider=FakeEP\n"), std::string::npos) << log;
  // The total time varies between runs, so the expected text stops just before it.
  EXPECT_NE(log.find("[clip] python worker done provider=FakeEP images=5 total_ms="),
            std::string::npos)
      << log;
  EXPECT_FALSE(running(fake.pid()));  // the worker ended with the call
}

// After the worker dies every remaining image fails, and the call itself still
// succeeds. The first failure is the read that meets the end of the worker's output;
// for the later ones the write may already fail (the worker's input is closed), which
// tells the same: the worker has ended, so that its owner knows to start a new one.
TEST(ClipWorkerDriver, AWorkerThatDiesFailsEveryImageLeft) {
  FakeClipData fake;
  // Two answers and then the end: results 0 and 1 succeed, 2 to 4 fail.
  fake.stream(kReady, {kBeach, kBeach, "EXIT"});
  const std::vector<fs::path> images = {"/1.jpg", "/2.jpg", "/3.jpg", "/4.jpg", "/5.jpg"};
  ::testing::internal::CaptureStderr();
  Result<std::vector<ClipImageResult>> results =
      run_clip_on_images(fake.data_dir(), fake.settings(), images);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(results) << results.error().full_text();
  ASSERT_EQ(results->size(), 5u);
  EXPECT_FALSE((*results)[0].failed());
  EXPECT_FALSE((*results)[1].failed());
  for (std::size_t i = 2; i < 5; ++i) {
    SCOPED_TRACE(i);
    // No answer came back with a path in it, so a failed result carries the path that was
    // requested.
    EXPECT_EQ((*results)[i].image_path, images[i].string());
    // An exit status of 0 is still a failure here, since images were left unanswered. All three
    // results have the same text, whether the write or the read failed.
    EXPECT_EQ((*results)[i].error,
              "CLIP worker exited unexpectedly: exit status 0; nothing on its standard error");
  }
  // The count covers all images handed in, including the three that failed.
  EXPECT_NE(log.find("images=5 total_ms="), std::string::npos) << log;
}

// A worker that ended before its ready line failed with "parse CLIP worker ready line"
// and no word of why, though its standard error said it.
TEST(ClipWorkerDriver, StartFailures) {
  struct Case {
    const char* name;
    std::string ready;
    std::string error;  // empty: the worker starts
    // The default lets cases with a silent worker leave this out.
    std::string stderr_text = "";
  };
  // A false ready flag and a missing one give the same error, but a missing provider is accepted.
  // The crash case expects the worker's standard error inside the message, without its final
  // newline.
  const std::vector<Case> cases = {
      {"ready false", R"({"ready": false, "provider": "FakeEP"})",
       "CLIP worker did not report ready"},
      {"no ready key", R"({"provider": "FakeEP"})", "CLIP worker did not report ready"},
      {"ends while loading", "EXIT",
       "CLIP worker exited before it was ready: exit status 1; nothing on its standard error"},
      {"a module missing", "CRASH",
       "CLIP worker exited before it was ready: exit status 1; its standard error ended with: "
       "Traceback (most recent call last):\nModuleNotFoundError: No module named 'onnxruntime'",
       "Traceback (most recent call last):\nModuleNotFoundError: No module named "
       "'onnxruntime'\n"},
      {"not a ready line", "loading...", "parse CLIP worker ready line"},
      {"no provider", R"({"ready": true})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new data directory for each case, so no pid or output file of an earlier worker can be
    // mistaken for this one's.
    FakeClipData fake;
    fake.stream(c.ready, {});
    sorvi::testing::write_file(fake.fake_dir() / "stderr", c.stderr_text);
    Result<ClipWorker> worker = run_clip_worker(fake.data_dir(), fake.settings());
    if (c.error.empty()) {
      ASSERT_TRUE(worker) << worker.error().full_text();
      // The ready line named no provider, so the driver fills in this word.
      EXPECT_EQ(worker->provider(), "unknown");
      continue;
    }
    ASSERT_FALSE(worker);
    EXPECT_EQ(worker.error().plain_text(), c.error);
    EXPECT_FALSE(running(fake.pid()));  // killed and waited for, whatever went wrong
  }
}

TEST(ClipWorkerDriver, OneImageAnalysis) {
  struct Case {
    const char* name;
    std::string answer;
    std::string error;  // empty: an analysis
  };
  // An empty label list passes while a missing one is an error. The refused request carries no
  // image_path, so it fails as an unreadable answer and its own error text is not shown. The
  // invalid byte \xff fails one step earlier, at reading the line.
  const std::vector<Case> cases = {
      {"labels", kBeach, ""},
      {"no labels", R"({"image_path": "/x.jpg", "smart_labels": []})", ""},
      {"image failed", R"({"image_path": "/x.jpg", "error": "cannot identify image file"})",
       "Python CLIP worker failed for /x.jpg: cannot identify image file"},
      {"no labels list", R"({"image_path": "/x.jpg", "indoor_outdoor": "indoor"})",
       "Python CLIP worker returned an empty analysis"},
      {"request refused", R"({"error": "missing imagePath"})",
       "Python CLIP worker failed for /x.jpg: parse CLIP worker response"},
      {"not UTF-8", "{\"image_path\": \"/x\xff.jpg\"}",
       "Python CLIP worker failed for /x.jpg: read CLIP worker response"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClipData fake;
    fake.stream(kReady, {c.answer});
    Result<ClipAnalysis> analysis =
        analyze_image_with_clip(fake.data_dir(), fake.settings(), "/x.jpg");
    if (c.error.empty()) {
      ASSERT_TRUE(analysis) << analysis.error().full_text();
      continue;
    }
    ASSERT_FALSE(analysis);
    EXPECT_EQ(analysis.error().plain_text(), c.error);
  }

  FakeClipData fake;
  fake.stream(kReady, {});
  // With no images the call succeeds without starting a process; started() looks for the pid file
  // that the script writes.
  Result<std::vector<ClipImageResult>> none =
      run_clip_on_images(fake.data_dir(), fake.settings(), {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(fake.started());
}

TEST(ClipQuery, EmbedsTheTrimmedTextInOneRun) {
  FakeClipData fake(FakeClipData::kQuery);
  fake.query("{\"provider\": \"cpu\", \"query_embedding\": [0.6, 0.8]}\n", "", 0);
  // The outer blanks and the newline are trimmed, while the space between the two words must
  // survive.
  Result<std::vector<float>> embedding =
      clip_embed_query(fake.data_dir(), fake.settings(), "  sea été \n");
  ASSERT_TRUE(embedding) << embedding.error().full_text();
  EXPECT_EQ(*embedding, (std::vector<float>{0.6f, 0.8f}));
  // The request is the whole input of the run, with no newline after it, unlike the request lines
  // of the stream worker.
  EXPECT_EQ(fake.file("query"), R"({"embed_query":"sea été","model_dir":")" +
                                    clip_model_dir(fake.data_dir()).string() + "\"}");
  EXPECT_EQ(fake.file("env"), "unset 1\n");
}

TEST(ClipQuery, Failures) {
  struct Case {
    const char* name;
    std::string out, err;
    int exit_code;
    std::string error;
  };
  // On a non-zero exit the message is built from standard error with the blank lines at its end
  // removed. With exit code 0 the output is judged instead, and a missing embedding counts the
  // same as an empty one.
  const std::vector<Case> cases = {
      {"non-zero exit", "", "Traceback (most recent call last):\n  ...\nValueError: boom\n\n", 1,
       "clip embed_query failed: Traceback (most recent call last):\n  ...\nValueError: boom"},
      {"not an answer", "nonsense\n", "", 0, "parse embed_query JSON"},
      {"no embedding", "{\"provider\": \"cpu\"}\n", "", 0,
       "clip embed_query returned empty vector"},
      {"empty embedding", "{\"query_embedding\": []}\n", "", 0,
       "clip embed_query returned empty vector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClipData fake(FakeClipData::kQuery);
    fake.query(c.out, c.err, c.exit_code);
    ::testing::internal::CaptureStderr();
    Result<std::vector<float>> embedding =
        clip_embed_query(fake.data_dir(), fake.settings(), "sea");
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(embedding);
    EXPECT_EQ(embedding.error().plain_text(), c.error);
    // The text is cut at its first blank line, which leaves the traceback without its trailing
    // newlines. Cases without diagnostics search for an empty text, which is found in any log.
    EXPECT_NE(log.find(c.err.substr(0, c.err.find("\n\n"))), std::string::npos);  // echoed
  }

  FakeClipData fake(FakeClipData::kQuery);
  Result<std::vector<float>> blank = clip_embed_query(fake.data_dir(), fake.settings(), " \t ");
  // Blank text is refused before any process is started, so this fake needs no canned output.
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().plain_text(), "empty query");
  EXPECT_FALSE(fake.started());
}

// A worker that hangs or floods is stopped when a limit passes: the call fails saying
// so, and the worker is gone at once; every later request on it fails too. (A fake
// that must first say it is ready gets all the time it needs.)
TEST(ClipWorkerDriver, WorkersThatHangOrFloodAreStopped) {
  using namespace std::chrono_literals;
  // Each case lets one limit be met: a hang gets a wait of 300 ms, while the floods get 60 s so
  // that the line length stops them first.
  const struct {
    const char* name;
    std::string ready, answer;
    std::chrono::milliseconds ready_time, answer_time;
    std::string message;
  } cases[] = {
      {"no ready line", "HANG", "", 300ms, 60s,
       "CLIP worker was not ready within 0.3 s; it was stopped"},
      {"no end to the ready line", "FLOOD", "", 60s, 60s,
       "CLIP worker wrote a line longer than 64 KiB; it was stopped"},
      {"no answer", kReady, "HANG", 60s, 300ms,
       "CLIP worker did not answer within 0.3 s; it was stopped"},
      {"no end to the answer", kReady, "FLOOD", 60s, 60s,
       "CLIP worker wrote a line longer than 64 KiB; it was stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClipData fake;
    // A good answer is queued behind the bad one, so the second image fails because the worker was
    // stopped, not for want of an answer.
    fake.stream(c.ready, {c.answer, kBeach});
    // 64 << 10 is 65,536 bytes, reported as 64 KiB in the messages.
    fake.limits() = {
        .ready_time = c.ready_time, .answer_time = c.answer_time, .max_line_bytes = 64 << 10};
    Result<ClipWorker> worker = run_clip_worker(fake.data_dir(), fake.settings());
    // An empty answer marks the cases that already fail at the ready line, where there is no
    // worker to ask.
    if (c.answer.empty()) {
      ASSERT_FALSE(worker);
      EXPECT_EQ(worker.error().plain_text(), c.message);
      EXPECT_FALSE(running(fake.pid()));
      continue;
    }
    ASSERT_TRUE(worker) << worker.error().full_text();
    for (const char* image : {"/a.jpg", "/b.jpg"}) {
      Result<ClipImageResult> result = clip_worker_analyze(*worker, image);
      ASSERT_FALSE(result);
      // The second image gets the same message as the first: the worker object remembers why it
      // was stopped.
      EXPECT_EQ(result.error().plain_text(), c.message);
      EXPECT_FALSE(running(fake.pid()));  // before its owner drops it
    }
  }
}

// The image embeddings of one worker have one length: an empty one, or one of another
// length than the first, fails its image instead of being stored where no search finds
// it.
TEST(ClipWorkerDriver, EmbeddingsOfAnotherLengthFailTheirImage) {
  FakeClipData fake;
  // The embeddings have 3, 2, 0 and 3 numbers. The first sets the length; the two bad ones neither
  // change it nor end the worker, so the last image succeeds.
  fake.stream(kReady,
              {kBeach, R"({"image_path": "/b.jpg", "smart_labels": [], "image_embedding": [1, 0]})",
               R"({"image_path": "/c.jpg", "smart_labels": [], "image_embedding": []})", kBeach});
  const std::vector<fs::path> images = {"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg"};
  Result<std::vector<ClipImageResult>> results =
      run_clip_on_images(fake.data_dir(), fake.settings(), images);
  ASSERT_TRUE(results) << results.error().full_text();
  ASSERT_EQ(results->size(), 4u);
  EXPECT_FALSE((*results)[0].failed());
  EXPECT_EQ((*results)[1].error, "CLIP worker sent an embedding of 2 numbers after ones of 3");
  EXPECT_EQ((*results)[2].error, "CLIP worker sent an empty embedding");
  EXPECT_FALSE((*results)[3].failed());
}

// A query run that hangs or floods is stopped the same way.
TEST(ClipQuery, RunsThatHangOrFloodAreStopped) {
  using namespace std::chrono_literals;
  const struct {
    const char* name;
    std::string out, err;
    std::string message;
  } cases[] = {
      {"no end", "HANG", "", "CLIP worker did not finish within 0.5 s; it was stopped"},
      {"endless answer", "FLOOD", "",
       "CLIP worker wrote a line longer than 64 KiB; it was stopped"},
      {"endless diagnostics", "{}", "FLOOD",
       "CLIP worker wrote more than 4 KiB to standard error; it was stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClipData fake(FakeClipData::kQuery);
    fake.query(c.out, c.err, 0);
    // Only the run that hangs meets its time limit.
    const bool hangs = c.out == "HANG";
    // A query has no ready line, so its one time limit is the sum of both waits: 200 ms + 300 ms
    // gives the 0.5 s in the message. The flooding runs get 120 s and meet a size limit first.
    fake.limits() = {.ready_time = hangs ? 200ms : 60s,
                     .answer_time = hangs ? 300ms : 60s,
                     .max_line_bytes = 64 << 10,
                     .max_log_bytes = 4 << 10};
    Result<std::vector<float>> embedding =
        clip_embed_query(fake.data_dir(), fake.settings(), "sea");
    ASSERT_FALSE(embedding);
    EXPECT_EQ(embedding.error().plain_text(), c.message);
    // The time limit can pass before the script has written its pid file, and pid() would then
    // have nothing to read.
    if (fake.started()) {
      EXPECT_FALSE(running(fake.pid()));
    }
  }
}

}  // namespace
}  // namespace sorvi::ai
