#pragma once
// The desktop window "main": a GTK 3 window with a WebKitGTK view that shows the
// loopback door's page. Its web storage lives in the data directory, so the page's
// localStorage survives restarts as long as the origin (the door's port) stays the
// same. Addresses outside the door's origin never load in the window: links to other
// sites go to the system browser (when the opener's scope admits them), and new
// windows are refused.
//
// GTK main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "config/app_config.h"
#include "config/window_icon.h"
#include "platform/system_opener.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace sorvi::platform {

struct DesktopWindowOptions {
  config::WindowConfig window;
  const config::WindowIcon* icon = nullptr;
  // Web storage, cookies and caches of the view.
  std::filesystem::path web_data_dir;
  // "http://127.0.0.1:PORT": the only origin the view may show.
  std::string origin;
  std::shared_ptr<SystemOpener> opener;
  // Called when the user closes the window.
  std::function<void()> on_closed;
};

class DesktopWindow {
 public:
  // Creates the window and its view, hidden.
  explicit DesktopWindow(DesktopWindowOptions options);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  void load(const std::string& url);
  void show();

  GtkWidget* widget() const;
  WebKitWebView* web_view() const;

  // True when the view may show `uri` (it lies inside the door's origin).
  bool is_own_address(std::string_view uri) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorvi::platform
