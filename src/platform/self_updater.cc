/*
 * Carries a release from the endpoint's answer to a replaced program file. SelfUpdater::create()
 * parses the key and fills in the defaults, and the later calls only read what it fixed. check()
 * fetches the manifest and turns a higher version into an offer whose signature is already decoded
 * from Base64. download_and_install() takes that offer, holds the whole package in memory,
 * verifies it, and only then passes the same bytes to replace_file_atomically(). The offer is the
 * only link between the two calls, so the caller keeps it in between.
 */
#include "platform/self_updater.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/context_messages.h"
#include "base/json_codec.h"
#include "config/app_config.h"
#include "core/net/http_client.h"

namespace sorvi::platform {

namespace {

// The endpoint's JSON as received: the signature is still Base64 here, while UpdateOffer carries
// the decoded text.
struct UpdateManifest {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
};

std::string machine_arch() {
  // When uname() fails, the word "unknown" goes into the address and creation still succeeds.
  struct utsname name {};
  if (::uname(&name) != 0) return "unknown";
  return name.machine;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a value that contains its own placeholder is
  // not expanded again and the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

Result<std::string> decode_signature(std::string_view base64) {
  // Base64 yields at most three bytes for four characters, so the input's size is room enough: 8
  // characters give at most 6 bytes, and resize() then trims the rest.
  std::string out(base64.size(), '\0');
  std::size_t length = 0;
  // Line breaks and spaces are skipped. With a null end pointer, libsodium also fails when it
  // stops before the end of the input, so trailing garbage is an error.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), base64.data(),
                        base64.size(), "\n\r ", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return fail("update signature is not Base64");
  }
  out.resize(length);
  return out;
}

}  // namespace

}  // namespace sorvi::platform

namespace sorvi {
// Stands in the template's own namespace and ahead of check(), because a specialization must be
// declared before the first use that would instantiate it.
template <>
struct JsonRecord<platform::UpdateManifest> {
  static constexpr std::string_view kName = "UpdateManifest";
  static constexpr auto kFields =
      std::make_tuple(field("version", &platform::UpdateManifest::version),
                      field("notes", &platform::UpdateManifest::notes).defaulted(),
                      field("pub_date", &platform::UpdateManifest::pub_date).defaulted(),
                      field("url", &platform::UpdateManifest::url),
                      field("signature", &platform::UpdateManifest::signature));
};
}  // namespace sorvi

