/*
 * Routes a plugin call by its plugin and action names to a handler, which calls on the services
 * and turns the result into a reply. A reply carries either JSON text or a plain message of
 * failure. Arguments that cannot be read are rejected before a service is called. Only the updater
 * calls share changing state here: a check stores its offer under a mutex, and a later install
 * uses it, or checks for itself if there is none.
 */
#include "platform/plugin_calls.h"

#include <filesystem>
#include <system_error>

#include "base/path_text.h"
#include "base/json_writer.h"
#include "base/text.h"
#include "commands/path_argument.h"
#include "config/permissions.h"
#include "core/scan/media_kind.h"

namespace sorvi::platform {

namespace {

// A call with only {"message":"hi"} gets the title "Sorvi" and the kind "info".
struct MessageArgs {
  std::string title = "Sorvi";
  std::string message;
  std::string kind = "info";
};
struct UrlArgs {
  std::string url;
};
struct PathArgs {
  std::string path;
};
struct ExitArgs {
  std::int32_t code = 0;
};

// The text must already be JSON, such as null or true, as nothing here encodes it.
app::Reply ok(std::string json) { return {true, std::move(json)}; }
app::Reply rejected(std::string text) { return {false, std::move(text)}; }

}  // namespace
}  // namespace sorvi::platform

namespace sorvi {
using platform::ExitArgs;
using platform::MessageArgs;
using platform::PathArgs;
using platform::UrlArgs;
// These specializations stand in sorvi, the namespace of the template; the using-declarations
// above make the argument types visible here.
template <>
struct JsonRecord<MessageArgs> {
  static constexpr std::string_view kName = "MessageArgs";
  static constexpr auto kFields = std::make_tuple(field("title", &MessageArgs::title).defaulted(),
                                                  field("message", &MessageArgs::message),
                                                  field("kind", &MessageArgs::kind).defaulted());
};
template <>
struct JsonRecord<UrlArgs> {
  static constexpr std::string_view kName = "UrlArgs";
  static constexpr auto kFields = std::make_tuple(field("url", &UrlArgs::url));
};
template <>
struct JsonRecord<PathArgs> {
  static constexpr std::string_view kName = "PathArgs";
  static constexpr auto kFields = std::make_tuple(field("path", &PathArgs::path));
};
template <>
struct JsonRecord<ExitArgs> {
  static constexpr std::string_view kName = "ExitArgs";
  static constexpr auto kFields = std::make_tuple(field("code", &ExitArgs::code).defaulted());
};
}  // namespace sorvi

