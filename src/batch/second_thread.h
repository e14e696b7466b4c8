// A run's second line of work, started at once on another processor.
#ifndef TUBALIS_BATCH_SECOND_THREAD_H_
#define TUBALIS_BATCH_SECOND_THREAD_H_

#include <pthread.h>
#include <sched.h>

#include <exception>
#include <functional>

namespace tubalis {

// Runs `work` on a thread of its own while the caller goes on. A new thread
// tends to be queued on its creator's processor and to wait there, behind a
// caller that does not block, until the scheduler moves it: a millisecond
// or more of a run of ten. So the thread is created allowed only on the
// other processors (when the process may use more than one) and allows
// itself all of them again as soon as it runs. Where no thread can be
// made, `work` runs at once on the caller's thread: the results are the
// same, only later.
class SecondThread {
 public:
  explicit SecondThread(std::function<void()> work);
  // Waits for the work; an exception it threw is dropped (the caller is
  // leaving on an exception of its own).
  ~SecondThread();
  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;

  // Waits for the work and throws again what it threw.
  void Wait();

 private:
  static void* Run(void* self);
  void RunHere();
  void Join();

  std::function<void()> work_;
  std::exception_ptr error_;
  // The processors the process may use, given back to the thread once it
  // runs; placed_ tells whether it was started elsewhere.
  cpu_set_t allowed_;
  bool placed_ = false;
  pthread_t thread_{};
  bool running_ = false;
};

}  // namespace tubalis

#endif  // TUBALIS_BATCH_SECOND_THREAD_H_
