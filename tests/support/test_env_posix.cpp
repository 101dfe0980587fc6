/*
 * Sets and removes POSIX environment variables and reads a process's state from /proc.
 */
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/test_env.hpp"

namespace platform_test {

void set_env(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void unset_env(const std::string& name) { ::unsetenv(name.c_str()); }

bool process_running(long long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // The name field may itself hold ')' or spaces: in "7 (a) b) Z 1" only the last ')' leads to the
  // state Z.
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

}  // namespace platform_test
