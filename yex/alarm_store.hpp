#pragma once
// Where and how alarms are kept: one file per alarm, <root>/alarms/<id>.json.

#include <filesystem>
#include <optional>
#include <string>

#include "yex/alarm.hpp"
#include "yex/result.hpp"

namespace yex {

// The store's root directory from the values of KVR_HOME and HOME (nothing = unset): KVR_HOME
// when it is set and not empty, else HOME/.kvr when HOME is set and not empty, else a failure.
Result<std::filesystem::path> store_root_from(const std::optional<std::string>& kvr_home,
                                              const std::optional<std::string>& home);

// The directory under `root` that holds the alarm files.
std::filesystem::path alarms_directory(const std::filesystem::path& root);

// How store_alarm ended.
enum class StoreStatus { stored, duplicate_id, failed };

// The outcome of store_alarm; `error` says what failed (with the system error) when failed.
struct StoreOutcome {
  StoreStatus status = StoreStatus::failed;
  std::string error;
};

// Writes `alarm` as <root>/alarms/<id>.json, creating missing directories. Never replaces an
// existing alarm: an id already in the store gives duplicate_id and leaves that file untouched.
// A crash or a failure leaves either the complete file or none.
StoreOutcome store_alarm(const std::filesystem::path& root, const Alarm& alarm);

}  // namespace yex
