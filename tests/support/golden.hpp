#pragma once
// Golden files for byte-exact outputs, kept under tests/golden/.
//
// A mismatch writes the actual text beside the golden file as `<name>.actual` for review. To
// accept new output, run the test with UPDATE_GOLDEN=1 in the environment: the golden file is
// then rewritten and the comparison passes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace golden {

// Compares `actual` with the golden file `name` (a path relative to tests/golden/).
::testing::AssertionResult matches(const std::string& name, const std::string& actual);

// A named pattern: every match of `pattern` is replaced by `replacement`.
struct Mask {
  std::string pattern;
  std::string replacement;
};

// `text` with the masks applied in order.
std::string mask(std::string text, const std::vector<Mask>& masks);

// Masks for what varies from run to run: run times ("finished in <TIME>"), execution times
// ("<<EXEC>>"), thread ids ("(<TID>)"), sandbox homes ("<TMP>"), JSON "exec_time" values.
const std::vector<Mask>& variable_parts();

}  // namespace golden
