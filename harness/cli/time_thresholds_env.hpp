#pragma once
// Execution-time thresholds taken from TEST_TIME_UNIT, TEST_TIME_INTEGRATION and
// TEST_TIME_DOCTEST, each "WARN_MS,CRITICAL_MS".

#include <string>
#include <string_view>
#include <variant>

#include "harness/core/run_options.hpp"

namespace harness {

// The thresholds that `value` of `variable` gives, or the message saying why it is malformed:
// no comma, a part that is not an unsigned decimal (a leading "+" is allowed), or a warn time
// greater than the critical time.
std::variant<TimeThresholds, std::string> parse_time_thresholds(std::string_view variable,
                                                                std::string_view value);

// TimeOptions with the three variables read in the order unit, integration, documentation
// example; an unset variable (or one that is not valid UTF-8) keeps its default. A malformed
// value ends the process as a fatal error.
TimeOptions read_time_options(bool ensure_time);

}  // namespace harness
