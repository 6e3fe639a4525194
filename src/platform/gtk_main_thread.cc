#include "platform/gtk_main_thread.h"

#include <glib.h>

#include <future>
#include <memory>

#include "base/panic.h"

namespace sorvi::platform {

void post_to_gtk_main(std::function<void()> work) {
  using Work = std::function<void()>;
  auto boxed = std::make_unique<Work>(std::move(work));
  // An idle source always waits for the main loop; g_main_context_invoke would run the
  // work at once on a thread that happens to acquire a momentarily idle context.
  // GLib owns the work from here and hands it back to the destroy notify.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        run_catching_panic(*static_cast<Work*>(data));
        return G_SOURCE_REMOVE;
      },
      boxed.release(), [](gpointer data) { std::unique_ptr<Work>(static_cast<Work*>(data)); });
}

void run_on_gtk_main(const std::function<void()>& work, bool is_main_thread) {
  if (is_main_thread) {
    work();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  post_to_gtk_main([&work, done] {
    // The waiting thread learns of a panic here as a failed call of its own.
    try {
      work();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  finished.get();
}

}  // namespace sorvi::platform
