/*
 * Supplies the configuration values that need a function body. The policy is a fixed literal,
 * while the version is parsed anew on every call.
 */
#include "config/app_config.h"

#include "base/panic.h"
#include "config/update_public_key.h"

namespace sorvi::config {

std::string_view content_security_policy() {
  // Inline styles are allowed but inline scripts are not, since script-src has no 'unsafe-inline'.
  return "default-src 'self'; "
         "img-src 'self' blob: data: https:; "
         "media-src 'self' blob: data: https:; "
         "style-src 'self' 'unsafe-inline'; "
         "font-src 'self' data:; "
         "connect-src 'self'; "
         "worker-src 'self' blob:; "
         "script-src 'self' blob:";
}

UpdaterConfig updater_config() {
  return {
      .endpoint_template = "https://releases.sorvi.app/{{target}}/{{arch}}/{{current_version}}",
      .public_key_file = kUpdatePublicKeyFile,
  };
}

SemVer current_version() {
  std::optional<SemVer> version = SemVer::parse(kVersionText);
  if (!version) panic("the compiled-in version is not a semantic version");
  return *version;
}

}  // namespace sorvi::config
