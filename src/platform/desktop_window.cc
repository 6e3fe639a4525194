#include "platform/desktop_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/panic.h"
#include "config/permissions.h"

namespace sorvi::platform {

struct DesktopWindow::Impl {
  DesktopWindowOptions options;
  GtkWidget* window = nullptr;    // owned by GTK once shown; destroyed with the Impl
  WebKitWebView* view = nullptr;  // a child of window
  GdkPixbuf* icon = nullptr;      // one reference

  bool is_own_address(std::string_view uri) const {
    const std::string_view origin = options.origin;
    return uri == origin || (uri.starts_with(origin) && uri.size() > origin.size() &&
                             (uri[origin.size()] == '/' || uri[origin.size()] == '?'));
  }

  // Another site: to the system browser when the opener admits it, never into the view.
  void hand_to_browser(const std::string& uri) const {
    if (!config::opener_allows_url(uri)) return;
    // A browser that cannot be started leaves the page as it is; nothing to report to.
    (void)options.opener->open_url(uri);
  }

  // The signal handlers below are called by GTK, from C: no exception may leave them.
  // Each runs its body as a panic boundary (the panic hook reports a panic) and, when
  // the body panicked, answers the safe way: no navigation, no new window.

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    gboolean handled = FALSE;
    const auto panicked = run_catching_panic(
        [&] { handled = static_cast<Impl*>(data)->decide_policy(decision, type); });
    if (!panicked) return handled;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) const {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_address(uri)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    if (!is_own_address(uri)) hand_to_browser(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // window.open and links aimed at a new window: never a window of ours.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    run_catching_panic([&] {
      auto* self = static_cast<Impl*>(data);
      const std::string uri =
          webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (!self->is_own_address(uri)) self->hand_to_browser(uri);
    });
    return nullptr;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    run_catching_panic([&] {
      auto* self = static_cast<Impl*>(data);
      self->window = nullptr;
      if (self->options.on_closed) self->options.on_closed();
    });
  }
};

DesktopWindow::DesktopWindow(DesktopWindowOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  const DesktopWindowOptions& o = impl_->options;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  impl_->window = window;
  gtk_window_set_title(GTK_WINDOW(window), std::string(o.window.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(o.window.width),
                              static_cast<int>(o.window.height));
  GdkGeometry limits{};
  limits.min_width = static_cast<int>(o.window.min_width);
  limits.min_height = static_cast<int>(o.window.min_height);
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), o.window.resizable);
  if (o.icon != nullptr) {
    impl_->icon = gdk_pixbuf_new_from_data(o.icon->data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                           config::kWindowIconSize, config::kWindowIconSize,
                                           config::kWindowIconSize * 4, nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window), impl_->icon);
  }

  const std::string data_dir = (o.web_data_dir / "data").string();
  const std::string cache_dir = (o.web_data_dir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  impl_->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  g_object_unref(context);

  WebKitSettings* settings = webkit_web_view_get_settings(impl_->view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Every new window is refused in decide-policy (its address goes to the browser);
  // the view must be allowed to ask for one for that to happen.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);

  g_signal_connect(impl_->view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), impl_.get());
  g_signal_connect(impl_->view, "create", G_CALLBACK(&Impl::on_create), impl_.get());
  g_signal_connect(window, "destroy", G_CALLBACK(&Impl::on_destroy), impl_.get());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(impl_->view));
}

DesktopWindow::~DesktopWindow() {
  if (impl_->window != nullptr) {
    g_signal_handlers_disconnect_by_data(impl_->window, impl_.get());
    g_signal_handlers_disconnect_by_data(impl_->view, impl_.get());
    gtk_widget_destroy(impl_->window);
  }
  if (impl_->icon != nullptr) g_object_unref(impl_->icon);
}

void DesktopWindow::load(const std::string& url) {
  webkit_web_view_load_uri(impl_->view, url.c_str());
}

void DesktopWindow::show() {
  gtk_widget_show_all(impl_->window);
  gtk_window_present(GTK_WINDOW(impl_->window));
}

GtkWidget* DesktopWindow::widget() const { return impl_->window; }
WebKitWebView* DesktopWindow::web_view() const { return impl_->view; }
bool DesktopWindow::is_own_address(std::string_view uri) const {
  return impl_->is_own_address(uri);
}

}  // namespace sorvi::platform
