#include <algorithm>
#include <atomic>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/error.hpp"
#include "platform/process.hpp"
#include "platform/os/process_os.hpp"
#include "platform/shared_memory.hpp"
#include "platform/system.hpp"

namespace platform {
namespace {

// How long reading may go on after the group was ended at the deadline: what the group wrote is
// still in the pipes, while a process that left the group may hold them for ever.
constexpr std::chrono::milliseconds DRAIN_AFTER_DEADLINE{300};
// With end_with_child: how long the streams are read after the child's exit and the end of its
// group, for the bytes still in the pipes; only a process that left the group can hold them longer.
constexpr std::chrono::milliseconds DRAIN_AFTER_CHILD_EXIT{2000};

// Joins every started thread when its owner ends.
class ThreadGroup {
 public:
  ThreadGroup() = default;
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;
  ~ThreadGroup() {
    for (std::size_t i = 0; i < count_; ++i) {
      if (threads_[i].joinable()) threads_[i].join();
    }
  }

  // Starts `body` on a thread that carries the caller's name, so that a child's readers show
  // whose child they read (the test's, on a worker).
  template <class F>
  void start(F&& body) {
    threads_[count_] = std::thread([name = name_for_new_thread(), body = std::forward<F>(body)]() mutable {
      if (!name.empty()) set_os_thread_name(name);
      body();
    });
    ++count_;
  }

 private:
  std::array<std::thread, 3> threads_;
  std::size_t count_ = 0;
};

// The readers still going; the driving thread waits for them with a time limit.
class ReadersLeft {
 public:
  explicit ReadersLeft(int count) : left_(count) {}
  void done() {
    {
      std::lock_guard lock(mutex_);
      --left_;
    }
    all_done_.notify_all();
  }
  // Waits until every reader is done, without a limit or at most until `until`; returns whether
  // they are.
  bool wait_until(std::optional<RunningChild::TimePoint> until) {
    std::unique_lock lock(mutex_);
    const auto done = [&] { return left_ == 0; };
    if (!until) {
      all_done_.wait(lock, done);
      return true;
    }
    return all_done_.wait_until(lock, *until, done);
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_done_;
  int left_;
};

// On every way out of the run, a thread that failed to start included, ends what the child
// started and wakes the I/O threads, so that they end and can be joined.
class EndGroupOnExit {
 public:
  explicit EndGroupOnExit(RunningChild& child) : child_(child) {}
  EndGroupOnExit(const EndGroupOnExit&) = delete;
  EndGroupOnExit& operator=(const EndGroupOnExit&) = delete;
  ~EndGroupOnExit() {
    child_.end_group();
    child_.stop_io();
  }

 private:
  RunningChild& child_;
};

}  // namespace

ProcessResult drive_child(RunningChild& child, const std::optional<std::string>& input,
                          std::optional<std::chrono::milliseconds> deadline, bool end_with_child, bool merged) {
  using Stream = RunningChild::Stream;
  std::optional<RunningChild::TimePoint> until;
  if (deadline) until = std::chrono::steady_clock::now() + *deadline;
  ProcessResult result;
  // With end_with_child: the child's exit (or the deadline) ends what it started, and the streams
  // may be read a short while more for what it left in the pipes; returns how long.
  const auto settle_exit = [&](bool exited) {
    if (exited) {
      child.end_group();
    } else {
      child.end_tree();  // it cannot end what it started itself
      result.timed_out = true;
      (void)child.wait_exit(std::nullopt);
    }
    return exited ? DRAIN_AFTER_CHILD_EXIT : DRAIN_AFTER_DEADLINE;
  };
  if (merged && end_with_child && (!input || input->empty())) {
    child.close_input();
    using ReadEnd = RunningChild::ReadEnd;
    if (const std::optional<ReadEnd> first = child.read_output_here(until, true)) {
      const bool exited = *first == ReadEnd::exited || (*first == ReadEnd::output_ended && child.wait_exit(until));
      const auto drain = settle_exit(exited);
      if (*first != ReadEnd::output_ended) {
        (void)child.read_output_here(std::chrono::steady_clock::now() + drain, false);
      }
      child.take_output(result.out, result.out_cut);
      child.end_group();  // once more on the way out, as the threaded way does
      result.status = child.reap();
      return result;
    }
  }
  ReadersLeft readers(merged ? 1 : 2);
  {
    ThreadGroup threads;
    const EndGroupOnExit end_group(child);  // declared after `threads`: runs before the joins
    threads.start([&] {
      child.read(Stream::out, result.out, result.out_cut);
      readers.done();
    });
    // Merged, standard error comes through standard output's pipe: its own has no writer.
    if (!merged) {
      threads.start([&] {
        child.read(Stream::err, result.err, result.err_cut);
        readers.done();
      });
    }
    if (input && !input->empty()) {
      threads.start([&] { child.write_input(*input); });
    } else {
      child.close_input();
    }
    if (end_with_child) {
      // The child's exit, then what it left in the pipes; what it started ends with it.
      const auto drain = settle_exit(child.wait_exit(until));
      if (!readers.wait_until(std::chrono::steady_clock::now() + drain)) child.stop_io();
    } else if (!readers.wait_until(until) || !child.wait_exit(until)) {
      // Both streams to their end, whoever holds them (the child or what it started), then the
      // child's exit; with a deadline, both before it.
      child.end_group();
      result.timed_out = true;
      (void)child.wait_exit(std::nullopt);
      if (!readers.wait_until(std::chrono::steady_clock::now() + DRAIN_AFTER_DEADLINE)) child.stop_io();
    }
  }
  result.status = child.reap();
  return result;
}

ProcessResult drive_child_without_output(RunningChild& child, const std::optional<std::string>& input,
                                         std::optional<std::chrono::milliseconds> deadline) {
  std::optional<RunningChild::TimePoint> until;
  if (deadline) until = std::chrono::steady_clock::now() + *deadline;
  ProcessResult result;
  {
    ThreadGroup threads;
    const EndGroupOnExit end_group(child);  // declared after `threads`: runs before the join
    if (input && !input->empty()) {
      threads.start([&] { child.write_input(*input); });
    } else {
      child.close_input();
    }
    if (!child.wait_exit(until)) {
      child.end_tree();  // it cannot end what it started itself
      result.timed_out = true;
      (void)child.wait_exit(std::nullopt);
    }
  }
  result.status = child.reap();
  return result;
}

std::string signal_text(int signal) {
  const std::string_view name = signal_name(signal);
  return name.empty() ? "signal " + std::to_string(signal) : std::string(name);
}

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

Command& Command::share(const SharedMemory& memory) {
  shared_.push_back(memory.native_handle());
  return *this;
}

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

namespace {
std::atomic<CommandObserver> command_observer{nullptr};
}  // namespace

void set_command_observer(CommandObserver observer) { command_observer.store(observer); }

CommandObservation::CommandObservation(const std::string& program) {
  if (command_observer.load(std::memory_order_relaxed) == nullptr) return;
  program_ = &program;
  begun_ = std::chrono::steady_clock::now();
}

CommandObservation::~CommandObservation() {
  if (program_ == nullptr) return;
  if (const CommandObserver observer = command_observer.load(std::memory_order_relaxed)) {
    observer(*program_, begun_, std::chrono::steady_clock::now());
  }
}

}  // namespace platform
