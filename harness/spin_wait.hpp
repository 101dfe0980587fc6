#pragma once
// A short busy wait before blocking, for hand-overs between threads that usually follow each
// other within microseconds: it saves the two system calls and the scheduler round trip of a
// sleep and wake-up.

#include <chrono>
#include <thread>

namespace harness {

// How long a thread waiting for a hand-over keeps checking before it goes to sleep.
inline constexpr std::chrono::microseconds HANDOVER_SPIN{50};

// Calls `ready` until it returns true or `limit` has passed; returns its last answer. Between
// rounds of a few dozen checks it yields the processor, so that a thread it waits for that shares
// its processor can run at once rather than after the whole spin.
template <typename Ready>
bool spin_until(Ready&& ready, std::chrono::microseconds limit = HANDOVER_SPIN) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
    std::this_thread::yield();
  }
}

}  // namespace harness
