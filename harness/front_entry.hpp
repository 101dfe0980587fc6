#pragma once
// The entry that a front for another framework's tests (Catch2, doctest) runs through: the front
// turns its framework's command line into the harness's own and chooses the tests it starts from;
// the harness then lists or runs them exactly as harness_main does.

#include <optional>
#include <string>
#include <vector>

#include "harness/test_table.hpp"

namespace harness {

// What a front asks of the run.
struct FrontRun {
  // The harness's own arguments, the program path first, parsed as harness_main parses its own.
  std::vector<std::string> arguments;
  // The tests the listing or the run starts from, in name order; alive for the program's run.
  TestTable tests;
  // When set, the run's JUnit document is also written here (in place of XML_OUTPUT_FILE's).
  std::optional<std::string> junit_file;
};

// Turns the process's arguments (UTF-8, the program path first) into a FrontRun over `declared`,
// every declared test in name order without two of one name. It may end the process, with
// status 101, for a command line it cannot translate.
using FrontTranslation = FrontRun (*)(std::vector<std::string> arguments, TestTable declared);

// harness_main for a front, returning the exit status instead of exiting (so that a main of the
// project's own may go on after the run): two tests of one name end the process before
// `translate` is called; a process started to run one isolated test runs it from the tests that
// `translate` gives and ends; an interrupted run ends the process as harness_main's does.
int front_main(int argc, char** argv, FrontTranslation translate);

}  // namespace harness
