/*
 * Changes the calling process's environment with setenv, replacing any existing value, and
 * unsetenv.
 */
#include <cstdlib>

#include "helpers/test_env.hpp"

namespace platform_test {

void set_env(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void unset_env(const std::string& name) { ::unsetenv(name.c_str()); }

}  // namespace platform_test
