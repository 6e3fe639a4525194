/*
 * Runs a body to its end on a new thread and turns a panic inside it into a false result. The work
 * record sits on the caller's stack, shared by pointer: the thread reads the body from it and
 * writes the flag back.
 */
#include "app/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <string>

#include "base/panic.h"

namespace sorvi::app {

namespace {

struct ThreadWork {
  const std::function<void()>* body;
  bool panicked = false;
};

void* thread_main(void* arg) {
  auto* work = static_cast<ThreadWork*>(arg);
  pthread_setname_np(pthread_self(), "sorvi-context");
  work->panicked = run_catching_panic(*work->body).has_value();
  return nullptr;
}

}  // namespace

bool run_on_context_thread(const std::function<void()>& body) {
  struct Attributes {
    pthread_attr_t attr;
    Attributes() { pthread_attr_init(&attr); }
    ~Attributes() { pthread_attr_destroy(&attr); }
  } attributes;
  pthread_attr_t& attr = attributes.attr;
  ThreadWork work{&body};
  int error = pthread_attr_setstacksize(&attr, kContextThreadStackBytes);
  pthread_t thread;
  // Pthread calls return their error number, so a refused stack size skips creation and is
  // reported below.
  if (error == 0) error = pthread_create(&thread, &attr, &thread_main, &work);
  if (error != 0) {
    panic(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  }
  // Joining keeps `work` alive for the thread and makes its flag readable without an atomic.
  pthread_join(thread, nullptr);
  return !work.panicked;
}

}  // namespace sorvi::app
