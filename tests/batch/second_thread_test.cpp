// The second line of a run's work: it runs, hands back what it threw, and is
// free to use every processor the process may use.
#include "batch/second_thread.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace tubalis {
namespace {

TEST(SecondThread, RunsBesideTheCallerOnTheProcessorsOfTheProcess) {
  cpu_set_t process;
  ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
  std::atomic<bool> caller_went_on{false};
  bool went_on_meanwhile = false;
  cpu_set_t seen;
  CPU_ZERO(&seen);
  std::thread::id worker;
  {
    SecondThread second([&] {
      worker = std::this_thread::get_id();
      ASSERT_EQ(sched_getaffinity(0, sizeof seen, &seen), 0);
      // The caller is not held up while the work goes on (waited for a
      // while, not for ever: a work run on the caller would never see it).
      for (int i = 0; i < 5000 && !caller_went_on; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      went_on_meanwhile = caller_went_on.load();
    });
    caller_went_on = true;
    second.Wait();
  }
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_TRUE(went_on_meanwhile);
  EXPECT_TRUE(CPU_EQUAL(&seen, &process));
}

TEST(SecondThread, WaitThrowsWhatTheWorkThrew) {
  SecondThread second([] { throw std::runtime_error("plik JSON"); });
  EXPECT_THROW(
      {
        try {
          second.Wait();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "plik JSON");
          throw;
        }
      },
      std::runtime_error);
  // Thrown once: a second wait has nothing left to report.
  EXPECT_NO_THROW(second.Wait());
}

TEST(SecondThread, LeavingWithoutWaitingStillWaitsForTheWork) {
  std::atomic<int> done{0};
  std::optional<SecondThread> second;
  second.emplace([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = 1;
    throw std::runtime_error("dropped");
  });
  second.reset();
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace tubalis
