/*
 * Copies argv into owned strings, bytes unchanged.
 */
#include "yex/process_entry.hpp"

namespace yex {

std::vector<std::string> program_arguments(int argc, char** argv) {
  // With argc 0, nothing is skipped: empty list.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace yex
