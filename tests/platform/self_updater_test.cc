#include "platform/self_updater.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <sys/stat.h>

#include <thread>

#include "base/recording_event_sink.h"
#include "platform/plugin_calls.h"
#include "testing/scratch_dir.h"

namespace sorvi::platform {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// Runs a shell command line (test fixtures only); true on exit code 0.
bool run(const std::string& command) {
  // With stdin at /dev/null, a tool that prompts gets end of file instead of hanging the test. Its
  // output is dropped too, so a failure shows only as false.
  return std::system((command + " </dev/null >/dev/null 2>&1").c_str()) == 0;
}

std::string base64(const std::string& bytes) {
  // The macro counts the NUL that sodium_bin2base64 writes: 3 bytes need 5, four characters and
  // the NUL. The string keeps that size until the call is done.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// A minisign key pair made with Debian's minisign, in the scratch folder.
struct KeyPair {
  // minisign runs with HOME in the scratch folder, so it never reads the user's keys.
  explicit KeyPair(const std::filesystem::path& dir)
      : pub(dir / "key.pub"), sec(dir / "key.sec"), home("HOME='" + dir.string() + "' ") {
    // -W makes a key without a password, so neither this command nor the later signing has to ask
    // for one.
    made = run(home + "minisign -G -W -p '" + pub.string() + "' -s '" + sec.string() + "'");
  }
  // The .minisig text of the file's signature.
  std::string sign(const std::filesystem::path& file) const {
    // The signature lands beside the signed file, not in the program's folder, whose entries the
    // tests compare. Signing the same file again with another key overwrites it, which is harmless
    // because the text is read at once.
    const std::filesystem::path sig = file.string() + ".minisig";
    if (!run(home + "minisign -S -s '" + sec.string() + "' -m '" + file.string() + "' -x '" +
             sig.string() + "' -t 'sorvi test release'")) {
      return "";
    }
    return read_file(sig);
  }
  std::filesystem::path pub, sec;
  std::string home;
  bool made = false;
};

// A local release store: the manifest at /linux/x86_64/0.1.2 and the package at /pkg.
class ReleaseStore {
 public:
  ReleaseStore() {
    // Handlers run on the server's threads while the test may call offer() or answer(), hence the
    // lock in each.
    server_.Get("/linux/x86_64/0.1.2", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.status = manifest_status;
      if (manifest_status == 200) res.set_content(manifest, "application/json");
    });
    server_.Get("/pkg", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.set_content(package, "application/octet-stream");
    });
    // Binding happens before the thread starts, so the port is known as soon as the constructor
    // returns and base() can be used in manifests and endpoints.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~ReleaseStore() {
    // The join returns only after listen_after_bind has, so the stop comes first. Both happen
    // before the members the handlers use are destroyed.
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Also sets the status back to 200, undoing an earlier answer(). The signature file has several
  // lines, so it travels as base64 to fit in a JSON string; version is pasted in unescaped and
  // must hold no quotes.
  void offer(const std::string& version, const std::string& signature_file, std::string bytes) {
    std::lock_guard lock(mutex_);
    manifest_status = 200;
    manifest = R"({"version":")" + version +
               R"(","notes":"Faster scans","pub_date":"2026-03-09T14:05:07Z","url":")" + base() +
               R"(/pkg","signature":")" + base64(signature_file) + R"("})";
    package = std::move(bytes);
  }
  void answer(int status) {
    std::lock_guard lock(mutex_);
    manifest_status = status;
  }

 private:
  std::mutex mutex_;
  int manifest_status = 204;  // guarded by mutex_
  std::string manifest;       // guarded by mutex_
  std::string package;        // guarded by mutex_
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class SelfUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key pair is made in a member initializer, where ASSERT cannot end the test, so its
    // success is checked here.
    ASSERT_TRUE(keys.made) << "minisign -G failed";
    write_file(program, "the running program");
    ::chmod(program.c_str(), 0751);
    write_file(package_file, package);
  }

  SelfUpdater updater(const std::string& public_key) const {
    UpdaterOptions options;
    // Filled in, this must give /linux/x86_64/0.1.2, the one manifest path the store serves.
    options.endpoint_template = store.base() + "/{{target}}/{{arch}}/{{current_version}}";
    // Despite the option's name, this takes the text of the key file, not its path.
    options.public_key_file = public_key;
    options.current_version = *config::SemVer::parse("0.1.2");
    options.arch = "x86_64";
    options.executable = program;
    options.allow_loopback_http = true;
    auto made = SelfUpdater::create(options);
    EXPECT_TRUE(made.has_value()) << made.error().full_text();
    return std::move(*made);
  }

  // Sorted, because directory_iterator gives no fixed order. The tests use this to show that an
  // install, done or refused, leaves no extra file beside the program.
  std::vector<std::string> program_dir_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(program.parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Order matters: the members below build their paths from scratch, so it must be declared first.
  ScratchDir scratch;
  KeyPair keys{scratch.path()};
  const std::filesystem::path program = scratch / "bin" / "sorvi";
  const std::filesystem::path package_file = scratch / "release" / "sorvi";
  // 200015 bytes: the filler plus a 15-character tail, so a copy cut short would not compare
  // equal.
  const std::string package = std::string(200000, 'n') + "the new program";
  ReleaseStore store;
};

