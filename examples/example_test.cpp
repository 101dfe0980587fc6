// Tests declared with HARNESS_TEST: each is a function the harness runs on a thread of its own,
// with what it writes captured, and that fails at its first failed check.
#include <harness/harness.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The code under test.
std::string join(const std::vector<std::string>& words, const std::string& separator) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += separator;
    out += word;
  }
  return out;
}

std::uint32_t parse_minutes(const std::string& text) {
  if (text.empty() || text.back() != 'm') throw std::invalid_argument("not minutes: " + text);
  return static_cast<std::uint32_t>(std::stoul(text.substr(0, text.size() - 1)));
}

HARNESS_TEST(joins_words, harness::kind::unit) {
  harness::check_eq(join({"a", "b", "c"}, ", "), "a, b, c");
  harness::check_eq(join({}, ", "), "");
}

HARNESS_TEST(parses_minutes, harness::kind::unit) {
  harness::check_eq(parse_minutes("90m"), 90u);
  harness::check_lt(parse_minutes("5m"), parse_minutes("10m"));
  harness::check_throws<std::invalid_argument>([] { parse_minutes("90s"); });
}

// The kind chooses the time thresholds of --report-time and the CTest label (ctest -L integration).
HARNESS_TEST(joins_parsed_values, harness::kind::integration) {
  const std::string total = std::to_string(parse_minutes("30m") + parse_minutes("15m"));
  harness::check_eq(join({total, "minutes"}, " "), "45 minutes");
}

// Ignored tests run only when asked for: example_tests --ignored shows_a_failure_report
HARNESS_TEST(shows_a_failure_report, harness::ignore("fails on purpose: run it with --ignored to see a failure report")) {
  harness::check_eq(join({"a", "b"}, ","), "a, b");
}

}  // namespace
