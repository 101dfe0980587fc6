/*
 * Reads the warn and critical times for three kinds of test from the environment.
 * parse_time_thresholds only reports a malformed value, as the string alternative of its result;
 * read_variable turns that message into a fatal error, and read_time_options applies it to each
 * variable in turn.
 */
#include "harness/cli/time_thresholds_env.hpp"

#include "harness/core/failure_report.hpp"
#include "harness/core/number.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

// Leaves thresholds as the caller set them when there is no value, which is how the defaults
// survive.
void read_variable(const std::string& variable, TimeThresholds& thresholds) {
  const auto value = platform::get_env(variable);
  if (!value) return;
  auto parsed = parse_time_thresholds(variable, *value);
  if (auto* message = std::get_if<std::string>(&parsed)) fatal_error(*message);
  thresholds = std::get<TimeThresholds>(parsed);
}

}  // namespace

std::variant<TimeThresholds, std::string> parse_time_thresholds(std::string_view variable,
                                                                std::string_view value) {
  // Only the first comma splits, so "1,2,3" gives "1" and "2,3", and the second part is refused as
  // a number.
  const std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) {
    return "Duration variable " + std::string(variable) +
           " expected to have 2 numbers separated by comma, but got " + std::string(value);
  }
  const std::string_view parts[2] = {value.substr(0, comma), value.substr(comma + 1)};
  std::uint64_t millis[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const ParsedU64 number = parse_u64(parts[i]);
    if (!number) {
      return "Duration value in variable " + std::string(variable) +
             " is expected to be a number, but got " + std::string(parts[i]);
    }
    millis[i] = *number;
  }
  // Equal times pass, so "500,500" is accepted. The comparison uses the numbers as given, before
  // clamping could make two different ones equal.
  if (millis[0] > millis[1]) {
    return std::string("Test execution warn time should be less or equal to the critical time");
  }
  // Values beyond what a millisecond count can hold are clamped rather than wrapped negative.
  auto to_duration = [](std::uint64_t ms) {
    constexpr auto max = static_cast<std::uint64_t>(std::chrono::milliseconds::max().count());
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms > max ? max : ms));
  };
  return TimeThresholds{to_duration(millis[0]), to_duration(millis[1])};
}

// With several malformed variables, the first in this order is the one reported.
TimeOptions read_time_options(bool ensure_time) {
  TimeOptions options;
  options.ensure_time = ensure_time;
  read_variable("TEST_TIME_UNIT", options.unit);
  read_variable("TEST_TIME_INTEGRATION", options.integration);
  read_variable("TEST_TIME_DOCTEST", options.doc_example);
  return options;
}

}  // namespace harness
