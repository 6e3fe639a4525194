#include "app/dispatcher.h"

#include <optional>
#include <stop_token>
#include <utility>

#include "base/call_stop.h"
#include "base/panic.h"
#include "core/db_engine/catalog_readers.h"
#include "core/system/free_memory.h"

namespace sorvi::app {

namespace {

CallAnswer answer_through(std::function<void(Reply)> reply) {
  return [reply = std::move(reply)](commands::CommandAnswer answer) {
    if (answer) {
      reply(Reply{.ok = true, .body = std::move(*answer)});
    } else {
      reply(Reply{.ok = false, .body = std::move(answer.error().text), .code = std::move(answer.error().code)});
    }
  };
}

// Each reader thread finds a connection kept for it.
static_assert(Dispatcher::kReaderThreads <= kShortReadConnections);

// Whether a caller's leaving may stop the command: it keeps nothing the caller asked for.
bool stops_with_caller(const CommandRow& row) {
  return row.mode == CommandMode::kRead || row.mode == CommandMode::kFigure ||
         row.stops_with_caller;
}

}  // namespace

Dispatcher::Dispatcher(CommandTable table, std::shared_ptr<const AppState> state, AppHandle app,
                       commands::TaskRuntime& runtime)
    : table_(std::make_shared<const CommandTable>(std::move(table))),
      context_{.state = std::move(state), .app = std::move(app), .runtime = &runtime},
      command_thread_(1),
      reader_threads_(kReaderThreads),
      figure_threads_(kFigureThreads),
      slow_threads_(kSlowThreads) {}

Dispatcher::~Dispatcher() {
  {
    std::lock_guard lock(order_mutex_);
    stopping_ = true;
  }
  // Reads waiting for a writer that will never run give up, so the threads can end.
  writer_ended_.notify_all();
  const auto pools = {&command_thread_, &reader_threads_, &figure_threads_, &slow_threads_};
  for (ThreadPool* pool : pools) pool->shut_down();
  for (ThreadPool* pool : pools) pool->join();
}

bool Dispatcher::wait_for_writers(std::uint64_t writes) {
  std::unique_lock lock(order_mutex_);
  writer_ended_.wait(lock, [&] { return stopping_ || writers_ended_ >= writes; });
  return writers_ended_ >= writes;
}

void Dispatcher::writer_ended() {
  {
    std::lock_guard lock(order_mutex_);
    ++writers_ended_;
  }
  writer_ended_.notify_all();
}

void Dispatcher::run_long_work(Job& job) {
  long_work_running_.fetch_add(1);
  struct Ended {
    Dispatcher* dispatcher;
    ~Ended() {
      // The allocator keeps what a figure over a million rows freed for later use, so a
      // server that has shown every screen would hold their peak for as long as it runs.
      if (dispatcher->long_work_running_.fetch_sub(1) == 1) system::give_back_free_memory();
    }
  } ended{this};
  job();
}

ThreadPool& Dispatcher::threads_for(CommandMode mode) {
  switch (mode) {
    case CommandMode::kRead: return reader_threads_;
    case CommandMode::kFigure: return figure_threads_;
    case CommandMode::kSlow: return slow_threads_;
    case CommandMode::kSync: return command_thread_;
    case CommandMode::kAsync: break;
  }
  panic("no dispatcher threads for an asynchronous command");
}

bool Dispatcher::dispatch(Invocation invocation) {
  const CommandRow* row = table_->find(invocation.command);
  if (row == nullptr) return false;
  // The job shares the table so that `row` stays valid however long the task runs.
  Job job = [table = table_, row, context = context_, arguments = std::move(invocation.arguments),
             answer = answer_through(std::move(invocation.reply)),
             stop = std::move(invocation.stop)]() mutable {
    // A read nobody waits for any more is not begun, and stops at its next step; every
    // other command runs to its end, so that nothing a caller asked to be written is lost
    // with its page.
    const bool stoppable = stops_with_caller(*row);
    if (stoppable && stop.stop_requested()) {
      answer(std::unexpected(commands::Refusal{std::string(kWithdrawnCallText), {}}));
      return;
    }
    const CallStopScope current(stoppable ? std::move(stop) : std::stop_token());
    // A short read may take the connections kept for short reads.
    std::optional<db::ShortReads> short_reads;
    if (row->mode == CommandMode::kRead) short_reads.emplace();
    row->run(context, arguments, std::move(answer));
  };
  switch (row->mode) {
    case CommandMode::kSync: {
      {
        std::lock_guard lock(order_mutex_);
        ++writers_sent_;
      }
      command_thread_.post([this, job = std::move(job)]() mutable {
        // Counted even when the command panicked: the frame answers it either way.
        struct Ended {
          Dispatcher* dispatcher;
          ~Ended() { dispatcher->writer_ended(); }
        } ended{this};
        job();
      });
      break;
    }
    case CommandMode::kRead:
    case CommandMode::kFigure:
    case CommandMode::kSlow: {
      std::uint64_t writers_before = 0;
      {
        std::lock_guard lock(order_mutex_);
        writers_before = writers_sent_;
      }
      const bool long_work = row->mode != CommandMode::kRead;
      threads_for(row->mode).post([this, writers_before, long_work, job = std::move(job)]() mutable {
        if (!wait_for_writers(writers_before)) return;
        if (long_work) {
          run_long_work(job);
        } else {
          job();
        }
      });
      break;
    }
    case CommandMode::kAsync: context_.runtime->spawn(std::move(job)); break;
  }
  return true;
}

}  // namespace sorvi::app
