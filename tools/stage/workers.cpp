#include "tools/stage/workers.h"

#include <system_error>

// Where no more threads can be started (a build without threads, or the
// system's limit), the tasks run on those that were, the asking one at
// least: the results do not depend on how many there are.
TWorkers::TWorkers(int threads) {
  for (int i = 1; i < threads; ++i) {
    try {
      crew_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

TWorkers::~TWorkers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : crew_) thread.join();
}

// A crew member's life: asleep until a job has tasks left, then working.
void TWorkers::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || TasksLeft(); });
    if (stopping_) return;
    WorkWhileTasksLeft(lock);
  }
}

// Takes the job's tasks one by one and runs each with the lock released.
void TWorkers::WorkWhileTasksLeft(std::unique_lock<std::mutex>& lock) {
  while (TasksLeft()) {
    const std::size_t i = next_++;
    // Stays valid while unlocked: Run cannot return until this task is counted off below.
    const std::function<void(std::size_t)>& task = *task_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      task(i);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    // Only the first failure is kept; the remaining tasks still run.
    if (failure && !failure_) failure_ = failure;
    if (--unfinished_ == 0) done_.notify_all();
  }
}

void TWorkers::Run(std::size_t tasks, const std::function<void(std::size_t)>& task) {
  if (crew_.empty() || tasks <= 1) {
    // Like the threaded path, a throw does not stop later tasks.
    std::exception_ptr failure;
    for (std::size_t i = 0; i < tasks; ++i) {
      try {
        task(i);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  task_ = &task, tasks_ = tasks, next_ = 0, unfinished_ = tasks, failure_ = nullptr;
  wake_.notify_all();
  WorkWhileTasksLeft(lock);
  done_.wait(lock, [this] { return unfinished_ == 0; });
  task_ = nullptr;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

int CoreCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  // The library returns 0 when the count is unknown.
  return cores == 0 ? 1 : static_cast<int>(cores);
}
