// Death statements run in processes of their own: the test's side, which starts the executable
// again for one statement and judges how it ended, and the side of the process so started, which
// runs the same test up to that statement.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include "fronts/gtest/src/front_state.hpp"
#include "harness/core/test_registry.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/temp_dir.hpp"

namespace testing::detail {
namespace {

// The private protocol between a test and the process it starts for one death statement.
constexpr const char* TEST_VARIABLE = "HARNESS_GTEST_DEATH_TEST";
constexpr const char* INDEX_VARIABLE = "HARNESS_GTEST_DEATH_INDEX";
constexpr const char* RESULT_VARIABLE = "HARNESS_GTEST_DEATH_RESULT";

std::optional<DeathChild>& child_state() {
  static std::optional<DeathChild> state;
  return state;
}

// How `status` ends as a wait status (see gtest-death-test.h). Windows has exit codes only: one
// that is an exception code is the death by the signal the C runtime maps it to.
int wait_status(const platform::ExitStatus& status) {
  if (status.signal) return *status.signal & 0x7f;
  const std::int32_t code = status.code.value_or(1);
  if (static_cast<std::uint32_t>(code) >= 0xC0000000U) {
    for (const int signal : {SIGSEGV, SIGILL, SIGFPE}) {
      if (platform::died_of(status, signal)) return signal;
    }
  }
  return (code & 0xff) << 8;
}

std::string status_text(int status) {
  if (signalled(status)) return "Terminated by signal " + std::to_string(signal_number(status));
  return "Exited with exit status " + std::to_string(exit_code(status));
}

// Each line of the child's standard error under "[  DEATH   ] ", as GoogleTest shows it. A line
// that ends in "\r\n" (a C runtime's text mode, on Windows) ends as the others.
std::string death_lines(const std::string& output) {
  std::string text;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = std::min(output.find('\n', start), output.size());
    std::size_t line_end = end;
    if (line_end > start && output[line_end - 1] == '\r') --line_end;
    text += "\n[  DEATH   ] " + output.substr(start, line_end - start);
    start = end + 1;
  }
  return text;
}

}  // namespace

const std::optional<DeathChild>& death_child() { return child_state(); }

void run_if_death_child() {
  const std::optional<std::string> test = platform::get_env(TEST_VARIABLE);
  if (!test) return;
  DeathChild child{*test, static_cast<unsigned>(std::atoi(platform::get_env(INDEX_VARIABLE).value_or("0").c_str())),
                   platform::get_env_bytes(RESULT_VARIABLE).value_or("")};
  // Not for what the statement starts, which may be a test executable itself.
  for (const char* variable : {TEST_VARIABLE, INDEX_VARIABLE, RESULT_VARIABLE}) platform::unset_env(variable);
  child_state() = child;
  for (const ::harness::TestEntry& entry : ::harness::declared_tests()) {
    if (entry.name != child.test) continue;
    try {
      if (entry.function != nullptr) {
        entry.function();
      } else if (entry.row_function != nullptr) {
        entry.row_function(entry.row);
      }
    } catch (...) {
      // The test ended another way before the statement; the run in the test's process reports it.
    }
  }
  DeathTest::child_end("did not reach the death statement");
}

DeathTest::DeathTest(const char* statement, std::string regex)
    : statement_(statement), regex_(std::move(regex)), index_(next_death_index()) {
  if (const std::optional<DeathChild>& child = death_child()) {
    child_ = child->index == index_;
    skipped_ = !child_;
  }
}

void DeathTest::child_end(const char* reason) {
  if (const std::optional<DeathChild>& child = death_child()) {
    std::ofstream(child->result_file, std::ios::binary) << reason;
  }
  std::_Exit(1);
}

int DeathTest::run_child() const {
  const platform::TempDir scratch = platform::TempDir::create(".death");
  const std::filesystem::path result_file = scratch.path() / "result";
  platform::Command command(platform::path_bytes(platform::current_executable()));
  command.env(TEST_VARIABLE, std::string(::harness::current_test_name()))
      .env(INDEX_VARIABLE, std::to_string(index_))
      .env(RESULT_VARIABLE, platform::path_bytes(result_file));
  const platform::ProcessResult result = command.run();
  error_output_ = std::string(result.err.view());
  std::ifstream in(result_file, std::ios::binary);
  not_dead_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return wait_status(result.status);
}

AssertionResult DeathTest::judged(int status, bool predicate_holds) const {
  const std::string head = std::string("Death test: ") + statement_ + "\n    Result: ";
  if (!not_dead_.empty()) return failed_with(head + not_dead_ + ".\n Error msg:" + death_lines(error_output_));
  if (!predicate_holds) {
    return failed_with(head + "died but not with expected exit code:\n            " + status_text(status) +
                       "\nActual msg:" + death_lines(error_output_));
  }
  if (error_matcher_) {
    if (error_matcher_->matches(error_output_)) return AssertionSuccess();
    return failed_with(head + "died but not with expected error.\n  Expected: " + error_matcher_->describe() +
                       "\nActual msg:" + death_lines(error_output_));
  }
  bool matches = false;
  try {
    matches = regex_matches(error_output_, regex_, false);
  } catch (const std::regex_error& error) {
    return failed_with(head + "not judged: " + print(regex_) + " is not a regular expression (" + error.what() + ")");
  }
  if (matches) return AssertionSuccess();
  return failed_with(head + "died but not with expected error.\n  Expected: contains regular expression " +
                     print(regex_) + "\nActual msg:" + death_lines(error_output_));
}

}  // namespace testing::detail