namespace sorvi::platform {

UpdaterOptions compiled_in_updater_options(const GetEnv& env) {
  const config::UpdaterConfig compiled = config::updater_config();
  UpdaterOptions options;
  options.endpoint_template = std::string(compiled.endpoint_template);
  // A variable set to the empty string counts as unset. Only the address can be replaced this way:
  // the key still comes from the build, so a local store's packages must be signed to match it.
  if (std::optional<std::string> endpoint = env("SORVI_UPDATE_ENDPOINT");
      endpoint && !endpoint->empty()) {
    options.endpoint_template = *endpoint;
  }
  options.public_key_file = std::string(compiled.public_key_file);
  options.current_version = config::current_version();
  return options;
}

Result<SelfUpdater> SelfUpdater::create(UpdaterOptions options) {
  Result<MinisignPublicKey> key = MinisignPublicKey::parse(options.public_key_file);
  if (!key) return fail(std::move(key.error()));
  if (options.arch.empty()) options.arch = machine_arch();
  if (options.executable.empty()) {
    std::error_code error;
    // Linux appends " (deleted)" to this link once the running file has been replaced, so the path
    // is resolved here and kept rather than looked up at install time.
    options.executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
      return fail(AppError::from_error_code(error).with_context("locate the running program"));
  }
  return SelfUpdater(std::move(options), *key);
}

// Shared by the manifest and the package request, so both follow the same loopback rule; each
// caller adds its own timeout.
net::HttpRequest SelfUpdater::updater_request(const std::string& url) const {
  net::HttpRequest request;
  request.url = url;
  request.user_agent = "Sorvi/" + std::string(config::kVersionText);
  request.allow_loopback_http = options_.allow_loopback_http;
  return request;
}

std::string SelfUpdater::endpoint() const {
  std::string url = options_.endpoint_template;
  // With "linux", "x86_64" and version 0.2.0, "{{target}}/{{arch}}/{{current_version}}" becomes
  // "linux/x86_64/0.2.0".
  replace_all(url, "{{target}}", options_.target);
  replace_all(url, "{{arch}}", options_.arch);
  replace_all(url, "{{current_version}}", options_.current_version.text());
  return url;
}

Result<std::optional<UpdateOffer>> SelfUpdater::check() const {
  const std::string url = endpoint();
  net::HttpRequest request = updater_request(url);
  request.total_timeout = std::chrono::seconds(30);
  Result<net::HttpResponse> answer = net::http_get(request);
  if (!answer) return fail(std::move(answer.error()));
  // An empty optional inside a successful result means up to date; a failed result means the check
  // itself went wrong.
  if (answer->status == 204) return std::optional<UpdateOffer>();
  if (answer->status != 200)
    return fail("update endpoint {} answered HTTP {}", url, answer->status);

  Result<UpdateManifest> manifest = read_json_text<UpdateManifest>(answer->body);
  if (!manifest) return fail(std::move(manifest.error()).with_context("read the update manifest"));
  const std::optional<config::SemVer> offered = config::SemVer::parse(manifest->version);
  if (!offered)
    return fail("the update manifest's version {} is not a semantic version", manifest->version);
  // With 0.2.0 running, a manifest for 0.2.0 or 0.1.9 ends here and 0.3.0 goes on. The signature
  // is decoded only afterwards, so a malformed one matters only for a release that would be
  // offered.
  if (*offered <= options_.current_version) return std::optional<UpdateOffer>();
  Result<std::string> signature = decode_signature(manifest->signature);
  if (!signature) return fail(std::move(signature.error()));
  return std::optional<UpdateOffer>(UpdateOffer{
      .version = offered->text(),
      .current_version = options_.current_version.text(),
      .date = manifest->pub_date,
      .body = manifest->notes.value_or(""),
      .url = manifest->url,
      .signature = std::move(*signature),
  });
}

Status SelfUpdater::download_and_install(const UpdateOffer& offer, const Progress& progress) const {
  net::HttpRequest request = updater_request(offer.url);
  request.read_timeout = std::chrono::seconds(60);
  Result<net::HttpResponse> answer = net::http_get(request, progress);
  if (!answer) return fail(std::move(answer.error()));
  if (answer->status != 200)
    return fail("update download {} answered HTTP {}", offer.url, answer->status);
  if (Status verified = verify_minisign(key_, answer->body, offer.signature); !verified) {
    return fail(std::move(verified.error())
                    .with_context(fmt::format(
                        "update {} refused: its package does not verify against the public key",
                        offer.version)));
  }
  return replace_file_atomically(options_.executable, answer->body);
}

Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  struct stat current {};
  // The mask drops the file type bits, so 0100755 becomes 0755. A target that cannot be examined
  // gets 0755.
  const mode_t mode = ::stat(target.c_str(), &current) == 0 ? (current.st_mode & 07777) : 0755;
  std::string temp = target.string() + ".update-XXXXXX";
  // mkstemp() writes the real name into `temp`. The file lies beside the target because rename()
  // works only within one file system.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(AppError::from_errno(errno).with_context(context_create_file(temp)()));
  // Removes the temporary file on every failure below.
  struct Pending {
    int fd;
    std::string path;
    bool done = false;
    ~Pending() {
      if (fd >= 0) ::close(fd);
      if (!done) ::unlink(path.c_str());
    }
  } pending{fd, temp};

  // write() may take fewer bytes than asked: of 10000 bytes, a first call taking 4096 leaves 5904
  // for the next one.
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(AppError::from_errno(errno).with_context(context_write_file(temp)()));
    written += static_cast<std::size_t>(n);
  }
  // mkstemp() creates the file readable by its owner alone, hence the explicit mode. The flush
  // comes before the rename so that the target's name does not point at unwritten data after a
  // crash.
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
    return fail(AppError::from_errno(errno).with_context(context_write_file(temp)()));
  }
  // The descriptor is given up before the result is known, so the destructor cannot close the same
  // number twice, even when close() fails.
  if (::close(std::exchange(pending.fd, -1)) != 0) {
    return fail(AppError::from_errno(errno).with_context(context_write_file(temp)()));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    return fail(AppError::from_errno(errno).with_context(context_rename_part_file(temp, target)()));
  }
  // After the rename the temporary name is gone, so the destructor must not unlink it.
  pending.done = true;
  return {};
}

}  // namespace sorvi::platform
