#pragma once
// A picture of the run for HARNESS_TRACE: slices of time on the threads that spent them, written
// at the run's end as Chrome trace events (JSON that Perfetto and chrome://tracing open).

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "harness/core/outcome.hpp"

namespace harness::trace {

using Clock = std::chrono::steady_clock;

namespace detail {
inline std::atomic<bool> on{false};
}  // namespace detail

// Whether the run is traced: one relaxed load, for the check before anything is measured.
inline bool enabled() { return detail::on.load(std::memory_order_relaxed); }

// Starts tracing when HARNESS_TRACE names a file (nothing otherwise), the calling thread being the
// coordinating thread; every Command's child is then a slice too. Before the run starts threads.
void start();

// Records a slice named `name` of category `category` ("test", "process", "report") on the
// calling thread, from `begun` to `ended`; `outcome`, when not empty, goes into its arguments.
// Only while enabled.
void slice(std::string_view name, std::string_view category, Clock::time_point begun, Clock::time_point ended,
           std::string_view outcome = {});

// The word a test slice carries for `outcome`: "ok", "failed", "ignored" or "time limit exceeded".
std::string_view outcome_word(const TestOutcome& outcome);

// Writes every slice recorded to the file HARNESS_TRACE names, replacing it, and stops tracing.
// Nothing when not enabled. A file that cannot be written is told on standard error; the run's
// outcome stays.
void finish();

}  // namespace harness::trace
