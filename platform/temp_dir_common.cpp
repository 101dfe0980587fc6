/*
 * Makes uniquely named scratch directories and ties their removal to the life of a TempDir. The
 * parent comes from the environment or the system, random names are tried under it until one can
 * be created, and the new path is then recorded with the cleanup code. Path and cleanup slot move
 * together from owner to owner, and the last owner removes the tree and gives the slot back.
 */
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cleanup.hpp"
#include "platform/os/cleanup_os.hpp"
#include "platform/system.hpp"
#include "platform/temp_dir.hpp"
#include "platform/os/temp_dir_os.hpp"

namespace platform {
namespace {

constexpr int MAX_TRIES = 1 << 16;
constexpr std::string_view NAME_CHARS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string random_name(const std::string& prefix, int random_len) {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  // Both bounds are inclusive, hence size() - 1: the 62 characters have indices 0 to 61.
  std::uniform_int_distribution<std::size_t> pick(0, NAME_CHARS.size() - 1);
  std::string name = prefix;
  for (int i = 0; i < random_len; ++i) name.push_back(NAME_CHARS[pick(generator)]);
  return name;
}

}  // namespace

std::filesystem::path scratch_root() {
  // A path need not be text: taken as the system holds it, whatever its encoding.
  const std::optional<std::string> given = get_env_bytes("TEST_TMPDIR");
  if (!given || given->empty()) return system_temp_dir();
  const std::filesystem::path dir = path_from_bytes(*given);
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(dir, ignored);
  // absolute() yields an empty path on failure; the path as given is used then.
  return absolute.empty() ? dir : absolute;
}

TempDir TempDir::create(const std::string& prefix, int random_len) {
  return create_in(scratch_root(), prefix, random_len);
}

TempDir TempDir::create_in(const std::filesystem::path& parent, const std::string& prefix,
                           int random_len) {
  // The watcher, when armed, runs before the first directory is made.
  cleanup::start_armed_watcher();
  if (!cleanup::begin_temp_dir()) {
    throw std::filesystem::filesystem_error("the process is ending: no temporary directory is made", parent,
                                            std::make_error_code(std::errc::operation_canceled));
  }
  // Constructed only once begin_temp_dir() has succeeded, so each end has its begin, on a throw
  // too. On success the returned TempDir is built, and its path recorded, before this destructor
  // runs.
  struct Made {
    ~Made() { cleanup::end_temp_dir(); }
  } made;
  for (int attempt = 0; attempt < MAX_TRIES; ++attempt) {
    std::filesystem::path candidate = parent / random_name(prefix, random_len);
    const std::error_code error = create_private_directory(candidate);
    if (!error) return TempDir(std::move(candidate));
    // Only a name already taken is worth another try; other errors, such as a missing parent, end
    // the loop at once.
    if (error != std::errc::file_exists) {
      throw std::filesystem::filesystem_error("failed to create temporary directory", candidate,
                                              error);
    }
  }
  throw std::filesystem::filesystem_error("too many temporary files exist", parent,
                                          std::make_error_code(std::errc::file_exists));
}

// The slot's initialiser reads path_, so path_ must stay declared before cleanup_slot_.
TempDir::TempDir(std::filesystem::path path)
    : path_(std::move(path)), cleanup_slot_(cleanup::record_temp_dir(path_)) {}

// Leaves `other` with an empty path and slot -1, so its destructor removes nothing.
TempDir::TempDir(TempDir&& other) noexcept
    : path_(std::exchange(other.path_, {})), cleanup_slot_(std::exchange(other.cleanup_slot_, -1)) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  // Without this check, self-assignment would delete the directory still in use.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    cleanup_slot_ = std::exchange(other.cleanup_slot_, -1);
  }
  return *this;
}

TempDir::~TempDir() { remove(); }

void TempDir::remove() noexcept {
  if (path_.empty()) return;
  // The tree goes before its record, so an interruption in between still finds the directory
  // recorded.
  remove_tree(path_);
  cleanup::forget_temp_dir(std::exchange(cleanup_slot_, -1));
  path_.clear();
}

}  // namespace platform
