#pragma once
// The shell's plugin commands that the page calls besides the application's own
// commands: dialog message and confirm, opener open_url and open_path, updater check
// and install, process exit and restart. The door checks each call against the
// permission set before it gets here.
//
//   dialog/message  {title, message, kind}  -> null, once dismissed
//   dialog/confirm  {title, message, kind}  -> true for Yes
//   opener/open_url {url}                   -> null; only addresses the opener's scope admits
//   opener/open_path {path}                 -> null; a folder is opened, a file's folder is
//                                              opened (the file is never run)
//   updater/check   {}                      -> {version, currentVersion, date, body} or null
//   updater/install (also download_and_install) {} -> null; emits "updater-progress"
//                                              {downloaded, total} while downloading
//   process/exit {code}, process/restart {} -> do not answer
//
// Safe for concurrent use (dialogs block only the calling thread).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "app/invocation.h"
#include "base/event_sink.h"
#include "base/json_codec.h"
#include "platform/native_dialogs.h"
#include "platform/process_control.h"
#include "platform/self_updater.h"
#include "platform/system_opener.h"

namespace sorvi::platform {

inline constexpr std::string_view kUpdaterProgressEvent = "updater-progress";

// Payload of "updater-progress": the bytes received so far, and the download's length
// when the server told it.
struct UpdateProgress {
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
};

struct PluginServices {
  std::shared_ptr<NativeDialogs> dialogs;
  std::shared_ptr<SystemOpener> opener;
  // None: the updater could not be built; update calls fail with its reason.
  std::shared_ptr<const SelfUpdater> updater;
  std::string updater_failure;
  std::shared_ptr<ProcessControl> process;
  std::shared_ptr<EventSink> events;
};

class PluginCalls {
 public:
  explicit PluginCalls(PluginServices services) : services_(std::move(services)) {}

  // The answer, or none when this shell has no such plugin command.
  std::optional<app::Reply> call(std::string_view plugin, std::string_view action,
                                 const Json& args);

 private:
  app::Reply dialog(std::string_view action, const Json& args);
  app::Reply open_url(const Json& args);
  app::Reply open_path(const Json& args);
  app::Reply check_update();
  app::Reply install_update();

  const PluginServices services_;
  std::mutex update_mutex_;
  std::optional<UpdateOffer> offered_;  // guarded by update_mutex_: the last check's offer
};

}  // namespace sorvi::platform

namespace sorvi {

template <>
struct JsonRecord<platform::UpdateProgress> {
  static constexpr std::string_view kName = "UpdateProgress";
  static constexpr auto kFields =
      std::make_tuple(field("downloaded", &platform::UpdateProgress::downloaded),
                      field("total", &platform::UpdateProgress::total));
};

}  // namespace sorvi
