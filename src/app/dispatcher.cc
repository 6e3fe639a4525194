#include "app/dispatcher.h"

#include <utility>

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

}  // namespace

Dispatcher::Dispatcher(CommandTable table, std::shared_ptr<const AppState> state, AppHandle app,
                       commands::TaskRuntime& runtime)
    : table_(std::make_shared<const CommandTable>(std::move(table))),
      context_{.state = std::move(state), .app = std::move(app), .runtime = &runtime},
      command_thread_(1),
      reader_threads_(kReaderThreads),
      figure_threads_(kFigureThreads) {}

Dispatcher::~Dispatcher() {
  {
    std::lock_guard lock(order_mutex_);
    stopping_ = true;
  }
  // Reads waiting for a writer that will never run give up, so the threads can end.
  writer_ended_.notify_all();
  for (ThreadPool* pool : {&command_thread_, &reader_threads_, &figure_threads_}) pool->shut_down();
  for (ThreadPool* pool : {&command_thread_, &reader_threads_, &figure_threads_}) pool->join();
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

bool Dispatcher::dispatch(Invocation invocation) {
  const CommandRow* row = table_->find(invocation.command);
  if (row == nullptr) return false;
  // The job shares the table so that `row` stays valid however long the task runs.
  Job job = [table = table_, row, context = context_, arguments = std::move(invocation.arguments),
             answer = answer_through(std::move(invocation.reply))]() mutable {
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
    case CommandMode::kFigure: {
      std::uint64_t writers_before = 0;
      {
        std::lock_guard lock(order_mutex_);
        writers_before = writers_sent_;
      }
      ThreadPool& threads = row->mode == CommandMode::kRead ? reader_threads_ : figure_threads_;
      threads.post([this, writers_before, job = std::move(job)]() mutable {
        if (wait_for_writers(writers_before)) job();
      });
      break;
    }
    case CommandMode::kAsync: context_.runtime->spawn(std::move(job)); break;
  }
  return true;
}

}  // namespace sorvi::app
