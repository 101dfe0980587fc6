#include "harness/cli/runner_requests.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/cli/shell_words.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/core/number.hpp"
#include "platform/error.hpp"
#include "platform/system.hpp"
#include "platform/utf8.hpp"

namespace harness {
namespace {

constexpr const char* TOTAL_VARIABLE = "TEST_TOTAL_SHARDS";
constexpr const char* INDEX_VARIABLE = "TEST_SHARD_INDEX";

// The variable's value when it is set and not empty, as the system holds it: for paths, which
// need not be text.
std::optional<std::string> given_path(const char* variable) {
  std::optional<std::string> value = platform::get_env_bytes(variable);
  if (value && value->empty()) value.reset();
  return value;
}

// The variable's value when it is set. A value that is not valid UTF-8 cannot be a number or a
// name: it ends the process rather than count as unset.
std::optional<std::string> given_text(const char* variable) {
  std::optional<std::string> value = platform::get_env_bytes(variable);
  if (value && !platform::is_valid_utf8(*value)) {
    fatal_error(std::string(variable) + " is not valid Unicode: " + platform::debug_quote(*value));
  }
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
  const std::optional<std::string> total = given_text(TOTAL_VARIABLE);
  const std::optional<std::string> index = given_text(INDEX_VARIABLE);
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

// HARNESS_ISOLATION: whether every test runs in a process of its own.
bool read_isolation() {
  const std::optional<std::string> value = given_text("HARNESS_ISOLATION");
  if (!value || value->empty() || *value == "thread") return false;
  if (*value == "process") return true;
  fatal_error("HARNESS_ISOLATION is `" + *value + "`, should be `process` or `thread`.");
}

// HARNESS_TEST_TIMEOUT: a positive number of seconds, in milliseconds; 0 when unset.
unsigned read_test_timeout() {
  const std::optional<std::string> value = given_text("HARNESS_TEST_TIMEOUT");
  if (!value || value->empty()) return 0;
  const std::optional<double> seconds = parse_variable_number(*value, Fraction::allowed);
  if (!seconds || !(*seconds > 0) || *seconds > 4e6) {
    fatal_error("HARNESS_TEST_TIMEOUT is `" + *value + "`, should be a positive number of seconds.");
  }
  const auto ms = static_cast<unsigned>(*seconds * 1000 + 0.5);
  return ms == 0 ? 1 : ms;
}

// HARNESS_RETRIES: how many more times a failed test runs; 0 when unset.
unsigned read_retries() {
  const std::optional<std::string> value = given_text("HARNESS_RETRIES");
  if (!value || value->empty()) return 0;
  const std::optional<double> retries = parse_variable_number(*value, Fraction::refused);
  if (!retries || *retries > 1000) {
    fatal_error("HARNESS_RETRIES is `" + *value + "`, should be a whole number from 0 to 1000.");
  }
  return static_cast<unsigned>(*retries);
}

// HARNESS_WRAPPER: the command each isolated test's process runs under, split into its words as
// sh would split them; none when unset or empty.
std::vector<std::string> read_wrapper() {
  const std::optional<std::string> value = given_text("HARNESS_WRAPPER");
  if (!value || value->empty()) return {};
  ShellWords split = split_shell_words(*value);
  if (split.error.empty() && (split.words.empty() || split.words.front().empty())) split.error = "it names no program";
  if (!split.error.empty()) {
    fatal_error("HARNESS_WRAPPER is `" + *value + "`, should be a command line: " + split.error + ".");
  }
  return std::move(split.words);
}

}  // namespace

RunnerRequests read_runner_requests() {
  RunnerRequests requests;
  requests.shard = read_shard();
  requests.shard_status_file = given_path("TEST_SHARD_STATUS_FILE");
  requests.junit_file = given_path("XML_OUTPUT_FILE");
  requests.name_filter = given_text("TESTBRIDGE_TEST_ONLY");
  if (requests.name_filter && requests.name_filter->empty()) requests.name_filter.reset();
  requests.premature_exit_file = given_path("TEST_PREMATURE_EXIT_FILE");
  requests.test_timeout_ms = read_test_timeout();
  requests.isolate_all = read_isolation() || requests.test_timeout_ms != 0;
  requests.retries = read_retries();
  requests.wrapper = read_wrapper();
  return requests;
}

}  // namespace harness
