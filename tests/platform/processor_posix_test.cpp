// Moving a thread to a processor (platform::move_to_processor): the thread ends up free to run
// on exactly the processors it was allowed before, whatever it was asked.
#include <sched.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system.hpp"

namespace {

cpu_set_t allowed_now() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  return set;
}

std::vector<int> members(const cpu_set_t& set) {
  std::vector<int> found;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) found.push_back(cpu);
  }
  return found;
}

TEST(MoveToProcessor, LeavesTheThreadTheProcessorsItWasAllowed) {
  const std::vector<int> usable = members(allowed_now());
  ASSERT_FALSE(usable.empty());
  // On a thread of its own, narrowed to two processors (where there are two), so that a move
  // that widened the set to every processor would show.
  std::thread([&] {
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    CPU_SET(usable.front(), &narrowed);
    CPU_SET(usable.back(), &narrowed);
    ASSERT_EQ(::sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    int outside = -1;  // a processor the thread may not run on, if the machine has one
    for (int cpu = 0; cpu < CPU_SETSIZE && outside < 0; ++cpu) {
      if (!CPU_ISSET(cpu, &narrowed)) outside = cpu;
    }
    const int asked[] = {usable.back(), usable.front(), -1, CPU_SETSIZE, outside};
    for (const int processor : asked) {
      platform::move_to_processor(processor);
      const cpu_set_t after = allowed_now();
      EXPECT_TRUE(CPU_EQUAL(&after, &narrowed)) << "asked for processor " << processor;
      const int now = platform::current_processor();
      EXPECT_TRUE(now >= 0 && CPU_ISSET(now, &narrowed)) << "runs on " << now;
    }
  }).join();
}

}  // namespace
