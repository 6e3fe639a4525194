#pragma once
// EventSink: where long jobs report. The shell connects one sink to the window, the
// loopback door's event stream and the command-line door; tests use a recording sink.
//
// Implementations must be safe for concurrent use: jobs emit from their own threads.

#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json_codec.h"

namespace sorvi {

class EventSink {
 public:
  virtual ~EventSink() = default;

  // Sends the event with its payload, one JSON text. A failure is returned; the jobs
  // ignore it (an interface that stopped listening must not stop the job).
  virtual Status emit(std::string_view event, std::string payload_json) = 0;
};

// Writes `payload` with its JSON writer and emits it.
template <class Payload>
Status emit_json(EventSink& sink, std::string_view event, const Payload& payload) {
  return sink.emit(event, to_json_text(payload));
}

// A sink that drops everything (jobs started where nobody listens).
class NullEventSink : public EventSink {
 public:
  Status emit(std::string_view, std::string) override { return {}; }
};

}  // namespace sorvi
