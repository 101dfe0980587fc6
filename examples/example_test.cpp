// Tests on the harness, one of each way to write them: plain tests with checks that end the test
// and checks that go on, a table test, a fixture, a shared object, a run-time skip, a thread of a
// test, and tests that must not overlap. Each test runs on a thread of its own, with what it
// writes captured.
#include <harness/harness.hpp>
#include <harness/thread.hpp>

#include <cstdint>
#include <cstdlib>
#include <iostream>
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

double hours(std::uint32_t minutes) { return minutes / 60.0; }

// check_* end the test at their first failure; expect_* record it and let the test go on.
HARNESS_TEST(joins_words, harness::kind::unit) {
  harness::check_eq(join({"a", "b", "c"}, ", "), "a, b, c");
  harness::expect_eq(join({}, ", "), "", "nothing to join");
}

// check_throws hands back the exception, for the test to look at.
HARNESS_TEST(parses_minutes, harness::kind::unit) {
  harness::check_lt(parse_minutes("5m"), parse_minutes("10m"));
  harness::check_near(hours(parse_minutes("20m")), 0.333, 0.001);
  const auto error = harness::check_throws<std::invalid_argument>([] { parse_minutes("90s"); });
  harness::check_eq(std::string(error.what()), "not minutes: 90s");
}

// One test per row: parses_each::plain and parses_each::zero.
struct Case {
  const char* name;
  const char* text;
  std::uint32_t minutes;
};
constexpr Case cases[] = {{"plain", "90m", 90}, {"zero", "0m", 0}};

HARNESS_TEST_EACH(parses_each, cases, c, harness::kind::unit) {
  harness::context text("text", c.text);  // shown with any failure below
  harness::expect_eq(parse_minutes(c.text), c.minutes);
}

// A fresh fixture for each test that names it: made before the body, destroyed after it.
struct Schedule {
  std::vector<std::string> entries = {"10m", "20m"};
};

HARNESS_TEST_F(Schedule, schedule_adds_up, harness::kind::unit) {
  std::uint32_t total = 0;
  for (const std::string& entry : entries) total += parse_minutes(entry);
  harness::check_eq(total, 30u);
}

// One object for the whole run, made on first use.
struct Units {
  std::vector<std::string> names = {"m", "h"};
};

// The kind chooses the time thresholds of --report-time and the CTest label (ctest -L integration).
HARNESS_TEST(joins_parsed_values, harness::kind::integration) {
  const std::string total = std::to_string(parse_minutes("30m") + parse_minutes("15m"));
  harness::check_eq(join({total, harness::shared<Units>().names.front()}, ""), "45m");
}

// Skipped at run time unless its condition holds: CTest shows it as Skipped. Tests that use the one
// clock server take turns.
HARNESS_TEST(needs_a_clock_server, harness::kind::integration, harness::exclusive("clock server")) {
  if (std::getenv("CLOCK_SERVER") == nullptr) harness::skip("set CLOCK_SERVER to run it");
  harness::check(!std::string(std::getenv("CLOCK_SERVER")).empty(), "CLOCK_SERVER names a server");
}

// A failed check on a harness::thread fails this test; the thread joins when it goes out of scope.
HARNESS_TEST(parses_on_a_thread, harness::kind::unit) {
  std::uint32_t parsed = 0;
  {
    harness::thread worker([&] { parsed = parse_minutes("7m"); });
  }
  harness::check_eq(parsed, 7u);
  std::cout << harness::current_test_name() << " parsed " << parsed << " minutes\n";
}

// Runs alone, with no other test beside it.
HARNESS_TEST(runs_alone, harness::kind::unit, harness::serial) { harness::check_eq(join({"x"}, ", "), "x"); }

// Ignored tests run only when asked for: example_tests --ignored shows_a_failure_report. The
// report shows the row, the context and the message under the values.
constexpr Case wrong[] = {{"typo", "90m", 19}};

HARNESS_TEST_EACH(shows_a_failure_report, wrong, c,
                  harness::ignore("fails on purpose: run it with --ignored to see a failure report")) {
  harness::context text("text", c.text);
  harness::expect_eq(parse_minutes(c.text), c.minutes, "minutes of the text");
}

}  // namespace
