#include "harness/command_line.hpp"

namespace harness {

// Options are not understood yet: every argument after the program path is a name filter.
ParseResult parse_run_options(const std::vector<std::string>& arguments) {
  RunOptions options;
  for (std::size_t i = 1; i < arguments.size(); ++i) options.filters.push_back(arguments[i]);
  return options;
}

}  // namespace harness
