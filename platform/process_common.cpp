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
  std::erase_if(unset_, [&](const std::string& removed) { return env_names_equal(removed, name); });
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

Command& Command::unset_env(std::string name) {
  std::erase_if(env_, [&](const auto& entry) { return env_names_equal(entry.first, name); });
  const bool listed = std::any_of(unset_.begin(), unset_.end(), [&](const std::string& removed) {
    return env_names_equal(removed, name);
  });
  if (!listed) unset_.push_back(std::move(name));
  return *this;
}

std::vector<std::pair<std::string, std::string>> merged_environment(
    const std::vector<std::pair<std::string, std::string>>& overrides,
    const std::vector<std::string>& removals) {
  std::vector<std::pair<std::string, std::string>> merged = environment();
  for (const std::string& name : removals) {
    std::erase_if(merged, [&](const auto& entry) { return env_names_equal(entry.first, name); });
  }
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
