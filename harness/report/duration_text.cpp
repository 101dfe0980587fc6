#include "harness/report/duration_text.hpp"

#include <charconv>
#include <cstdint>

namespace harness {

std::string format_duration_seconds(Duration duration) {
  const std::int64_t count = duration.count() < 0 ? 0 : duration.count();
  const auto whole = static_cast<std::uint64_t>(count / 1'000'000'000);
  const auto nanos = static_cast<std::uint32_t>(count % 1'000'000'000);
  const double seconds = static_cast<double>(whole) + static_cast<double>(nanos) / 1e9;
  // Fixed notation of any double below 2^64 fits comfortably: 20 integer digits plus at most
  // the digits needed to round-trip the fraction.
  char buffer[128];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace harness
