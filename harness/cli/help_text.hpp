#pragma once
// The help text of the command line: a usage block with one row per option, then an
// explanation of filters, threads, order, capture and how tests are declared.

#include <string>
#include <string_view>
#include <vector>

#include "harness/cli/option_table.hpp"

namespace harness {

// Column at which every option description starts (0-based: after 24 characters).
inline constexpr std::size_t HELP_DESCRIPTION_COLUMN = 24;
// Widest row of a description, in terminal characters.
inline constexpr std::size_t HELP_DESCRIPTION_WIDTH = 54;

// The rows of `description`: trimmed, then each stored line ('\n'-separated) split into words
// and packed greedily into rows of at most HELP_DESCRIPTION_WIDTH characters. A word wider than
// that stands alone on its row; a stored line without words gives no row.
std::vector<std::string> wrap_description(std::string_view description);

// One option's row of the usage block, without a final line end.
std::string option_row(const OptionSpec& option);

// The whole help text for the program path `program` (pass "..." when there is none), ending
// with a line end.
std::string help_text(std::string_view program);

}  // namespace harness
