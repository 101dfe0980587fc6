#pragma once
// Durations as machine-readable reports write them.

#include <string>

#include "harness/core/outcome.hpp"

namespace harness {

// `duration` in seconds (whole seconds as a double plus the nanoseconds / 1e9), written as the
// shortest decimal that reads back as the same double, never with an exponent, without trailing
// zeros and without a decimal point when whole: 0, 2, 1.5, 0.000012. Negative durations count as 0.
std::string format_duration_seconds(Duration duration);

}  // namespace harness
