/*
 * Runs the given work on a new thread, first confined to the process's allowed processors minus
 * the caller's, which then restores its full set; if attributes or the thread cannot be made, the
 * constructor runs the work itself. Either way an exception from the work is stored and rethrown
 * by Wait, and the destructor joins.
 */
#include "batch/second_thread.h"

#include <utility>

namespace tubalis {

SecondThread::SecondThread(std::function<void()> work)
    : work_(std::move(work)) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    RunHere();
    return;
  }
  CPU_ZERO(&allowed_);
  const int here = sched_getcpu();
  // Placement needs at least two allowed processors with the caller's among them; otherwise the
  // thread starts with default affinity.
  placed_ = sched_getaffinity(0, sizeof allowed_, &allowed_) == 0 &&
            CPU_COUNT(&allowed_) > 1 && here >= 0 && here < CPU_SETSIZE &&
            CPU_ISSET(here, &allowed_);
  if (placed_) {
    cpu_set_t elsewhere = allowed_;
    CPU_CLR(here, &elsewhere);
    placed_ = pthread_attr_setaffinity_np(&attributes, sizeof elsewhere,
                                          &elsewhere) == 0;
  }
  running_ =
      pthread_create(&thread_, &attributes, &SecondThread::Run, this) == 0;
  pthread_attr_destroy(&attributes);
  if (!running_) RunHere();
}

SecondThread::~SecondThread() { Join(); }

void SecondThread::Wait() {
  Join();
  // Clearing the stored exception makes a second Wait return quietly.
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void SecondThread::Join() {
  if (!running_) return;
  pthread_join(thread_, nullptr);
  // Cleared so the destructor's Join after Wait does nothing.
  running_ = false;
}

void SecondThread::RunHere() {
  try {
    work_();
  } catch (...) {
    // Caught here because an exception leaving a thread's start routine would end the process.
    error_ = std::current_exception();
  }
}

void* SecondThread::Run(void* self) {
  auto& thread = *static_cast<SecondThread*>(self);
  // Placed; from here on free to move as any thread.
  if (thread.placed_) {
    (void)pthread_setaffinity_np(pthread_self(), sizeof thread.allowed_,
                                 &thread.allowed_);
  }
  thread.RunHere();
  return nullptr;
}

}  // namespace tubalis
