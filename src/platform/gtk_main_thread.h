#pragma once
// Running work on the GTK main thread from any thread.

#include <functional>

namespace sorvi::platform {

// Queues `work` on the default main context; returns at once. The work runs on the
// main thread when the GTK main loop (or a nested loop, such as a modal dialog's) next
// iterates.
void post_to_gtk_main(std::function<void()> work);

// Runs `work` on the GTK main thread and waits for it; on that thread it runs at once.
// `is_main_thread` tells the calling thread apart.
void run_on_gtk_main(const std::function<void()>& work, bool is_main_thread);

}  // namespace sorvi::platform
