/*
 * Gathers the compiled-in values into one struct. Icon and assets are kept as pointers, so the
 * table passed in must outlive the context.
 */
#include "config/app_context.h"

namespace sorvi::config {

AppContext build_app_context(const AssetTable& assets) {
  return AppContext{
      .version = current_version(),
      .package = PackageInfo{},
      .window = WindowConfig{},
      .updater = updater_config(),
      .icon = &default_window_icon(),
      .assets = &assets,
  };
}

}  // namespace sorvi::config
