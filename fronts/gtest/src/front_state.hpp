#pragma once
// What the front's sources share and a test file never sees: the running test's death statements
// and the process started to run one of them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace harness {
class ReportWriter;
}

namespace testing::detail {

// The parameter of a value-parameterised test (its value as PrintToString shows it) or of a typed
// one (its type's name).
struct Parameter {
  bool is_type = false;
  std::string text;
};
// Every such test's, by its whole name, filled as the rows are made (while the test table is
// first read); the names are the rows' own, kept for the program's run.
std::unordered_map<std::string_view, Parameter>& parameters();
// The parameter of the test named `test`, or null for a test without one.
const Parameter* parameter_of(std::string_view test);

// Whether `text` holds a match of the POSIX extended regular expression `regex` (is one, when
// `whole`). Throws std::regex_error for an expression that is not one. Safe on parallel threads.
bool regex_matches(std::string_view text, const std::string& regex, bool whole);

// The number of the next death statement of the calling thread's test, from 1.
unsigned next_death_index();

// The death statement this process was started to run: its test and its number.
struct DeathChild {
  std::string test;
  unsigned index = 0;
  std::string result_file;
};
// Present only in a process started to run one death statement.
const std::optional<DeathChild>& death_child();

// Called by the front's own main() (harness::gtest_main) before InitGoogleTest: an option neither
// GoogleTest's nor the harness's is then a usage error. Under a suite's own main() it is left to
// that main, as GoogleTest leaves the arguments it does not know.
void main_is_the_fronts();

// Told by RUN_ALL_TESTS before the run: how many tests it hands the run and in how many rounds.
// Returns what hears the run's events for the listeners and the counts (RunnerRequests::observer).
::harness::ReportWriter& run_about_to_start(std::size_t handed, unsigned rounds);

// When this process was started to run a death statement, runs its test up to it and ends the
// process there; otherwise returns. First thing in RUN_ALL_TESTS.
void run_if_death_child();

}  // namespace testing::detail
