#pragma once
// Hands addresses, folders and videos to the desktop's default handlers (the browser,
// the file manager, the video player), through GIO. Behind an interface so that tests
// and the window can use a fake.
//
// Safe for concurrent use.

#include <filesystem>
#include <optional>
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
  // Opens the video file in the desktop's default player for its type, for the
  // videos the page cannot decode itself.
  virtual Status open_video(const std::filesystem::path& file) = 0;
};

// The video content type ("video/quicktime") that the file's first bytes show, whatever
// its name says; none for a file that cannot be read or whose bytes are no video's.
std::optional<std::string> video_content_type(const std::filesystem::path& file);

class GioOpener : public SystemOpener {
 public:
  Status open_url(const std::string& url) override;
  Status open_folder(const std::filesystem::path& folder) override;
  // Only a file whose first bytes are a video's is handed on, and only to the
  // application set up for that video type, never to the default handler of whatever
  // its name says: a program or script named .mp4 is refused with "open {path}: not a
  // video file". Without such an application: "open {path}: no video player is set up
  // for {type}".
  Status open_video(const std::filesystem::path& file) override;
};

}  // namespace sorvi::platform
