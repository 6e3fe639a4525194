#pragma once
// The self-updater: asks the update endpoint whether a newer release exists, and
// installs one by downloading it, verifying its minisign signature against the
// compiled-in public key, and atomically replacing the program file. Nothing that
// fails verification is ever written where the program lives.
//
// The endpoint is a static file store. The updater fills the address template's
// "{{target}}" ("linux"), "{{arch}}" (for example "x86_64") and "{{current_version}}"
// and asks once. The answer is 204 (no update) or 200 with one JSON object:
//   {"version": "0.2.0", "notes": "...", "pub_date": "2026-03-09T14:05:07Z",
//    "url": "https://.../sorvi", "signature": "<Base64 of the .minisig file>"}
// "notes" and "pub_date" may be left out. A version not above the running one is no
// update. The package at "url" is the new program file itself. Both addresses must be
// HTTPS (see core/net/url_policy.h).
//
// Const methods may be called from any thread; an install is not meant to run twice at
// once (the front end offers it once).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/app_error.h"
#include "config/semver.h"
#include "core/net/http_client.h"
#include "platform/data_dir.h"
#include "platform/minisign.h"

namespace sorvi::platform {

struct UpdaterOptions {
  std::string endpoint_template;
  std::string public_key_file;
  config::SemVer current_version;
  std::string target = "linux";
  std::string arch;                  // empty: this machine's
  std::filesystem::path executable;  // the file an install replaces; empty: this program
  // Plain HTTP to a release store on this machine (tests); else HTTPS only.
  bool allow_loopback_http = false;
};

// The compiled-in settings; SORVI_UPDATE_ENDPOINT, when set, replaces the address
// template (for a local release store).
UpdaterOptions compiled_in_updater_options(const GetEnv& env);

struct UpdateOffer {
  std::string version;
  std::string current_version;
  std::optional<std::string> date;
  std::string body;
  std::string url;
  std::string signature;  // the .minisig file's text
};

class SelfUpdater {
 public:
  // Fails when the public key does not parse.
  static Result<SelfUpdater> create(UpdaterOptions options);

  // The endpoint with its placeholders filled.
  std::string endpoint() const;

  // The newer release, or none when up to date.
  Result<std::optional<UpdateOffer>> check() const;

  using Progress =
      std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)>;

  // Downloads, verifies and installs the offer.
  Status download_and_install(const UpdateOffer& offer, const Progress& progress) const;

 private:
  SelfUpdater(UpdaterOptions options, MinisignPublicKey key)
      : options_(std::move(options)), key_(key) {}

  net::HttpRequest updater_request(const std::string& url) const;

  UpdaterOptions options_;
  MinisignPublicKey key_;
};

// Writes `bytes` as the new content of `target`, atomically: a temporary file beside it
// takes the bytes and the target's permission bits, is flushed to disk and renamed over
// the target. On failure the target is unchanged and the temporary file is removed.
Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace sorvi::platform
