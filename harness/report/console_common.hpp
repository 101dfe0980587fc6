#pragma once
// Pieces of text shared by the pretty and terse console writers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/core/outcome.hpp"
#include "harness/core/report_writer.hpp"
#include "harness/report/output.hpp"

namespace harness {

// "test {name} ... " or "test {name} - {mode} ... ".
std::string name_piece(const TestEntry& entry);
// "\nrunning {count} test(s)[ (shuffle seed: {seed})]\n".
std::string run_header(std::uint64_t count, std::optional<std::uint64_t> seed);
// "test {name} has been running for over 60 seconds\n".
std::string long_running_notice(const TestEntry& entry);
// A listed test: "{name}: {kind}\n".
std::string listing_line(const TestEntry& entry, std::string_view kind);

// Writes `text` in `color` when `use_color`, plainly otherwise.
void write_colored(ConsoleOutput& out, std::string_view text, Color color, bool use_color);
// Writes a section with header `header` over `pairs`: the output blocks in list order, then the
// names sorted by their bytes.
void write_section(ConsoleOutput& out, std::string_view header,
                   const std::vector<TestOutputPair>& pairs);
// Writes the section of flaky tests, when there are any: "\nflaky:\n", then "    {name} (passed on
// try {N})\n" for each, sorted by name.
void write_flaky_section(ConsoleOutput& out, const RunResults& results);
// Writes the summary line; returns true when no test failed.
bool write_summary(ConsoleOutput& out, const RunTally& tally, bool use_color);
// Seconds with exactly `decimals` decimals and the letter s, e.g. "0.125s".
std::string format_seconds(Duration d, int decimals);

}  // namespace harness
