#pragma once
// The steps of the clean-up record that each operating system provides for the shared code.

#include <cstddef>
#include <filesystem>

#include "platform/cleanup.hpp"

namespace platform::cleanup {

// Zero-filled memory that a process forked from this one shares with it, or nullptr.
void* map_shared_memory(std::size_t bytes) noexcept;
void unmap_shared_memory(void* memory, std::size_t bytes) noexcept;

// Makes the record now (it is otherwise made on first use), so that a process forked afterwards
// shares it.
void make_record() noexcept;
// Starts the armed watcher if it has not started yet (arm_watcher). Called before a child is
// started and before a temporary directory is made: from then on the watcher knows of it.
void start_armed_watcher() noexcept;
// Disarms it: called as the process dismisses the watcher. Async-signal-safe.
void disarm_watcher() noexcept;
// Copies the recorded children's handles into `out`, at most `capacity` of them; their number.
int copy_children(ChildHandle* out, int capacity) noexcept;
// Calls `visit` for each recorded temporary directory's path.
void visit_temp_dirs(void (*visit)(const std::filesystem::path::value_type* path, void* context),
                     void* context) noexcept;
// Takes `memory`, mapped from another process's record, as this process's record: the watcher's.
void use_record(void* memory) noexcept;
// The record's memory, or nullptr while there is none.
void* record_memory() noexcept;
// Windows: the file mapping (a HANDLE) behind memory from map_shared_memory; and the watcher's
// side, which maps the mapping it inherited as its record (false when it cannot).
void* shared_memory_mapping(const void* memory) noexcept;
bool attach_record(void* mapping) noexcept;
// Calls `visit` for each running task's name, in name order (byte by byte).
void visit_tasks(void (*visit)(const char* name, void* context), void* context) noexcept;
// POSIX: the watcher's process id (watcher_posix.cpp), or 0 when none runs.
long watcher_pid() noexcept;
// POSIX: the environment entry ("NAME=1") that marks every child started while the watcher runs,
// and what they start, as this run's; nullptr when no watcher runs.
const char* run_mark() noexcept;

// Marks the record as that of a process ending normally, and whether it is: a normal end that
// cannot say goodbye on the watcher's socket (a test closed it) is known by this mark.
void mark_normal_end() noexcept;
bool ends_normally() noexcept;

// Whether anything at all is recorded: a child, a directory or a task.
bool holds_anything() noexcept;

// Ends every process descended from a recorded child that left the child's group (POSIX: a walk of
// /proc; nothing on Windows, where the job object holds them). Async-signal-safe on POSIX; when
// another thread is already at it, waits for it (up to about five seconds) and goes again; inside
// a handler that interrupted this thread's own walk, returns at once.
void end_descendants_of_children() noexcept;

// POSIX, in a process just forked: another thread's walk of end_descendants_of_children, under
// way in the parent at the fork, is not under way here.
void forget_work_under_way() noexcept;

// Ends one recorded child with everything it started. Async-signal-safe on POSIX.
void end_child(ChildHandle handle) noexcept;

// Removes the directory `path` (NUL-terminated) with its content using async-signal-safe calls
// only.
void remove_dir_in_signal(const std::filesystem::path::value_type* path) noexcept;
// Whether anything is at `path` (NUL-terminated), a link not followed. Async-signal-safe on POSIX.
bool dir_exists(const std::filesystem::path::value_type* path) noexcept;

// Sleeps about a millisecond; async-signal-safe on POSIX.
void pause_a_millisecond() noexcept;

}  // namespace platform::cleanup
