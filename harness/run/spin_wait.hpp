#pragma once
// A short busy wait before blocking, for hand-overs between threads that usually follow each
// other within microseconds: it saves the two system calls and the scheduler round trip of a
// sleep and wake-up.

#include <algorithm>
#include <chrono>
#include <thread>

namespace harness {

// How long a thread waiting for a hand-over keeps checking before it goes to sleep, and for how
// much of that it only checks, without giving up its processor.
inline constexpr std::chrono::microseconds HANDOVER_SPIN{50};
inline constexpr std::chrono::microseconds HANDOVER_BUSY{5};

// Tells the processor that this is a busy-wait loop (saves power, frees the core's other thread).
inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Calls `ready` until it returns true or `limit` has passed; returns its last answer. For the first
// few microseconds it only checks: a thread on another processor usually answers within that
// time, and a yield is a system call that would delay noticing the answer. After that it yields
// the processor between rounds of checks, so that a thread it waits for that shares its processor
// can run at once rather than after the whole spin.
template <typename Ready>
bool spin_until(Ready&& ready, std::chrono::microseconds limit = HANDOVER_SPIN) {
  const auto start = std::chrono::steady_clock::now();
  const auto busy_until = start + std::min(HANDOVER_BUSY, limit);
  const auto until = start + limit;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      cpu_relax();
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return ready();
    if (now >= busy_until) std::this_thread::yield();
  }
}

}  // namespace harness
