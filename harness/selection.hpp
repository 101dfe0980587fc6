#pragma once
// Which tests a run or a listing covers, in which order, and how many run at once.

#include <cstdint>
#include <span>
#include <vector>

#include "harness/run_options.hpp"
#include "harness/test_entry.hpp"

namespace harness {

// The entries that `options` selects, in table order: name filters, then skip patterns, then
// the should-panic exclusion, then the ignored mode (which may clear the ignore flag of the
// copies it returns).
std::vector<TestEntry> select_tests(const RunOptions& options, std::span<const TestEntry> entries);

// How many tests may run at once when --test-threads is absent: TEST_THREADS when set (a
// malformed value is fatal), else the number of logical processors, else 1.
std::uint64_t thread_count();

}  // namespace harness
