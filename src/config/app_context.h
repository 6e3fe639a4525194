#pragma once
// The application context the shell runs with: the compiled-in configuration, the
// package information, the default window icon and the embedded assets. The permission
// set (permissions.h) and the policy (app_config.h) are compiled-in constants beside it.
//
// Built once at start, then only read; safe to share between threads.

#include "config/app_config.h"
#include "config/embedded_assets.h"
#include "config/window_icon.h"

namespace sorvi::config {

struct AppContext {
  SemVer version;
  PackageInfo package;
  WindowConfig window;
  UpdaterConfig updater;
  const WindowIcon* icon = nullptr;    // static data
  const AssetTable* assets = nullptr;  // static data
};

// Assembles the context from the compiled-in literals. A literal that does not parse is
// a bug and panics; start-up runs this on a thread of its own for that reason.
AppContext build_app_context(const AssetTable& assets);

}  // namespace sorvi::config
