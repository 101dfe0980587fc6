/*
 * Switches the standard streams to binary, then builds the UTF-8 argument list from the wide
 * command line.
 */
#include <fcntl.h>
#include <io.h>
// windows.h first: shellapi.h needs its types.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "yex/process_entry.hpp"
#include "yex/wide_text.hpp"

namespace yex {

std::vector<std::string> program_arguments(int argc, char** argv) {
  (void)_setmode(_fileno(stdin), _O_BINARY);
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // Falls back to `argv` when splitting fails; with argc 0 the range is empty rather than starting
  // past its end.
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  // Starts at 1 because wide[0] is the program name.
  for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace yex
