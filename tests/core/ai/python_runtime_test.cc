/*
 * These tests drive the installation of a Python virtual environment and the parsing of its pinned
 * requirements. The fixture cases run against fake interpreters and a fake pip in a scratch
 * directory, then check three traces of each run: the returned result, the text on standard error,
 * and the files left on disk. The version marker in the environment ties the runs together, since
 * its content settles whether a later run calls pip again. The plain tests at the end check the
 * built-in requirements list, then build a real environment from local wheels and import its
 * packages.
 */
#include "core/ai/python_runtime.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ai/worker_files.h"
#include "core/system/child_process.h"
#include "fake_python.h"
#include "testing/scratch_dir.h"

namespace sorvi::ai {
namespace {

namespace fs = std::filesystem;
using testing::FakePython;
using testing::fake_runtime_settings;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

class PythonRuntimeTest : public ::testing::Test {
 protected:
  fs::path venv() const { return data / "ml_python"; }
  fs::path marker() const { return venv() / ".runtime-version"; }

  // Runs the installation with standard error captured; what it wrote there.
  Result<fs::path> install(const PythonRuntimeSettings& settings, std::string& log) {
    ::testing::internal::CaptureStderr();
    // The call has to sit between the start and the end of the capture. The log is replaced on
    // each call, so a test that installs twice sees only the second run's messages.
    Result<fs::path> result = install_shared_python_runtime(data, settings);
    log = ::testing::internal::GetCapturedStderr();
    return result;
  }

