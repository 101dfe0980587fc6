#include <array>
#include <atomic>
#include <cstring>

#include "platform/cleanup.hpp"
#include "platform/cleanup_os.hpp"
#include "platform/temp_dir_os.hpp"

namespace platform {
namespace cleanup {
namespace {

using PathChar = std::filesystem::path::value_type;

// Enough for every test a run keeps going at once, with room for nested runs in tests.
constexpr int CHILD_SLOTS = 1024;
constexpr int DIR_SLOTS = 128;
constexpr std::size_t DIR_PATH_CHARS = 4096;

// A slot's state: free, being filled (readers skip it) or holding a live record.
enum : int { FREE = 0, FILLING = 1, LIVE = 2 };

std::array<std::atomic<ChildHandle>, CHILD_SLOTS> children{};

struct DirSlot {
  std::atomic<int> state{FREE};
  PathChar path[DIR_PATH_CHARS];
};
// Zero-initialised and only touched slot by slot: unused slots cost no memory.
DirSlot dirs[DIR_SLOTS];

std::atomic<bool> refusing{false};

}  // namespace

int record_child(ChildHandle handle) noexcept {
  for (int i = 0; i < CHILD_SLOTS; ++i) {
    ChildHandle expected = 0;
    if (children[i].compare_exchange_strong(expected, handle)) return i;
  }
  return -1;
}

void forget_child(int slot) noexcept {
  if (slot >= 0) children[slot].store(0);
}

int record_temp_dir(const std::filesystem::path& path) noexcept {
  const auto& native = path.native();
  if (native.size() >= DIR_PATH_CHARS) return -1;
  for (int i = 0; i < DIR_SLOTS; ++i) {
    int expected = FREE;
    if (!dirs[i].state.compare_exchange_strong(expected, FILLING)) continue;
    std::memcpy(dirs[i].path, native.c_str(), (native.size() + 1) * sizeof(PathChar));
    dirs[i].state.store(LIVE);
    return i;
  }
  return -1;
}

void forget_temp_dir(int slot) noexcept {
  if (slot >= 0) dirs[slot].state.store(FREE);
}

}  // namespace cleanup

void end_children() noexcept {
  for (auto& slot : cleanup::children) {
    const cleanup::ChildHandle handle = slot.load();
    if (handle != 0) cleanup::end_child(handle);
  }
}

void refuse_children(bool refuse) noexcept { cleanup::refusing.store(refuse); }

bool refusing_children() noexcept { return cleanup::refusing.load(); }

void remove_temp_dirs() noexcept {
  for (auto& slot : cleanup::dirs) {
    if (slot.state.load() != cleanup::LIVE) continue;
    remove_tree(std::filesystem::path(slot.path));
  }
}

void remove_temp_dirs_in_signal() noexcept {
  for (auto& slot : cleanup::dirs) {
    if (slot.state.load() == cleanup::LIVE) cleanup::remove_dir_in_signal(slot.path);
  }
}

}  // namespace platform
