#pragma once
// A short busy wait before blocking, for hand-overs between threads that usually follow each
// other within microseconds: when it works it saves the system calls and the scheduler round trip
// of a sleep and wake-up; when the other thread shares the processor it only delays that thread.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace harness {

// The bounds of a waiting thread's busy wait, and how often one at the lower bound tries the
// upper one again.
inline constexpr std::chrono::nanoseconds HANDOVER_SPIN_MIN = std::chrono::microseconds(1);
inline constexpr std::chrono::nanoseconds HANDOVER_SPIN_MAX = std::chrono::microseconds(50);
inline constexpr unsigned HANDOVER_PROBE_EVERY = 64;

// Tells the processor that this is a busy-wait loop (saves power, frees the core's other thread).
inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// How long the calling thread's next busy wait lasts: twice as long as the last answer took to
// come, and half as long as the last wait that ended without one. On a busy machine the thread
// that would answer is often waiting for this very processor, and a wait only keeps it from
// running; the budget then stays at the lower bound, where every HANDOVER_PROBE_EVERY-th wait
// takes the upper one, so that the thread finds out when the other has a processor again.
class SpinBudget {
 public:
  std::chrono::nanoseconds next() {
    if (limit_ == HANDOVER_SPIN_MIN && ++at_min_ % HANDOVER_PROBE_EVERY == 0) return HANDOVER_SPIN_MAX;
    return limit_;
  }
  void answered(std::chrono::nanoseconds took) {
    limit_ = std::clamp(std::max(limit_, 2 * took), HANDOVER_SPIN_MIN, HANDOVER_SPIN_MAX);
  }
  void unanswered() { limit_ = std::max(limit_ / 2, HANDOVER_SPIN_MIN); }

 private:
  std::chrono::nanoseconds limit_ = HANDOVER_SPIN_MAX;
  std::uint64_t at_min_ = 0;
};

// Calls `ready` until it returns true or the calling thread's SpinBudget runs out, without
// giving up the processor (a yield would hand it to whatever else runs on a busy machine, for a
// whole time slice); returns its last answer and tells the budget.
template <typename Ready>
bool spin_until(Ready&& ready) {
  thread_local SpinBudget budget;
  if (ready()) return true;
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + budget.next();
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      cpu_relax();
      if (ready()) {
        budget.answered(std::chrono::steady_clock::now() - start);
        return true;
      }
    }
    if (std::chrono::steady_clock::now() >= until) break;
  }
  budget.unanswered();
  return false;
}

}  // namespace harness