  // Declaration order matters here: the fake Python and the data path are both built from the
  // scratch directory, so it must be constructed first. It is also destroyed last.
  ScratchDir scratch;
  FakePython python{scratch / "fake"};
  fs::path data = scratch / "data";
};

TEST_F(PythonRuntimeTest, TheMarkerDecidesWhetherPipRuns) {
  const PythonRuntimeSettings settings = fake_runtime_settings({python.host("good")});
  std::string log;

  // A new environment: made, then the pins installed and the marker written exactly.
  Result<fs::path> first = install(settings, log);
  ASSERT_TRUE(first.has_value()) << first.error().full_text();
  EXPECT_EQ(*first, venv() / "bin" / "python");
  // Comparing the whole log, not a part of it, also proves that pip was called just once.
  EXPECT_EQ(python.pip_log(),
            "install --disable-pip-version-check --require-virtualenv --only-binary=:all: "
            "alpha==1.0 beta==2.0\n");
  EXPECT_EQ(read_file(marker()), "test-marker-v1");
  EXPECT_NE(log.find("[ml] creating Python venv at " + venv().string() + " (host " +
                     settings.host_interpreters[0].program + " )\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[ml] installing shared Python runtime packages: alpha==1.0, beta==2.0\n"
                     "pip: collecting packages\npip: done\n"),
            std::string::npos)
      << log;

  struct Step {
    const char* name;
    std::function<void()> change;
    bool pip_runs;
  };
  // The steps share one environment and run in order, each starting from what the previous one
  // left. Each change therefore sets the state it needs itself.
  const Step steps[] = {
      {"matching marker with a line end", [&] { write_file(marker(), "test-marker-v1\n"); }, false},
      {"stale marker", [&] { write_file(marker(), "older-set"); }, true},
      {"marker that is not UTF-8", [&] { write_file(marker(), "\xff\xfe"); }, true},
      {"environment removed", [&] { fs::remove_all(venv()); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Emptying the log first means that anything found in it afterwards comes from this step's
    // run.
    write_file(scratch / "fake" / "pip.log", "");
    step.change();
    Result<fs::path> again = install(settings, log);
    ASSERT_TRUE(again.has_value()) << again.error().full_text();
    EXPECT_EQ(!python.pip_log().empty(), step.pip_runs);
    // The line end shows whether the file was touched. A skipped run leaves "test-marker-v1\n" as
    // the step wrote it, while a pip run rewrites the marker without the line end.
    EXPECT_EQ(read_file(marker()), step.pip_runs ? "test-marker-v1" : "test-marker-v1\n");
  }
}

TEST_F(PythonRuntimeTest, AnEnvironmentThatFailsTheProbeIsMadeAgain) {
  const PythonRuntimeSettings settings = fake_runtime_settings({python.host("good")});
  std::string log;
  ASSERT_TRUE(install(settings, log).has_value());
  // Neither of these two files belongs to a new environment. Their absence afterwards shows that
  // the whole directory was replaced, not repaired in place.
  write_file(venv() / "too-old", "");
  write_file(venv() / "face_worker.py", "# old script");

  Result<fs::path> again = install(settings, log);
  ASSERT_TRUE(again.has_value()) << again.error().full_text();
  const std::size_t removing = log.find("[ml] removing Python venv (< 3.9) at " + venv().string());
  const std::size_t creating = log.find("[ml] creating Python venv at");
  EXPECT_NE(removing, std::string::npos) << log;
  EXPECT_LT(removing, creating) << log;
  EXPECT_FALSE(fs::exists(venv() / "too-old"));
  EXPECT_FALSE(fs::exists(venv() / "face_worker.py"));
  EXPECT_EQ(read_file(marker()), "test-marker-v1");
}

TEST_F(PythonRuntimeTest, HostsAreTriedInOrderAndOnlyTheLastFailureIsReported) {
  struct Case {
    const char* name;
    std::vector<HostInterpreter> hosts;
    std::string error;  // empty: succeeds
  };
  // The reported cause is the last failed attempt to create an environment, not the last host in
  // the list. With "broken" (exit 7) followed by "old", the error still names "broken" and 7. When
  // the hosts are only missing or too old, no creation failure exists and the general advice on
  // installing Python takes its place.
  const Case cases[] = {
      {"a later host stands in",
       {python.missing(), python.host("old", 1), python.host("broken", 0, 7), python.host("good")},
       ""},
      {"the last host's failure",
       {python.host("broken", 0, 7), python.host("old", 1)},
       std::string(kPythonMissingFailure) + " Cause: " + python.program("broken") +
           " venv creation failed (exit Some(7))"},
      {"no Python at all",
       {python.missing(), python.host("old", 1)},
       std::string(kPythonMissingFailure) +
           " Cause: Python 3.9+ with venv support is required. Install from "
           "https://www.python.org/downloads/ (Debian and Ubuntu: install \"python3-venv\")."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case succeeds and leaves a finished environment. Without this removal the failing
    // cases would find it and have no need of a host.
    fs::remove_all(data);
    std::string log;
    Result<fs::path> made = install(fake_runtime_settings(c.hosts), log);
    if (c.error.empty()) {
      ASSERT_TRUE(made.has_value()) << made.error().full_text();
      EXPECT_NE(log.find("(host " + python.program("good") + " )"), std::string::npos) << log;
      EXPECT_EQ(log.find("(host " + python.program("old")), std::string::npos) << log;
    } else {
      ASSERT_FALSE(made.has_value());
      EXPECT_EQ(made.error().full_text(), c.error);
      EXPECT_TRUE(is_python_missing(made.error()));
    }
  }
}

TEST_F(PythonRuntimeTest, AFailedPipRunReturnsItsWordsAndLeavesNoMarker) {
  python.set_pip_exit(1);
  std::string log;
  Result<fs::path> made = install(fake_runtime_settings({python.host("good")}), log);
  ASSERT_FALSE(made.has_value());
  // The error carries pip's own output with the final line end trimmed.
  EXPECT_EQ(made.error().full_text(), std::string(kPythonPackagesFailure) +
                                          " Cause: pip install failed: pip: collecting "
                                          "packages\npip: done");
  EXPECT_FALSE(is_python_missing(made.error()));
  // The environment itself stays, but without a marker it cannot pass for a finished one.
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_TRUE(fs::exists(venv() / "bin" / "python"));
}

TEST(PinnedPackages, TheBuiltInListIsTheWorkersRequirementsFile) {
  const std::vector<std::string> specs = package_specs(pinned_requirements());
  ASSERT_FALSE(specs.empty());
  for (const std::string& spec : specs) {
    SCOPED_TRACE(spec);
    EXPECT_NE(spec.find("=="), std::string::npos) << "every package is pinned exactly";
  }
  // One input covers the parsing rules: comment lines and blank lines yield nothing, and
  // indentation, a trailing comment and a carriage return are all dropped from a spec.
  EXPECT_EQ(package_specs("# comment\n\n  onnxruntime==1.0  # why\r\nnumpy==2\n"),
            (std::vector<std::string>{"onnxruntime==1.0", "numpy==2"}));
  const PythonRuntimeSettings pinned = pinned_runtime_settings();
  EXPECT_EQ(pinned.marker, runtime_marker_for(pinned_requirements()));
  // A change of one digit in a pin must change the marker, because that is what makes an existing
  // environment run pip again.
  EXPECT_NE(runtime_marker_for("numpy==2.4.6\n"), runtime_marker_for("numpy==2.4.7\n"));
}

// The real thing: Debian's python3 makes the environment and pip installs the pinned
// packages from the wheels setup fetched, with no index.
TEST(RealPrivateEnvironment, ImportsEveryWorkerPackage) {
  ::setenv("PIP_NO_INDEX", "1", 1);
  ::setenv("PIP_FIND_LINKS", SORVI_WHEELS_DIR, 1);
  ASSERT_TRUE(fs::is_directory(SORVI_WHEELS_DIR)) << "run scripts/setup first";
  ScratchDir scratch;
  PythonRuntimeSettings settings = pinned_runtime_settings();
  Result<fs::path> interpreter = install_shared_python_runtime(scratch / "data", settings);
  ASSERT_TRUE(interpreter.has_value()) << interpreter.error().full_text();

  const std::vector<std::string> check = {
      interpreter->string(), "-c",
      "import onnxruntime, numpy, PIL, tokenizers\n"
      "print(onnxruntime.__version__, numpy.__version__, PIL.__version__, "
      "tokenizers.__version__)"};
  Result<system::ProgramRun> run =
      system::run_program(check, {.capture_output = true, .time_limit = std::chrono::minutes(2)});
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->exit_code, 0) << run->err;
  std::string expected;
  // The expected line is built from the pins, so "numpy==2.4.6" contributes "2.4.6". The script
  // above must print one version per pin, in the order of the requirements, so adding or
  // reordering a pin means changing it too.
  for (const std::string& spec : package_specs(pinned_requirements())) {
    if (!expected.empty()) expected += ' ';
    expected += spec.substr(spec.find("==") + 2);
  }
  EXPECT_EQ(run->out, expected + "\n");
  EXPECT_EQ(read_file(scratch / "data" / "ml_python" / ".runtime-version"), settings.marker);
}

}  // namespace
}  // namespace sorvi::ai
