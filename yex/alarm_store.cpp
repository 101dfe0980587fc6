/*
 * Picks the store's place and writes alarms into it. store_alarm creates the directory, then
 * publishes the JSON text as a new file and translates the publishing result into its own status.
 */
#include "yex/alarm_store.hpp"

#include "yex/alarm_json.hpp"
#include "yex/store.hpp"

namespace yex {

Result<std::filesystem::path> store_root_from(const std::optional<std::string>& kvr_home,
                                              const std::optional<std::string>& home) {
  using R = Result<std::filesystem::path>;
  if (kvr_home && !kvr_home->empty()) return R::success(*kvr_home);
  // HOME gets .kvr appended, while KVR_HOME above is taken as it stands.
  if (home && !home->empty()) return R::success(std::filesystem::path(*home) / ".kvr");
  return R::failure("no place for the alarm store: KVR_HOME and HOME are both unset or empty");
}

std::filesystem::path alarms_directory(const std::filesystem::path& root) {
  return root / "alarms";
}

StoreOutcome store_alarm(const std::filesystem::path& root, const Alarm& alarm) {
  const std::filesystem::path dir = alarms_directory(root);
  if (std::optional<std::string> error = create_private_directories(dir)) {
    return {StoreStatus::failed, std::move(*error)};
  }
  // No test for an existing file comes first: publishing itself reports one, which leaves no gap
  // between a check and the write for another writer to use the same id.
  const PublishResult published = publish_new_file(dir, alarm.id + ".json", alarm_to_json(alarm));
  switch (published.status) {
    case PublishStatus::published:
      return {StoreStatus::stored, {}};
    case PublishStatus::already_exists:
      return {StoreStatus::duplicate_id, {}};
    case PublishStatus::failed:
      break;
  }
  return {StoreStatus::failed, published.error};
}

}  // namespace yex
