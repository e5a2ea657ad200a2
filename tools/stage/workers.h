// A fixed crew of threads that the solver hands numbered tasks to. The
// thread that asks works along, and returns when every task is done. Threads
// with nothing to do sleep on a condition variable: on a machine shared with
// others, a waiting thread takes no time from anyone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class TWorkers {
 public:
  // threads: how many run the tasks, the asking thread included (at least 1;
  // fewer when the system cannot start that many).
  explicit TWorkers(int threads);
  ~TWorkers();
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  int Threads() const { return static_cast<int>(crew_.size()) + 1; }

  // Runs task(0) to task(tasks - 1), each once, spread over the threads, and
  // returns when all have ended. Tasks must not depend on their order; one
  // task's exception is raised here once all have ended.
  void Run(std::size_t tasks, const std::function<void(std::size_t)>& task);

 private:
  void Serve();
  void WorkWhileTasksLeft(std::unique_lock<std::mutex>& lock);
  bool TasksLeft() const { return task_ != nullptr && next_ < tasks_; }

  std::vector<std::thread> crew_;
  // Guards everything below. Tasks are handed out one at a time under it:
  // a task is far longer than taking the lock.
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  // The job: its tasks, the next one to hand out, those not yet ended.
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t tasks_ = 0, next_ = 0, unfinished_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

// The number of cores, for the default count of threads.
int CoreCount();

// More threads than this are refused: beyond the cores they only take memory.
constexpr int MaxThreads = 1024;
