// A command-line tool's pieces: the library the toolcli suite tests.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace tool {

// Ends the process with status 2 and a usage line on standard error for a bad argument list;
// returns the number of words otherwise.
inline int check_arguments(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: tool FILE...\n");
    std::exit(2);
  }
  return static_cast<int>(args.size());
}

// Aborts on an invariant broken by the caller.
inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "tool: invariant broken: %s\n", what);
    std::abort();
  }
}

// Raises `signal` in this process (a crash the supervisor must tell from an exit).
inline void crash_with(int signal) { std::raise(signal); }

// Prints a report of the words to std::cout.
inline void report(const std::vector<std::string>& words) {
  std::cout << words.size() << " words\n";
  for (const std::string& word : words) std::cout << "- " << word << "\n";
}

inline void warn(const std::string& message) { std::cerr << "warning: " << message << std::endl; }

// Counts the lines of a file; -1 when it cannot be opened.
inline int count_lines(const std::string& path) {
  std::ifstream in(path);
  if (!in) return -1;
  int lines = 0;
  std::string line;
  while (std::getline(in, line)) ++lines;
  return lines;
}

}  // namespace tool
