#pragma once
// What the front's sources share and a test file never sees: the running test's death statements
// and the process started to run one of them.

#include <optional>
#include <string>
#include <string_view>

namespace testing::detail {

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

// When this process was started to run a death statement, runs its test up to it and ends the
// process there; otherwise returns. First thing in RUN_ALL_TESTS.
void run_if_death_child();

}  // namespace testing::detail
