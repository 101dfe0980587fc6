#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "platform/cleanup.hpp"
#include "platform/os/cleanup_os.hpp"
#include "platform/os/temp_dir_os.hpp"

namespace platform {
namespace cleanup {
namespace {

using PathChar = std::filesystem::path::value_type;

// Enough for every test a run keeps going at once, with room for nested runs in tests.
constexpr int CHILD_SLOTS = 1024;
constexpr int DIR_SLOTS = 128;
constexpr std::size_t DIR_PATH_CHARS = 4096;
constexpr int TASK_SLOTS = 512;
constexpr std::size_t TASK_NAME_BYTES = 256;

// A child slot reserved for a child that has yet to record itself: not a process to end. Every
// real handle is positive (a process group id, a job object's handle).
constexpr ChildHandle RESERVED_CHILD = -1;

// A slot's state: free, being filled (readers skip it) or holding a live record.
enum : int { FREE = 0, FILLING = 1, LIVE = 2 };

// The whole record, in memory shared with the watcher process (cleanup_os.hpp), so that the
// watcher reads it as it stands when this process dies. The states are kept apart from the
// paths and names: zero-filled memory is a record with every slot free, and only the pages of the
// slots in use are ever touched.
struct Record {
  std::atomic<ChildHandle> children[CHILD_SLOTS];
  std::atomic<int> dir_state[DIR_SLOTS];
  std::atomic<int> task_state[TASK_SLOTS];
  std::atomic<bool> refusing;
  // Set by a normal end before it dismisses the watcher: read by the watcher when its socket
  // closes, which a test may do by closing every descriptor it inherited.
  std::atomic<bool> ending_normally;
  PathChar dir_path[DIR_SLOTS][DIR_PATH_CHARS];
  char task_name[TASK_SLOTS][TASK_NAME_BYTES];
};
static_assert(std::atomic<ChildHandle>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

std::atomic<Record*> shared_record{nullptr};

// The record, made on first use; nullptr when no memory could be mapped (nothing is recorded then).
Record* record() noexcept {
  Record* current = shared_record.load(std::memory_order_acquire);
  if (current != nullptr) return current;
  void* memory = map_shared_memory(sizeof(Record));
  if (memory == nullptr) return nullptr;
  // The mapping is zero-filled: every atomic already holds its free value. Placement-new of the
  // atomics alone (not the path and name arrays) keeps the untouched pages untouched.
  auto* fresh = static_cast<Record*>(memory);
  for (auto& slot : fresh->children) new (&slot) std::atomic<ChildHandle>(0);
  for (auto& state : fresh->dir_state) new (&state) std::atomic<int>(FREE);
  for (auto& state : fresh->task_state) new (&state) std::atomic<int>(FREE);
  new (&fresh->refusing) std::atomic<bool>(false);
  new (&fresh->ending_normally) std::atomic<bool>(false);
  if (shared_record.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) return fresh;
  unmap_shared_memory(memory, sizeof(Record));
  return current;
}

// The record if one was made: for readers, which find nothing to do without one.
Record* existing_record() noexcept { return shared_record.load(std::memory_order_acquire); }

}  // namespace

void make_record() noexcept { (void)record(); }

namespace {

// The armed watcher's label; nullptr when none is armed.
std::atomic<const char*> armed_label{nullptr};
std::atomic<bool> armed_started{false};
std::mutex watcher_start;

}  // namespace

void start_armed_watcher() noexcept {
  if (armed_started.load(std::memory_order_acquire)) return;
  // Threads creating their first children at once: one starts it while the others wait, so that
  // none creates anything before the watcher runs.
  const std::lock_guard<std::mutex> lock(watcher_start);
  const char* label = armed_label.load();
  if (label == nullptr || armed_started.load()) return;
  start_watcher(label);
  armed_started.store(true, std::memory_order_release);
}

void disarm_watcher() noexcept { armed_label.store(nullptr); }

int record_child(ChildHandle handle) noexcept {
  Record* r = record();
  if (r == nullptr) return -1;
  for (int i = 0; i < CHILD_SLOTS; ++i) {
    ChildHandle expected = 0;
    if (r->children[i].compare_exchange_strong(expected, handle)) return i;
  }
  return -1;
}

int reserve_child() noexcept { return record_child(RESERVED_CHILD); }

void record_child_in(int slot, ChildHandle handle) noexcept {
  if (slot >= 0) existing_record()->children[slot].store(handle);
}

void forget_child(int slot) noexcept {
  if (slot >= 0) existing_record()->children[slot].store(0);
}

int record_temp_dir(const std::filesystem::path& path) noexcept {
  const auto& native = path.native();
  Record* r = record();
  if (r == nullptr || native.size() >= DIR_PATH_CHARS) return -1;
  for (int i = 0; i < DIR_SLOTS; ++i) {
    int expected = FREE;
    if (!r->dir_state[i].compare_exchange_strong(expected, FILLING)) continue;
    std::memcpy(r->dir_path[i], native.c_str(), (native.size() + 1) * sizeof(PathChar));
    r->dir_state[i].store(LIVE);
    return i;
  }
  return -1;
}

void forget_temp_dir(int slot) noexcept {
  if (slot >= 0) existing_record()->dir_state[slot].store(FREE);
}

namespace {
// Directories being made and not yet recorded, and whether making them has ended for good.
std::atomic<int> dirs_being_made{0};
std::atomic<bool> dirs_closed{false};
}  // namespace

bool begin_temp_dir() noexcept {
  dirs_being_made.fetch_add(1);
  // Counted first, then the flag read: a close that sets the flag after this sees the count.
  if (!dirs_closed.load()) return true;
  dirs_being_made.fetch_sub(1);
  return false;
}

void end_temp_dir() noexcept { dirs_being_made.fetch_sub(1); }

int record_task(std::string_view name) noexcept {
  // Only a watcher reads the names: a process that arms none and has made no record for its
  // children and directories (a test's own process, in isolation) keeps them to itself, and maps
  // and touches no shared memory for them at each start.
  Record* r = armed_label.load() != nullptr ? record() : existing_record();
  if (r == nullptr) return -1;
  for (int i = 0; i < TASK_SLOTS; ++i) {
    int expected = FREE;
    if (!r->task_state[i].compare_exchange_strong(expected, FILLING)) continue;
    // A name too long for its slot is cut, with "..." to say so.
    std::size_t size = name.size();
    if (size >= TASK_NAME_BYTES) size = TASK_NAME_BYTES - 4;
    std::memcpy(r->task_name[i], name.data(), size);
    if (size != name.size()) std::memcpy(r->task_name[i] + size, "...", 3), size += 3;
    r->task_name[i][size] = '\0';
    r->task_state[i].store(LIVE);
    return i;
  }
  return -1;
}

void forget_task(int slot) noexcept {
  if (slot >= 0) existing_record()->task_state[slot].store(FREE);
}

int copy_children(ChildHandle* out, int capacity) noexcept {
  Record* r = existing_record();
  if (r == nullptr) return 0;
  int count = 0;
  for (auto& slot : r->children) {
    const ChildHandle handle = slot.load();
    if (handle > 0 && count < capacity) out[count++] = handle;
  }
  return count;
}

void visit_temp_dirs(void (*visit)(const PathChar*, void*), void* context) noexcept {
  Record* r = existing_record();
  if (r == nullptr) return;
  for (int i = 0; i < DIR_SLOTS; ++i) {
    if (r->dir_state[i].load() == LIVE) visit(r->dir_path[i], context);
  }
}

void use_record(void* memory) noexcept { shared_record.store(static_cast<Record*>(memory)); }

void* record_memory() noexcept { return existing_record(); }

void visit_tasks(void (*visit)(const char*, void*), void* context) noexcept {
  Record* r = existing_record();
  if (r == nullptr) return;
  // In name order, not in the order the tests took their slots, which is the threads' race: the
  // line a watcher writes reads the same however the run went. Sorted in place, allocating nothing.
  int live[TASK_SLOTS];
  int count = 0;
  for (int i = 0; i < TASK_SLOTS; ++i) {
    if (r->task_state[i].load() == LIVE) live[count++] = i;
  }
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && std::strcmp(r->task_name[live[j]], r->task_name[live[j - 1]]) < 0; --j) {
      std::swap(live[j], live[j - 1]);
    }
  }
  for (int i = 0; i < count; ++i) visit(r->task_name[live[i]], context);
}

void mark_normal_end() noexcept {
  if (Record* r = existing_record()) r->ending_normally.store(true);
}

bool ends_normally() noexcept {
  Record* r = existing_record();
  return r != nullptr && r->ending_normally.load();
}

bool holds_anything() noexcept {
  Record* r = existing_record();
  if (r == nullptr) return false;
  for (auto& slot : r->children) {
    if (slot.load() != 0) return true;
  }
  for (auto& state : r->dir_state) {
    if (state.load() == LIVE) return true;
  }
  for (auto& state : r->task_state) {
    if (state.load() == LIVE) return true;
  }
  return false;
}

}  // namespace cleanup

