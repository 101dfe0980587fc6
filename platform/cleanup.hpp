#pragma once
// What a process must not leave behind however it ends: the child processes it started (with
// everything they started in turn) and its temporary directories. The child-process runner and
// TempDir record them here while they live; an early stop, an interrupt or a crash ends and
// removes whatever is still recorded.
//
// Records sit in fixed, lock-free slots, so that a crash handler can read them without taking a
// lock or allocating. When every slot is taken, a child or directory is simply not recorded: it
// is still cleaned up by its owner in the ordinary way.

#include <filesystem>
#include <string_view>

namespace platform {

// Ends every recorded running child together with what it started: its process group and every
// process descended from it, also one that left the group, on POSIX (SIGKILL); its job object on
// Windows. Async-signal-safe on POSIX.
void end_children() noexcept;

// While refusing, a child is ended as soon as it has been started, so that no new child outlives
// a stop that is under way; its run then returns the killed status. Off by default.
void refuse_children(bool refuse) noexcept;
bool refusing_children() noexcept;

// Refuses new children from now on and ends every recorded one: the first step of every stop.
// Async-signal-safe on POSIX.
void stop_children() noexcept;

// What every end this process answers for does before it goes, so that nothing it made outlives
// it: stop_children, then end the orphans it adopted (end_adopted_orphans without reaping), then
// remove every recorded temporary directory. Not for a signal handler.
void stop_everything() noexcept;

// Removes every recorded temporary directory with its content; errors are ignored. Owners that
// end later find their directory gone, which they tolerate.
void remove_temp_dirs() noexcept;

// From now on no temporary directory is made (TempDir::create throws), and those being made are
// waited for (up to about two seconds) until they are recorded: a removal after this finds every
// one. For the ends of a process; async-signal-safe on POSIX.
void close_temp_dirs() noexcept;

// The same with only async-signal-safe calls, for a signal handler: fixed buffers, one directory
// open at a time, however deep the tree; gives up quietly on what it cannot remove.
void remove_temp_dirs_in_signal() noexcept;

// remove_temp_dirs_in_signal, going again while a directory is still there, for up to about two
// seconds each: another thread may be removing it at the same time (its owner, or a stop under
// way), and the process must not end before it is gone. For a process about to end by a signal;
// async-signal-safe on POSIX.
void finish_removing_temp_dirs_in_signal() noexcept;

// Starts the watcher: a small child process in a session of its own (out of reach of a signal to
// this process's group, not of one that kills the whole process tree) that cleans up after this
// one if it ends without dismissing it, whatever ended it (SIGKILL included): it ends the recorded
// children with everything they started, removes the recorded temporary directories, writes one
// line to standard error naming how this process ended and the tasks that were running
// ("<running_label>: a, b"), and exits. It touches nothing else. On Windows it is this executable
// again (run_if_watcher), and it leaves the children to their job objects, which end their
// processes when this process's handles close.
void start_watcher(const char* running_label) noexcept;

// If this process was started to be another's watcher (Windows), watches it and never returns;
// otherwise returns at once. Call first thing in main.
void run_if_watcher() noexcept;

// Arms the watcher: it starts (as start_watcher) just before this process first starts a child
// or makes a temporary directory, so that a process that never does either starts no watcher.
// Call at start-up, before anything is created.
void arm_watcher(const char* running_label) noexcept;

// This process is ending in a way it answers for (it cleaned up, or nothing needs it): the watcher
// is told so and has exited when this returns, and an armed one no longer starts. Idempotent;
// async-signal-safe.
void dismiss_watcher() noexcept;

// Makes this process the one that adopts its orphaned descendants (Linux: a child subreaper), so
// that a process that leaves its parent's group (setsid) and outlives its parent still has this
// process above it, to be ended. Elsewhere nothing: a Windows job object holds every process
// started in it, unless one breaks away. Call once at start-up.
void adopt_orphans() noexcept;

// Ends every child this process still has (the orphans it adopted and anything it started and did
// not reap) with every process descended from one, and what they start meanwhile; with `reap`,
// also reaps them. For the end of a run, when no child is being waited for (`reap`), or when the
// process is about to end. Without `reap`, async-signal-safe on POSIX.
void end_adopted_orphans(bool reap) noexcept;

namespace cleanup {

// A recorded child: the process group id on POSIX, the job object handle on Windows.
using ChildHandle = long long;

// Records a running child; returns its slot, or -1 when none is free.
int record_child(ChildHandle handle) noexcept;
// Reserves a slot for a child about to start, which then records itself in it with
// record_child_in before it runs its program; -1 when none is free. A reserved slot holds nothing
// to end until then.
int reserve_child() noexcept;
// Records `handle` in the reserved `slot` (-1 is ignored). Async-signal-safe: for the new child
// itself, between its start and its program's.
void record_child_in(int slot, ChildHandle handle) noexcept;
// Forgets the child of `slot` (from record_child or reserve_child; -1 is ignored) before its
// handle is released.
void forget_child(int slot) noexcept;

// Records a live temporary directory; returns its slot, or -1 when none is free or the path is
// too long for a slot.
int record_temp_dir(const std::filesystem::path& path) noexcept;
// Forgets the directory of `slot` (-1 is ignored).
void forget_temp_dir(int slot) noexcept;

// Brackets the making and recording of one temporary directory. begin_temp_dir returns false,
// and the directory must not be made, once close_temp_dirs has been called; otherwise end_temp_dir
// follows once the directory is recorded (or was not made).
bool begin_temp_dir() noexcept;
void end_temp_dir() noexcept;

// Records the name of a task under way (a running test), for the watcher's line; returns its slot,
// or -1 when none is free or no watcher can read it (none armed and no record made, or started,
// yet). A name too long for a slot is cut.
int record_task(std::string_view name) noexcept;
// Forgets the task of `slot` (-1 is ignored).
void forget_task(int slot) noexcept;

}  // namespace cleanup
}  // namespace platform