TEST_F(SelfUpdaterTest, ACorrectlySignedPackageInstalls) {
  store.offer("0.2.0", keys.sign(package_file), package);
  const SelfUpdater self = updater(read_file(keys.pub));
  EXPECT_EQ(self.endpoint(), store.base() + "/linux/x86_64/0.1.2");

  auto offer = self.check();
  ASSERT_TRUE(offer.has_value()) << offer.error().full_text();
  ASSERT_TRUE(offer->has_value());
  EXPECT_EQ((*offer)->version, "0.2.0");
  EXPECT_EQ((*offer)->current_version, "0.1.2");
  EXPECT_EQ((*offer)->body, "Faster scans");
  EXPECT_EQ((*offer)->date, "2026-03-09T14:05:07Z");

  std::uint64_t last = 0;
  Status installed = self.download_and_install(
      **offer, [&](std::uint64_t done, std::optional<std::uint64_t>) { last = done; });
  ASSERT_TRUE(installed.has_value()) << installed.error().full_text();
  EXPECT_EQ(read_file(program), package);
  EXPECT_EQ(last, package.size());
  struct stat info {};
  ::stat(program.c_str(), &info);
  // The mask drops the file type bits. 0751 is the mode SetUp gave the old program, so the new one
  // must have taken it over.
  EXPECT_EQ(info.st_mode & 07777, 0751u);
  EXPECT_EQ(program_dir_entries(), std::vector<std::string>{"sorvi"});
}

TEST_F(SelfUpdaterTest, ATamperedOrForeignPackageIsRefused) {
  ScratchDir other_dir;
  KeyPair other(other_dir.path());
  ASSERT_TRUE(other.made);
  std::string tampered = package;
  // Flips the lowest bit of one byte, 'n' (0x6e) to 'o' (0x6f). The length stays the same, so a
  // size check could not catch it.
  tampered[1000] ^= 0x01;
  struct Case {
    const char* name;
    std::string signature;
    std::string served;
    const char* reason;
  };
  const Case cases[] = {
      {"one byte changed", keys.sign(package_file), tampered, "signature verification failed"},
      {"signed by another key", other.sign(package_file), package,
       "signature was made with another key"},
      {"not a signature", "untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n", package,
       "invalid minisign signature"},
  };
  const SelfUpdater self = updater(read_file(keys.pub));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.offer("0.2.0", c.signature, c.served);
    auto offer = self.check();
    // The offer is made even with a bad signature; the refusal comes only at the install.
    ASSERT_TRUE(offer.has_value() && offer->has_value());
    Status installed = self.download_and_install(**offer, nullptr);
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error().plain_text(),
              "update 0.2.0 refused: its package does not verify against the public key");
    // The plain text is the same for all three cases; only the full text tells them apart.
    EXPECT_NE(installed.error().full_text().find(c.reason), std::string::npos)
        << installed.error().full_text();
    EXPECT_EQ(read_file(program), "the running program");
    EXPECT_EQ(program_dir_entries(), std::vector<std::string>{"sorvi"});
  }
}

