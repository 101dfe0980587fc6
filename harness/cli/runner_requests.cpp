#include "harness/cli/runner_requests.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "harness/core/failure_report.hpp"
#include "harness/core/number.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

constexpr const char* TOTAL_VARIABLE = "TEST_TOTAL_SHARDS";
constexpr const char* INDEX_VARIABLE = "TEST_SHARD_INDEX";

// The variable's value when it is set and not empty.
std::optional<std::string> given(const char* variable) {
  std::optional<std::string> value = platform::get_env(variable);
  if (value && value->empty()) value.reset();
  return value;
}

// The value as a number, at least `least` (0 or 1).
std::uint64_t shard_number(const char* variable, const std::string& value, std::uint64_t least) {
  const auto parsed = parse_u64(value);
  if (!parsed || *parsed < least) {
    fatal_error(std::string(variable) + " is `" + value + "`, should be a " +
                (least == 0 ? "non-negative" : "positive") + " integer.");
  }
  return *parsed;
}

std::optional<Shard> read_shard() {
  const std::optional<std::string> total = platform::get_env(TOTAL_VARIABLE);
  const std::optional<std::string> index = platform::get_env(INDEX_VARIABLE);
  if (!total && !index) return std::nullopt;
  if (!total || !index) {
    fatal_error(std::string(total ? TOTAL_VARIABLE : INDEX_VARIABLE) + " is set but " +
                (total ? INDEX_VARIABLE : TOTAL_VARIABLE) + " is not; a shard needs both.");
  }
  Shard shard;
  shard.total = shard_number(TOTAL_VARIABLE, *total, 1);
  shard.index = shard_number(INDEX_VARIABLE, *index, 0);
  if (shard.index >= shard.total) {
    fatal_error(std::string(INDEX_VARIABLE) + " is " + std::to_string(shard.index) + ", should be below " +
                TOTAL_VARIABLE + " (" + std::to_string(shard.total) + ").");
  }
  return shard;
}

}  // namespace

RunnerRequests read_runner_requests() {
  RunnerRequests requests;
  requests.shard = read_shard();
  requests.shard_status_file = given("TEST_SHARD_STATUS_FILE");
  requests.junit_file = given("XML_OUTPUT_FILE");
  requests.name_filter = given("TESTBRIDGE_TEST_ONLY");
  requests.premature_exit_file = given("TEST_PREMATURE_EXIT_FILE");
  return requests;
}

}  // namespace harness