void arm_watcher(const char* running_label) noexcept { cleanup::armed_label.store(running_label); }

void end_children() noexcept {
  cleanup::end_descendants_of_children();
  cleanup::Record* r = cleanup::existing_record();
  if (r == nullptr) return;
  for (auto& slot : r->children) {
    const cleanup::ChildHandle handle = slot.load();
    if (handle > 0) cleanup::end_child(handle);
  }
}

void refuse_children(bool refuse) noexcept {
  if (cleanup::Record* r = refuse ? cleanup::record() : cleanup::existing_record()) r->refusing.store(refuse);
}

bool refusing_children() noexcept {
  cleanup::Record* r = cleanup::existing_record();
  return r != nullptr && r->refusing.load();
}

void stop_children() noexcept {
  refuse_children(true);
  end_children();
}

void stop_everything() noexcept {
  stop_children();
  end_adopted_orphans(false);
  close_temp_dirs();
  remove_temp_dirs();
}

void close_temp_dirs() noexcept {
  cleanup::dirs_closed.store(true);
  // A thread between making its directory and recording it: the removal would miss it.
  for (int waited = 0; waited < 2000 && cleanup::dirs_being_made.load() != 0; ++waited) cleanup::pause_a_millisecond();
}

void remove_temp_dirs() noexcept {
  cleanup::visit_temp_dirs([](const cleanup::PathChar* path, void*) { remove_tree(std::filesystem::path(path)); },
                           nullptr);
}

void remove_temp_dirs_in_signal() noexcept {
  cleanup::visit_temp_dirs([](const cleanup::PathChar* path, void*) { cleanup::remove_dir_in_signal(path); },
                           nullptr);
}

void finish_removing_temp_dirs_in_signal() noexcept {
  cleanup::visit_temp_dirs(
      [](const cleanup::PathChar* path, void*) {
        cleanup::remove_dir_in_signal(path);
        // The owner's removal, or a stop's, beside this one: each walk finds entries gone under
        // it and passes over what the other still holds. Going again until the tree is gone lets
        // neither be cut short by the end of the process.
        for (int waited = 0; waited < 2000 && cleanup::dir_exists(path); ++waited) {
          cleanup::pause_a_millisecond();
          cleanup::remove_dir_in_signal(path);
        }
      },
      nullptr);
}

}  // namespace platform
