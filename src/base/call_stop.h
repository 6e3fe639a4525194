#pragma once
// Whether anyone still waits for the answer to the call a thread is answering. A door
// that learns its caller went away (the page dropped a request it no longer needs)
// requests a stop on the call's std::stop_source; the reads the call makes stop at their
// next step and free their connection and thread (db/catalog_readers.h). Calls that may
// write are never stopped: a tag given by a page closed since must still be kept.
//
// The dispatcher sets the current call's token around each read it runs (no other command
// has one); code below the command layer reads it where it waits for or reads the
// catalogue, so no handler needs to pass it on. Thread-local: safe from any thread, each
// seeing its own call.

#include <stop_token>

namespace sorvi {

// The stop token of the call the current thread answers; a token that can never be
// stopped outside a call.
std::stop_token current_call_stop();

// Makes `stop` the current call's token until destroyed, then restores the one before.
// Scoped; not movable.
class CallStopScope {
 public:
  explicit CallStopScope(std::stop_token stop);
  ~CallStopScope();
  CallStopScope(const CallStopScope&) = delete;
  CallStopScope& operator=(const CallStopScope&) = delete;

 private:
  std::stop_token before_;
};

}  // namespace sorvi
