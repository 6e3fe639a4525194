#pragma once
// Hands addresses and folders to the desktop's default handlers (the browser, the file
// manager), through GIO. Behind an interface so that tests and the window can use a
// fake.
//
// Safe for concurrent use.

#include <filesystem>
#include <string>

#include "base/app_error.h"

namespace sorvi::platform {

class SystemOpener {
 public:
  virtual ~SystemOpener() = default;
  // Opens the address with the system's handler for its scheme.
  virtual Status open_url(const std::string& url) = 0;
  // Opens the folder in the file manager.
  virtual Status open_folder(const std::filesystem::path& folder) = 0;
};

class GioOpener : public SystemOpener {
 public:
  Status open_url(const std::string& url) override;
  Status open_folder(const std::filesystem::path& folder) override;
};

}  // namespace sorvi::platform