TEST_F(SelfUpdaterTest, ChecksTellUpToDateFromFailures) {
  const SelfUpdater self = updater(read_file(keys.pub));
  store.answer(204);
  EXPECT_EQ(self.check().value(), std::nullopt);

  store.offer("0.1.2", keys.sign(package_file), package);
  EXPECT_EQ(self.check().value(), std::nullopt);
  // In semantic versioning a pre-release comes before its release, so 0.1.2-rc.1 is older than the
  // running 0.1.2 and is not offered.
  store.offer("0.1.2-rc.1", keys.sign(package_file), package);
  EXPECT_EQ(self.check().value(), std::nullopt);

  store.answer(500);
  auto failed = self.check();
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().full_text().find("answered HTTP 500"), std::string::npos);

  // A version that cannot be parsed is an error, not "up to date".
  store.offer("next", keys.sign(package_file), package);
  EXPECT_FALSE(self.check().has_value());

  UpdaterOptions closed;
  // Nothing is expected to listen on port 1, so the connection fails. The template names only the
  // target, so the other options can stay unset.
  closed.endpoint_template = "http://127.0.0.1:1/{{target}}";
  closed.public_key_file = read_file(keys.pub);
  closed.allow_loopback_http = true;
  auto unreachable = SelfUpdater::create(closed)->check();
  ASSERT_FALSE(unreachable.has_value());
  EXPECT_TRUE(unreachable.error().full_text().starts_with("GET http://127.0.0.1:1/linux: "))
      << unreachable.error().full_text();

  // Without the test's permission a plain-HTTP store is never asked.
  closed.allow_loopback_http = false;
  auto refused = SelfUpdater::create(closed)->check();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().full_text(),
            "GET http://127.0.0.1:1/linux: refusing http://127.0.0.1:1/linux: only HTTPS "
            "addresses may be fetched");

  // The same options with a good key passed create() just above, so the key alone makes it fail,
  // before any request.
  closed.public_key_file = "untrusted comment: broken\nnot base64\n";
  EXPECT_FALSE(SelfUpdater::create(closed).has_value());
}

TEST_F(SelfUpdaterTest, ThePageChecksAndInstallsThroughThePluginCalls) {
  store.offer("0.2.0", keys.sign(package_file), package);
  auto events = std::make_shared<RecordingEventSink>();
  PluginCalls calls(PluginServices{
      .updater = std::make_shared<const SelfUpdater>(updater(read_file(keys.pub))),
      .events = events,
  });
  auto checked = calls.call("updater", "check", Json::object());
  ASSERT_TRUE(checked && checked->ok) << (checked ? checked->body : "");
  EXPECT_EQ(
      checked->body,
      R"({"version":"0.2.0","currentVersion":"0.1.2","date":"2026-03-09T14:05:07Z","body":"Faster scans"})");
  // The page passes no offer, just an empty object as for the check.
  auto installed = calls.call("updater", "install", Json::object());
  ASSERT_TRUE(installed && installed->ok) << (installed ? installed->body : "");
  EXPECT_EQ(installed->body, "null");
  EXPECT_EQ(read_file(program), package);
  const std::vector<std::string> progress = events->payloads_of("updater-progress");
  ASSERT_FALSE(progress.empty());
  // Only the last event is compared, since the number of progress steps depends on how the
  // download is split up.
  EXPECT_EQ(progress.back(), R"({"downloaded":)" + std::to_string(package.size()) + R"(,"total":)" +
                                 std::to_string(package.size()) + "}");
}

}  // namespace
}  // namespace sorvi::platform
