#pragma once
// Setting and removing environment variables of the test process on every platform.

#include <string>

namespace platform_test {

// Sets `name` to `value` in the process environment (the one children inherit).
void set_env(const std::string& name, const std::string& value);
// Removes `name` from the process environment.
void unset_env(const std::string& name);

// Whether the process with id `pid` is still running (one that has ended but is not yet reaped
// counts as ended).
bool process_running(long long pid);

}  // namespace platform_test
