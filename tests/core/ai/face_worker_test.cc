// The face worker's driver against stand-in workers: small Python scripts that answer
// the way a real worker does, or fail the ways one can.

#include "core/ai/face_worker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "base/json_codec.h"
#include "core/ai/face_models.h"
#include "testing/scratch_dir.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using sorvi::testing::ScratchDir;
using sorvi::testing::write_file;

constexpr const char* kPython = "/usr/bin/python3";

// A Python string literal of the text (JSON's form is one).
std::string py_text(const std::string& text) { return to_json_text(text); }

// True when `pid` is no child of ours any more: it was waited for.
bool reaped(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

class FaceWorkerDriver : public ::testing::Test {
 protected:
  // A stand-in worker: the Python body runs with `sys`, `json` and `os` imported.
  WorkerProgram stand_in(const std::string& body) {
    const fs::path script = scratch_ / ("worker" + std::to_string(++scripts_) + ".py");
    write_file(script, "import json, os, sys\n" + body);
    return {kPython, script};
  }

  // A stand-in stream worker that reports ready, then answers each request line with
  // `answer` (a Python expression over the request text `line`).
  WorkerProgram streaming(const std::string& answer) {
    return stand_in(
        "print(json.dumps({'ready': True, 'provider': 'CPUExecutionProvider'}), flush=True)\n"
        "for line in sys.stdin:\n"
        "    print(" +
        answer + ", flush=True)\n");
  }

  Result<FaceWorker> start(const WorkerProgram& program, const WorkerLimits& limits = {}) {
    return start_face_stream_worker(program, scratch_.path(), limits);
  }

  Result<std::vector<PythonFaceRecord>> run_once(const WorkerProgram& program, std::int64_t id,
                                                 const fs::path& image,
                                                 const WorkerLimits& limits = {}) {
    return run_face_worker(program, scratch_.path(), limits, id, image);
  }

  ScratchDir scratch_;
  int scripts_ = 0;
};

TEST_F(FaceWorkerDriver, ReadyLinesThatStartAWorker) {
  const struct {
    const char* name;
    std::string first_line;
    std::string provider;
  } cases[] = {
      {"provider named", R"({"ready": true, "provider": "CPUExecutionProvider"})",
       "CPUExecutionProvider"},
      {"no provider", R"({"ready": true})", "unknown"},
      {"null provider", R"({"ready": true, "provider": null})", "unknown"},
      {"padded, CR LF", "   {\"ready\": true, \"provider\": \"X\"}  \r", "X"},
      {"unknown keys", R"({"ready": true, "version": 3})", "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<FaceWorker> worker = start(stand_in("sys.stdout.write(" + py_text(c.first_line) +
                                               " + '\\n')\n"
                                               "sys.stdout.flush()\nsys.stdin.read()\n"));
    ASSERT_TRUE(worker) << worker.error().full_text();
    EXPECT_EQ(worker->provider(), c.provider);
  }
}

// A worker that ended before its ready line failed with "parse face worker ready line"
// and no word of why, though its standard error said it.
TEST_F(FaceWorkerDriver, ReadyLinesThatDoNot) {
  const struct {
    const char* name;
    std::string body;
    std::string message;
  } cases[] = {
      {"ends without a line", "sys.exit(1)\n",
       "face worker exited before it was ready: exit status 1; nothing on its standard error"},
      {"a module missing",
       "sys.stderr.write('Traceback (most recent call last):\\n'\n"
       "                 \"ModuleNotFoundError: No module named 'onnxruntime'\\n\")\n"
       "sys.exit(1)\n",
       "face worker exited before it was ready: exit status 1; its standard error ended with: "
       "Traceback (most recent call last):\nModuleNotFoundError: No module named 'onnxruntime'"},
      {"killed while loading", "os.kill(os.getpid(), 9)\n",
       "face worker exited before it was ready: signal 9 (SIGKILL); nothing on its standard "
       "error"},
      {"half a line, then the end", "sys.stdout.write('{\"rea')\nsys.stdout.flush()\nsys.exit(3)\n",
       "face worker exited before it was ready: exit status 3; nothing on its standard error"},
      {"not JSON", "print('loading...', flush=True)\nsys.stdin.read()\n",
       "parse face worker ready line"},
      {"ready twice", "print('{\"ready\": true, \"ready\": true}', flush=True)\nsys.stdin.read()\n",
       "parse face worker ready line"},
      {"ready false", "print(json.dumps({'ready': False}), flush=True)\nsys.stdin.read()\n",
       "face worker did not report ready"},
      {"ready absent", "print('{}', flush=True)\nsys.stdin.read()\n",
       "face worker did not report ready"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<FaceWorker> worker = start(stand_in(c.body));
    ASSERT_FALSE(worker);
    EXPECT_EQ(worker.error().plain_text(), c.message);
  }
}

TEST_F(FaceWorkerDriver, AWorkerThatIsNotReadyIsKilledAndWaitedFor) {
  // It would otherwise sleep for a minute: the kill is what ends it.
  const fs::path pid_file = scratch_ / "pid";
  Result<FaceWorker> worker = start(stand_in("open(" + py_text(pid_file.string()) +
                                             ", 'w').write(str(os.getpid()))\n"
                                             "print(json.dumps({'ready': False}), flush=True)\n"
                                             "import time\ntime.sleep(60)\n"));
  ASSERT_FALSE(worker);
  EXPECT_TRUE(reaped(std::stoi(sorvi::testing::read_file(pid_file))));
}

TEST_F(FaceWorkerDriver, StartsTheScriptWithTheModelsOfTheDataDirectory) {
  Result<FaceWorker> worker = start(stand_in(
      "print(json.dumps({'ready': True, 'provider': ' '.join(sys.argv[1:])}), flush=True)\n"
      "sys.stdin.read()\n"));
  ASSERT_TRUE(worker) << worker.error().full_text();
  EXPECT_EQ(worker->provider(), "--det-model " + yunet_model_path(scratch_.path()).string() +
                                    " --rec-model " +
                                    recognizer_model_path(scratch_.path()).string() + " --stream");
}

TEST_F(FaceWorkerDriver, ARequestIsOneCompactLineInUtf8AndItsAnswerTheFaces) {
  // The stand-in reports the request it received as the provider of its one face.
  Result<FaceWorker> worker =
      start(streaming("json.dumps({'faces': [{'bbox': [1, 2.5, 3, 4], 'embedding': [0.6, 0.8]},"
                      " {'bbox': [5, 6, 7, 8], 'embedding': [0, 1]}], 'echo': line})"));
  ASSERT_TRUE(worker) << worker.error().full_text();
  Result<std::vector<PythonFaceRecord>> faces =
      face_stream_request(*worker, "/photos/été \"1\".jpg");
  ASSERT_TRUE(faces) << faces.error().full_text();
  ASSERT_EQ(faces->size(), 2u);
  EXPECT_EQ((*faces)[0].bbox, (std::array<float, 4>{1, 2.5f, 3, 4}));
  EXPECT_EQ((*faces)[0].embedding, (std::vector<float>{0.6f, 0.8f}));
  EXPECT_EQ((*faces)[1].embedding, (std::vector<float>{0, 1}));

  Result<FaceWorker> echoing = start(streaming("json.dumps({'faces': [], 'error': line})"));
  ASSERT_TRUE(echoing);
  Result<std::vector<PythonFaceRecord>> echoed = face_stream_request(*echoing, "/photos/été.jpg");
  ASSERT_FALSE(echoed);
  EXPECT_EQ(echoed.error().plain_text(),
            "Python face worker failed for /photos/été.jpg: {\"imagePath\":\"/photos/été.jpg\"}\n");
}

TEST_F(FaceWorkerDriver, AnswersThatAreFailures) {
  const struct {
    const char* name;
    std::string answer;
    std::string message;
  } cases[] = {
      {"error beside faces",
       "json.dumps({'faces': [{'bbox': [1, 2, 3, 4], 'embedding': [1]}], 'error': 'boom'})",
       "Python face worker failed for /a.jpg: boom"},
      {"null faces", "json.dumps({'faces': None})", "parse face worker response"},
      {"three numbers in a box", "json.dumps({'faces': [{'bbox': [1, 2, 3], 'embedding': []}]})",
       "parse face worker response"},
      {"text after the answer", "json.dumps({'faces': []}) + ' {}'", "parse face worker response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<FaceWorker> worker = start(streaming(c.answer));
    ASSERT_TRUE(worker) << worker.error().full_text();
    Result<std::vector<PythonFaceRecord>> faces = face_stream_request(*worker, "/a.jpg");
    ASSERT_FALSE(faces);
    EXPECT_EQ(faces.error().plain_text(), c.message);
  }
  Result<FaceWorker> worker = start(streaming("json.dumps({'faces': []})"));
  ASSERT_TRUE(worker);
  Result<std::vector<PythonFaceRecord>> none = face_stream_request(*worker, "/a.jpg");
  ASSERT_TRUE(none) << none.error().full_text();
  EXPECT_TRUE(none->empty());
}

TEST_F(FaceWorkerDriver, AWorkerKilledMidRequestGivesTheErrorAndLeavesNoZombie) {
  // The stand-in reads the request and dies before answering.
  Result<FaceWorker> worker =
      start(stand_in("print(json.dumps({'ready': True}), flush=True)\n"
                     "sys.stdin.readline()\n"
                     "import signal\nos.kill(os.getpid(), signal.SIGKILL)\n"));
  ASSERT_TRUE(worker) << worker.error().full_text();
  const pid_t pid = worker->process_id();
  Result<std::vector<PythonFaceRecord>> faces = face_stream_request(*worker, "/a.jpg");
  ASSERT_FALSE(faces);
  EXPECT_EQ(faces.error().plain_text(),
            "face worker exited unexpectedly: signal 9 (SIGKILL); nothing on its standard error");

  // The next request finds the pipe broken (or, had the write slipped in before the
  // process was fully gone, the output ended): an error either way.
  Result<std::vector<PythonFaceRecord>> again = face_stream_request(*worker, "/b.jpg");
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().plain_text() == "write face worker request" ||
              again.error().plain_text().starts_with("face worker exited unexpectedly"))
      << again.error().full_text();

  worker = fail("dropped");  // the worker goes: killed (already dead) and waited for
  EXPECT_TRUE(reaped(pid));
}

// A worker that ends in the middle of an answer says how it ended and what it wrote
// last, not just that it ended: a traceback's last lines (the end of a long log, from
// a line start), or the signal that killed it.
TEST_F(FaceWorkerDriver, AWorkerThatEndsMidAnswerSaysHowAndWhy) {
  const std::string ready =
      "print(json.dumps({'ready': True}), flush=True)\nsys.stdin.readline()\n";
  const struct {
    const char* name;
    std::string body;
    std::string begins, ends;
  } cases[] = {
      {"a traceback", "raise MemoryError('no room for the picture')\n",
       "face worker exited unexpectedly: exit status 1; its standard error ended with: "
       "Traceback (most recent call last):\n",
       "MemoryError: no room for the picture"},
      // Only the last few kilobytes, from a line start.
      {"a long log, then an exit",
       "for i in range(5000): print(f'[face-py] step {i:04}', file=sys.stderr)\n"
       "print('[face-py] giving up', file=sys.stderr)\nsys.exit(3)\n",
       "face worker exited unexpectedly: exit status 3; its standard error ended with: "
       "[face-py] step ",
       "[face-py] step 4999\n[face-py] giving up"},
      {"silence", "os._exit(0)\n",
       "face worker exited unexpectedly: exit status 0; nothing on its standard error", ""},
      {"a kill", "import signal\nos.kill(os.getpid(), signal.SIGTERM)\n",
       "face worker exited unexpectedly: signal 15 (SIGTERM); nothing on its standard error", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<FaceWorker> worker = start(stand_in(ready + c.body));
    ASSERT_TRUE(worker) << worker.error().full_text();
    ::testing::internal::CaptureStderr();
    Result<std::vector<PythonFaceRecord>> faces = face_stream_request(*worker, "/a.jpg");
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(faces);
    const std::string message = faces.error().plain_text();
    EXPECT_TRUE(message.starts_with(c.begins)) << message;
    EXPECT_TRUE(message.ends_with(c.ends)) << message;
    EXPECT_LT(message.size(), 5000u);
    // What the worker wrote reached our standard error too.
    EXPECT_EQ(log.empty(), c.ends.empty()) << log;
  }
}

// A stream worker that writes to its standard error without end (2 MB before its ready
// line, then on and on) is heard up to its budget, then dropped with a line that says
// how much was, while its answers still come: neither our disk nor our memory fills,
// and the worker never blocks on the pipe.
TEST_F(FaceWorkerDriver, AChattyWorkerIsHeardWithinItsBudget) {
  const WorkerProgram chatty = stand_in(
      "import threading\n"
      "def chatter():\n"
      "    while True: sys.stderr.write('[face-py] ' + 'x' * 90 + '\\n')\n"
      "for i in range(20000): sys.stderr.write('[face-py] ' + 'x' * 90 + '\\n')\n"
      "threading.Thread(target=chatter, daemon=True).start()\n"
      "print(json.dumps({'ready': True}), flush=True)\n"
      "for line in sys.stdin:\n"
      "    print(json.dumps({'faces': []}), flush=True)\n");
  const WorkerLimits limits{.max_log_bytes = 64 << 10};
  ::testing::internal::CaptureStderr();
  {
    Result<FaceWorker> worker = start(chatty, limits);
    ASSERT_TRUE(worker) << worker.error().full_text();
    for (const char* image : {"/a.jpg", "/b.jpg", "/c.jpg"}) {
      Result<std::vector<PythonFaceRecord>> faces = face_stream_request(*worker, image);
      ASSERT_TRUE(faces) << faces.error().full_text();
      EXPECT_TRUE(faces->empty());
    }
  }  // dropped: killed, and the count of what was dropped told
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_LT(log.size(), (64u << 10) + 1024) << log.substr(log.size() - 1024);
  EXPECT_NE(log.find("[face] worker: standard error passed 65536 bytes; the rest of this run's "
                     "is dropped\n"),
            std::string::npos);
  const std::size_t dropped = log.find("[face] worker: dropped ");
  ASSERT_NE(dropped, std::string::npos) << log.substr(log.size() - 1024);
  EXPECT_TRUE(log.ends_with(" bytes of standard error\n")) << log.substr(dropped);
  // Only whole lines were passed on.
  EXPECT_NE(log.find("[face-py] " + std::string(90, 'x') + "\n[face-py] "), std::string::npos);
}

TEST_F(FaceWorkerDriver, OneShotRunsParseTheirOnlyLine) {
  const fs::path args_file = scratch_ / "args";
  const WorkerProgram program =
      stand_in("open(" + py_text(args_file.string()) +
               ", 'w').write(' '.join(sys.argv[1:]))\n"
               "print('[face-py] image ready size=4x4', file=sys.stderr)\n"
               "print(json.dumps({'provider': 'CPUExecutionProvider',"
               " 'faces': [{'bbox': [1, 2, 3, 4], 'embedding': [1, 0]}]}))\n");
  Result<std::vector<PythonFaceRecord>> faces = run_once(program, 7, "/photos/a b.jpg");
  ASSERT_TRUE(faces) << faces.error().full_text();
  ASSERT_EQ(faces->size(), 1u);
  EXPECT_EQ((*faces)[0].bbox, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(sorvi::testing::read_file(args_file),
            "--image /photos/a b.jpg --det-model " + yunet_model_path(scratch_.path()).string() +
                " --rec-model " + recognizer_model_path(scratch_.path()).string());
}

TEST_F(FaceWorkerDriver, OneShotFailures) {
  const struct {
    const char* name;
    std::string body;
    std::string message;
  } cases[] = {
      {"traceback", "raise RuntimeError('no model')\n",
       "Python face worker failed: Traceback (most recent call last):\n"},
      {"no answer", "pass\n", "parse python face worker JSON"},
      {"provider missing", "print(json.dumps({'faces': []}))\n", "parse python face worker JSON"},
      {"two lines", "print('{\"provider\": \"x\", \"faces\": []}')\nprint('{}')\n",
       "parse python face worker JSON"},
      // A run that dies without a word says how it ended rather than nothing.
      {"a silent exit", "sys.exit(4)\n",
       "Python face worker failed: exit status 4; nothing on its standard error"},
      {"a kill", "print('[face-py] loading', file=sys.stderr, flush=True)\n"
       "import signal\nos.kill(os.getpid(), signal.SIGKILL)\n",
       "Python face worker failed: signal 9 (SIGKILL); its standard error ended with: "
       "[face-py] loading"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<PythonFaceRecord>> faces = run_once(stand_in(c.body), 1, "/a.jpg");
    ASSERT_FALSE(faces);
    EXPECT_TRUE(faces.error().plain_text().starts_with(c.message)) << faces.error().plain_text();
  }
  // The whole traceback, trimmed, is the message.
  Result<std::vector<PythonFaceRecord>> faces =
      run_once(stand_in("raise RuntimeError('no model')\n"), 1, "/a.jpg");
  ASSERT_FALSE(faces);
  EXPECT_TRUE(faces.error().plain_text().ends_with("RuntimeError: no model"))
      << faces.error().plain_text();
}

TEST_F(FaceWorkerDriver, AnInterpreterThatCannotStart) {
  const WorkerProgram missing{scratch_ / "no-python", scratch_ / "face_worker.py"};
  Result<FaceWorker> worker = start(missing);
  ASSERT_FALSE(worker);
  EXPECT_EQ(worker.error().full_text(), "spawn python face worker " + missing.interpreter.string() +
                                            ": No such file or directory (os error 2)");
  Result<std::vector<PythonFaceRecord>> faces = run_once(missing, 1, "/a.jpg");
  ASSERT_FALSE(faces);
  EXPECT_EQ(faces.error().full_text(), "run python face worker " + missing.interpreter.string() +
                                           ": No such file or directory (os error 2)");
}

// A worker that hangs or floods costs one failed call: it is stopped and reaped when a
// limit passes, and the message says which. (Stand-ins that must first say they are
// ready get all the time they need; only what they then fail to do is limited.)
TEST_F(FaceWorkerDriver, WorkersThatHangOrFloodAreStopped) {
  using namespace std::chrono_literals;
  const fs::path pid_file = scratch_ / "pid";
  const std::string remember_pid =
      "open(" + py_text(pid_file.string()) + ", 'w').write(str(os.getpid()))\nimport time\n";
  const std::string ready = "print(json.dumps({'ready': True}), flush=True)\n";
  const auto limits = [](std::chrono::milliseconds ready_time,
                         std::chrono::milliseconds answer_time) {
    return WorkerLimits{.ready_time = ready_time,
                        .answer_time = answer_time,
                        .max_line_bytes = 64 << 10,
                        .max_log_bytes = 4 << 10};
  };
  enum class Call { kStart, kRequest, kOneShot };
  const struct {
    const char* name;
    Call call;
    std::string body;
    WorkerLimits limits;
    std::string message;
  } cases[] = {
      {"no ready line", Call::kStart, "time.sleep(600)\n", limits(300ms, 300ms),
       "face worker was not ready within 0.3 s; it was stopped"},
      {"a ready line without end", Call::kStart,
       "while True: sys.stdout.write('x' * 4096); sys.stdout.flush()\n", limits(60s, 60s),
       "face worker wrote a line longer than 64 KiB; it was stopped"},
      {"no answer", Call::kRequest, ready + "time.sleep(600)\n", limits(60s, 300ms),
       "face worker did not answer within 0.3 s; it was stopped"},
      {"an answer without end", Call::kRequest,
       ready +
           "sys.stdin.readline()\nwhile True: sys.stdout.write('[' * 4096); sys.stdout.flush()\n",
       limits(60s, 60s), "face worker wrote a line longer than 64 KiB; it was stopped"},
      {"a run that never ends", Call::kOneShot, "time.sleep(600)\n", limits(200ms, 300ms),
       "face worker did not finish within 0.5 s; it was stopped"},
      {"endless output", Call::kOneShot, "while True: sys.stdout.write('{' * 4096)\n",
       limits(60s, 60s), "face worker wrote a line longer than 64 KiB; it was stopped"},
      {"endless diagnostics", Call::kOneShot, "while True: sys.stderr.write('log line\\n')\n",
       limits(60s, 60s), "face worker wrote more than 4 KiB to standard error; it was stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pid_file);
    const WorkerProgram program = stand_in(remember_pid + c.body);
    std::string message;
    if (c.call == Call::kOneShot) {
      Result<std::vector<PythonFaceRecord>> faces = run_once(program, 1, "/a.jpg", c.limits);
      ASSERT_FALSE(faces);
      message = faces.error().plain_text();
    } else {
      Result<FaceWorker> worker = start(program, c.limits);
      if (c.call == Call::kRequest) {
        ASSERT_TRUE(worker) << worker.error().full_text();
        Result<std::vector<PythonFaceRecord>> faces = face_stream_request(*worker, "/a.jpg");
        ASSERT_FALSE(faces);
        message = faces.error().plain_text();
        // The worker is gone already, before its owner drops it.
        EXPECT_TRUE(reaped(std::stoi(sorvi::testing::read_file(pid_file))));
      } else {
        ASSERT_FALSE(worker);
        message = worker.error().plain_text();
      }
    }
    EXPECT_EQ(message, c.message);
    // (On a loaded machine a short limit may pass before the interpreter even ran.)
    if (const std::string pid = sorvi::testing::read_file(pid_file); !pid.empty()) {
      EXPECT_TRUE(reaped(std::stoi(pid)));
    }
  }
}

// Every embedding of one worker has the model's one length: an empty one, or one whose
// length differs from those before it, fails the answer instead of being stored as a
// vector that would never match.
TEST_F(FaceWorkerDriver, EmbeddingsOfAnotherLengthAreRefused) {
  const auto face = [](const std::string& embedding) {
    return "{'bbox': [1, 2, 3, 4], 'embedding': " + embedding + "}";
  };
  // Answers in turn, one per request.
  Result<FaceWorker> worker =
      start(stand_in("print(json.dumps({'ready': True}), flush=True)\n"
                     "answers = [[" +
                     face("[0.6, 0.8]") + ", " + face("[1, 0]") + "], [" + face("[0, 0, 1]") +
                     "], [" + face("[]") + "], [" + face("[1, 0]") +
                     "]]\n"
                     "for line, faces in zip(sys.stdin, answers):\n"
                     "    print(json.dumps({'faces': faces}), flush=True)\n"));
  ASSERT_TRUE(worker) << worker.error().full_text();
  const char* outcomes[] = {"", "face worker sent an embedding of 3 numbers after ones of 2",
                            "face worker sent an empty embedding", ""};
  for (const char* outcome : outcomes) {
    SCOPED_TRACE(outcome);
    Result<std::vector<PythonFaceRecord>> faces = face_stream_request(*worker, "/a.jpg");
    if (*outcome == '\0') {
      EXPECT_TRUE(faces) << faces.error().full_text();
    } else {
      ASSERT_FALSE(faces);
      EXPECT_EQ(faces.error().plain_text(), outcome);
    }
  }

  const struct {
    const char* name;
    std::string faces;
    std::string message;
  } one_shot[] = {
      {"two lengths", face("[1, 0]") + ", " + face("[1, 0, 0]"),
       "face worker sent an embedding of 3 numbers after ones of 2"},
      {"empty", face("[]"), "face worker sent an empty embedding"},
  };
  for (const auto& c : one_shot) {
    SCOPED_TRACE(c.name);
    Result<std::vector<PythonFaceRecord>> faces =
        run_once(stand_in("print(json.dumps({'provider': 'x', 'faces': [" + c.faces + "]}))\n"), 1,
                 "/a.jpg");
    ASSERT_FALSE(faces);
    EXPECT_EQ(faces.error().plain_text(), c.message);
  }
}

}  // namespace
}  // namespace sorvi::ai
