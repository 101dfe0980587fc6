#pragma once
// Sets or unsets environment variables for the life of a scope and puts back what was there.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system.hpp"
#include "tests/support/test_env.hpp"

namespace test_support {

class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }

  // Sets `name` to `value`, or unsets it when `value` is empty.
  EnvGuard& set(const std::string& name, std::optional<std::string> value) {
    saved_.emplace_back(name, platform::get_env(name));
    apply(name, value);
    return *this;
  }

  EnvGuard& unset(const std::string& name) { return set(name, std::nullopt); }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      platform_test::set_env(name, *value);
    } else {
      platform_test::unset_env(name);
    }
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Every variable the command line, the selection, the thresholds and the colour decision read.
inline const std::vector<std::string>& harness_variables() {
  static const std::vector<std::string> names = {
      "TEST_NOCAPTURE",   "TEST_SHUFFLE",          "TEST_SHUFFLE_SEED", "TOOLCHAIN_BOOTSTRAP",
      "TEST_THREADS",     "TEST_TIME_UNIT",        "TEST_TIME_INTEGRATION", "TEST_TIME_DOCTEST",
      "HARNESS_LIST_KINDS", "NO_COLOR"};
  return names;
}

}  // namespace test_support
