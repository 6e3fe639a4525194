#pragma once
// WorkerRequests: the requests of one worker step on their way from the worker to the
// catalogue. An item's request is sent, its answer read later, and what it found
// stored after that; meanwhile the next item's request may already be sent, so the
// worker never waits for the job to store. Beside each request something the storing
// needs may be prepared on the prefetch thread while the worker looks at the picture.
//
// At most one request is with the worker (every send is followed by its read) and at
// most one answer waits for its storing. A request that could not be made or sent
// carries its failure as its answer. The worker itself lives in a WorkerSlot: dropped
// as soon as an answer says its process ended or was stopped, before anything else is
// sent to it.
//
// One thread at a time (the job's).

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string_view>
#include <utility>

#include "base/app_error.h"
#include "base/panic.h"
#include "core/enrich/prefetch_thread.h"
#include "core/enrich/worker_slot.h"

namespace sorvi::enrich {

template <class Worker, class Answer, class Prepared = void>
class WorkerRequests {
 public:
  struct Request {
    std::int64_t item_id = 0;
    std::filesystem::path picture;         // what the worker was asked to look at
    std::future<Prepared> prepared;        // valid when the request was sent with a prepare
    std::optional<Result<Answer>> answer;  // the answer read, or the failure to send
  };

  // `name` and `lost` as for WorkerSlot.
  WorkerRequests(std::string_view name, std::string_view lost, PrefetchThread& prefetch)
      : slot_(name, lost), prefetch_(prefetch) {}

  WorkerSlot<Worker>& slot() { return slot_; }

  // Whether the item's request has been sent and not yet answered.
  bool sent_for(std::int64_t item_id) const { return sent_ && sent_->item_id == item_id; }

  // Sends `picture` with send(worker, picture) and queues prepare(picture) on the
  // prefetch thread. Precondition: no request is with the worker.
  template <class Send, class Prepare>
  void send(Worker& worker, std::int64_t item_id, Result<std::filesystem::path> picture,
            Send&& send, Prepare&& prepare) {
    Request& request = send_only(worker, item_id, std::move(picture), std::forward<Send>(send));
    if (request.answer) return;
    request.prepared = prefetch_.submit(
        [prepare = std::forward<Prepare>(prepare), picture = request.picture] {
          return prepare(picture);
        });
  }

  // The same, preparing nothing.
  template <class Send>
  void send(Worker& worker, std::int64_t item_id, Result<std::filesystem::path> picture,
            Send&& send) {
    send_only(worker, item_id, std::move(picture), std::forward<Send>(send));
  }

  // Reads the item's answer with read(worker, picture), when its request was sent.
  template <class Read>
  void read_answer(std::int64_t item_id, Read&& read) {
    if (!sent_for(item_id)) return;
    Request request = std::move(*sent_);
    sent_.reset();
    if (!request.answer) {
      Worker* worker = slot_.running();
      if (!worker) panic("a request outlived its worker");
      request.answer = read(*worker, std::as_const(request.picture));
      if (*request.answer) {
        slot_.answered();
      } else {
        slot_.drop_if_gone(request.answer->error());
      }
    }
    answered_ = std::move(request);
  }

  // The item's answered request, to store; none when it has none.
  std::optional<Request> take_answered(std::int64_t item_id) {
    if (!answered_ || answered_->item_id != item_id) return std::nullopt;
    return std::exchange(answered_, std::nullopt);
  }

 private:
  // Sends the request and keeps it as the one with the worker; a request that could not
  // be made or sent holds its failure as its answer.
  template <class Send>
  Request& send_only(Worker& worker, std::int64_t item_id, Result<std::filesystem::path> picture,
                     Send&& send) {
    if (sent_) panic("a second request for the same worker");
    Request request{.item_id = item_id};
    if (!picture) {
      request.answer = fail(std::move(picture.error()));
    } else {
      request.picture = std::move(*picture);
      if (Status sent = send(worker, request.picture); !sent) {
        request.answer = fail(std::move(sent.error()));
        slot_.drop_if_gone(request.answer->error());
      }
    }
    sent_ = std::move(request);
    return *sent_;
  }

  WorkerSlot<Worker> slot_;
  PrefetchThread& prefetch_;
  std::optional<Request> sent_;
  std::optional<Request> answered_;
};

}  // namespace sorvi::enrich
