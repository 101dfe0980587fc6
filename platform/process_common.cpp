#include <algorithm>

#include "platform/error.hpp"
#include "platform/process.hpp"
#include "platform/process_os.hpp"
#include "platform/system.hpp"

namespace platform {

std::string ExitStatus::debug() const {
  std::string inner;
  if (code) {
    inner = std::to_string(*code);
  } else if (signal) {
    inner = "signal: " + std::to_string(*signal);
    const std::string_view name = signal_name(*signal);
    if (!name.empty()) inner.append(", ").append(name);
  }
  return "ExitStatus(ExitStatus(" + inner + "))";
}

std::string SpawnError::debug() const { return error_debug(code()); }

Command& Command::env(std::string name, std::string value) {
  const auto same = std::find_if(env_.begin(), env_.end(), [&](const auto& entry) {
    return env_names_equal(entry.first, name);
  });
  if (same != env_.end()) {
    *same = {std::move(name), std::move(value)};
  } else {
    env_.emplace_back(std::move(name), std::move(value));
  }
  return *this;
}

std::vector<std::pair<std::string, std::string>> merged_environment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::pair<std::string, std::string>> merged = environment();
  for (const auto& entry : overrides) {
    // The first same-name variable takes the new value in its place; any later one is dropped.
    bool replaced = false;
    for (auto it = merged.begin(); it != merged.end();) {
      if (!env_names_equal(it->first, entry.first)) {
        ++it;
      } else if (!replaced) {
        *it = entry;
        replaced = true;
        ++it;
      } else {
        it = merged.erase(it);
      }
    }
    if (!replaced) merged.push_back(entry);
  }
  return merged;
}

}  // namespace platform
