#pragma once
// A Catch2 or doctest command line, as CI scripts write them, translated into the harness's own
// options and the front's selection of tests.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "harness_front/engine.hpp"
#include "test_selection.hpp"

namespace harness::front {

struct Translation {
  // The harness's own arguments, the program path first.
  std::vector<std::string> arguments;
  // Whether they hold options that only an open unstable-options gate accepts.
  bool gated = false;
  TestSelection selection;            // Catch2
  DoctestFilters filters;   // doctest
  SectionFilter sections;   // Catch2's -c, doctest's -sc and -sce
  // Skipped doctest tests run (--no-skip).
  bool run_skipped = false;
  std::optional<std::string> junit_file;
  // The seed that random generators take (--rng-seed, --rand-seed).
  std::optional<std::uint64_t> seed;
  // Only help or a listing was asked for (doctest::Context::shouldExit).
  bool exits = false;
  // The run's status is 0 whatever its tests did (doctest's --no-exitcode).
  bool exit_zero = false;
};

// Translates `arguments` (the program path first) of `dialect`. The harness's own options pass as
// they are (with the value that follows one that takes a value); an option of the dialect that has
// no harness meaning, or a value the harness cannot honour, gives the error text, which names it.
std::variant<Translation, std::string> translate_arguments(Dialect dialect, const std::vector<std::string>& arguments);

}  // namespace harness::front