namespace sorvi::platform {

std::optional<app::Reply> PluginCalls::call(std::string_view plugin, std::string_view action,
                                            const Json& args) {
  if (plugin == "dialog" && (action == "message" || action == "confirm"))
    return dialog(action, args);
  if (plugin == "opener" && action == "open_url") return open_url(args);
  if (plugin == "opener" && (action == "open_path" || action == "reveal_item_in_dir"))
    return open_path(args);
  if (plugin == "updater" && action == "check") return check_update();
  if (plugin == "updater" && (action == "install" || action == "download_and_install"))
    return install_update();
  if (plugin == "process" && action == "exit") {
    Result<ExitArgs> exit = read_json<ExitArgs>(args);
    if (!exit) return rejected(exit.error().plain_text());
    services_.process->exit(exit->code);
    // Reached only if exit() returns, which SystemProcessControl's does not; the page then still
    // gets a reply.
    return rejected("the process did not exit");
  }
  if (plugin == "process" && action == "restart") {
    // A restart that works replaces this process, so any return is a rejection, even a status
    // without an error.
    Status restarted = services_.process->restart();
    return rejected(restarted ? "the process did not restart" : restarted.error().full_text());
  }
  return std::nullopt;
}

app::Reply PluginCalls::dialog(std::string_view action, const Json& args) {
  Result<MessageArgs> message = read_json<MessageArgs>(args);
  if (!message) return rejected(message.error().plain_text());
  const std::optional<MessageKind> kind = message_kind_from_text(message->kind);
  // The kind must match exactly: "Error" is rejected here and no box opens.
  if (!kind) return rejected("unknown message kind \"" + message->kind + "\"");
  if (action == "message") {
    services_.dialogs->message(*kind, message->title, message->message);
    return ok("null");
  }
  return ok(services_.dialogs->confirm(*kind, message->title, message->message) ? "true" : "false");
}

app::Reply PluginCalls::open_url(const Json& args) {
  Result<UrlArgs> url = read_json<UrlArgs>(args);
  if (!url) return rejected(url.error().plain_text());
  // The scope is checked on the address as the page gave it, and one outside it never reaches the
  // opener.
  if (!config::opener_allows_url(url->url))
    return rejected("the opener's scope does not admit " + url->url);
  Status opened = services_.opener->open_url(url->url);
  return opened ? ok("null") : rejected(opened.error().full_text());
}

app::Reply PluginCalls::open_path(const Json& args) {
  Result<PathArgs> path = read_json<PathArgs>(args);
  if (!path) return rejected(path.error().plain_text());
  if (Status checked = commands::check_path_argument(path->path); !checked) {
    return rejected(checked.error().plain_text());
  }
  const std::filesystem::path requested = text_path(path->path);
  std::error_code error;
  // A relative path would be resolved against the process's working directory, so its target would
  // depend on how the program was started.
  if (!requested.is_absolute()) return rejected("not an absolute path: " + path->path);
  // With an error code passed, a failed lookup does not throw but gives a status that is neither
  // folder nor file, so it ends in the last rejection. Links are followed: one to a folder counts
  // as a folder.
  const std::filesystem::file_status status = std::filesystem::status(requested, error);
  // A video opens in the system's player, for the videos the page cannot decode;
  // any other file is revealed by opening its folder, so no program or document is
  // run.
  std::filesystem::path folder;
  if (std::filesystem::is_directory(status)) {
    folder = requested;
  } else if (std::filesystem::is_regular_file(status) &&
             scan::media_kind_for_path(requested) == scan::kVideo) {
    Status played = services_.opener->open_video(requested);
    return played ? ok("null") : rejected(played.error().full_text());
  } else if (std::filesystem::is_regular_file(status)) {
    // For /data/docs/notes.txt this is /data/docs.
    folder = requested.parent_path();
  } else {
    // Also reached for existing entries that are neither, such as sockets and devices.
    return rejected("no such folder or file: " + path->path);
  }
  Status opened = services_.opener->open_folder(folder);
  return opened ? ok("null") : rejected(opened.error().full_text());
}

app::Reply PluginCalls::check_update() {
  if (!services_.updater) return rejected(services_.updater_failure);
  Result<std::optional<UpdateOffer>> offer = services_.updater->check();
  if (!offer) return rejected(offer.error().full_text());
  // Locked only after the check returns, so a slow check holds up no other update call. An empty
  // result is stored too, so a later install does not use an offer from an earlier check.
  std::lock_guard lock(update_mutex_);
  offered_ = *offer;
  if (!*offer) return ok("null");
  std::string json;
  JsonWriter writer(json);
  writer.begin_object();
  writer.key("version");
  writer.string((*offer)->version);
  writer.key("currentVersion");
  writer.string((*offer)->current_version);
  // The key is written in either case: an offer without a date gives null.
  writer.key("date");
  if ((*offer)->date) {
    writer.string(*(*offer)->date);
  } else {
    writer.null();
  }
  writer.key("body");
  writer.string((*offer)->body);
  writer.end_object();
  return ok(std::move(json));
}

app::Reply PluginCalls::install_update() {
  if (!services_.updater) return rejected(services_.updater_failure);
  std::optional<UpdateOffer> offer;
  {
    // Copied so that the lock is not held through the download; a check made meanwhile changes
    // only the stored offer.
    std::lock_guard lock(update_mutex_);
    offer = offered_;
  }
  // No check has run yet, or the last one found nothing, so ask now. This offer is used here but
  // not stored.
  if (!offer) {
    Result<std::optional<UpdateOffer>> checked = services_.updater->check();
    if (!checked) return rejected(checked.error().full_text());
    if (!*checked) return rejected("no update is available");
    offer = **checked;
  }
  std::shared_ptr<EventSink> events = services_.events;
  Status installed = services_.updater->download_and_install(
      *offer, [&events](std::uint64_t downloaded, std::optional<std::uint64_t> total) {
        // A page that stopped listening must not stop the download.
        (void)emit_json(*events, kUpdaterProgressEvent, UpdateProgress{downloaded, total});
      });
  return installed ? ok("null") : rejected(installed.error().full_text());
}

}  // namespace sorvi::platform
