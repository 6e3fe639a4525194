#pragma once
// The application's own configuration, compiled in: identity, package information, the
// one window, the content-security policy, the asset scope and the updater settings.
// Nothing of it is read from a file at run time.
//
// Everything here is immutable; safe to read from any thread.

#include <array>
#include <string_view>

#include "config/semver.h"

namespace sorvi::config {

inline constexpr std::string_view kProductName = "Sorvi";
inline constexpr std::string_view kVersionText = "0.1.2";
// Names the per-user data directory as well.
inline constexpr std::string_view kIdentifier = "com.sorvi.app";

struct PackageInfo {
  std::string_view name = "Sorvi";
  std::string_view version = kVersionText;
  std::string_view authors = "Sorvi";
  std::string_view description = "Sorvi - AI-powered desktop media sorter";
  std::string_view package_name = "sorvi";
};

struct WindowConfig {
  std::string_view label = "main";
  std::string_view page = "index.html";
  std::string_view title = "Sorvi";
  double width = 1400;
  double height = 900;
  double min_width = 960;
  double min_height = 640;
  bool resizable = true;
};

// One asset-scope allow pattern: a base folder and everything below it ("/**/*").
enum class ScopeBase { kAppData, kHome, kPictures, kVideos, kDocuments, kDesktop, kDownloads };

struct UpdaterConfig {
  // The update address; the updater fills the three placeholders before asking.
  std::string_view endpoint_template;
  // The two-line minisign public-key file that update packages are verified against.
  std::string_view public_key_file;
};

// The content-security policy applied to every page the shell serves. The page talks
// only to its own origin: local files come through the door's /asset/ path, so the
// asset and command origins are the page's own ('self').
std::string_view content_security_policy();

// The asset scope's allow patterns, in the order they are tried; the deny list is empty.
inline constexpr std::array<ScopeBase, 7> kAssetScope = {
    ScopeBase::kAppData,   ScopeBase::kHome,    ScopeBase::kPictures, ScopeBase::kVideos,
    ScopeBase::kDocuments, ScopeBase::kDesktop, ScopeBase::kDownloads};

UpdaterConfig updater_config();

// The running version, parsed; a version text that does not parse is a bug (panic).
SemVer current_version();

}  // namespace sorvi::config
