#pragma once
// The context-building thread of start-up: a thread with an 8 MiB stack that runs one
// body as a panic boundary while the caller waits.

#include <cstddef>
#include <functional>

namespace sorvi::app {

inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;

// Runs `body` on a new thread named "sorvi-context" with an 8 MiB stack and waits for
// it. False when the body panicked (the panic hook has already reported it). When the
// thread cannot be created this panics with "unable to create thread with 8MiB stack"
// and the system's error.
bool run_on_context_thread(const std::function<void()>& body);

}  // namespace sorvi::app
