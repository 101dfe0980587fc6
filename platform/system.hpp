#pragma once
// Process-wide facts of the operating system: environment, executable, threads, processors and
// the raw standard streams.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

// The variable's value; std::nullopt when it is unset or its value is not valid UTF-8.
std::optional<std::string> get_env(const std::string& name);
// The variable's value as the system holds it, whatever its encoding: the bytes on POSIX, the
// lossless UTF-8 form of the wide value on Windows (see utf16_to_wtf8), which every path taking
// function of this layer turns back into that wide value. std::nullopt only when it is unset.
// For values that are paths, and for text values whose caller must tell "not valid UTF-8" from
// "unset" (check with is_valid_utf8).
std::optional<std::string> get_env_bytes(const std::string& name);
// A path from bytes in that form, and a path's bytes in that form: on POSIX the bytes
// themselves, on Windows the wide path exactly, unpaired surrogates included.
std::filesystem::path path_from_bytes(std::string_view bytes);
std::string path_bytes(const std::filesystem::path& path);
// Removes a variable from this process's environment, so that the processes it starts do not
// inherit it. Not safe while another thread reads the environment: for start-up.
void unset_env(const std::string& name);
// Every variable of the environment in environment order (values as stored; not validated).
std::vector<std::pair<std::string, std::string>> environment();
// Whether two environment variable names denote the same variable (case-insensitive on Windows).
bool env_names_equal(std::string_view a, std::string_view b);

// Absolute path of the running executable.
std::filesystem::path current_executable();
// ".exe" on Windows, "" elsewhere.
std::string_view executable_suffix();
// The environment variable naming a runner for the build target, e.g.
// "TARGET_X86_64_PC_WINDOWS_MSVC_RUNNER" on Windows x86-64.
std::string_view target_runner_variable();

// The operating system's id of the calling thread (gettid on Linux, GetCurrentThreadId on
// Windows).
std::uint64_t current_thread_id();
// Gives the calling thread a name the operating system shows (truncated where the system limits
// it). Failures are ignored: the name is a debugging aid only. One system call on Linux, without
// allocation: cheap enough to name a thread for each test it runs.
void set_os_thread_name(std::string_view name);
// What a thread about to be started by the calling thread must give set_os_thread_name to carry
// the caller's name, where the system does not copy it to new threads (Windows: the name the
// caller last gave itself); empty where the system does (Linux), or when the caller has none.
std::string name_for_new_thread();
// The same for the thread of this process whose operating system's id is `thread_id`; nothing
// happens when there is no such thread.
void set_os_thread_name(std::uint64_t thread_id, const std::string& name);
// Number of logical processors; 0 when the system reports none or the query fails.
unsigned processor_count();
// The processor the calling thread runs on now; -1 where the system does not say.
int current_processor();
// Moves the calling thread to processor `processor` (from current_processor) and leaves it free
// again to run on any it was allowed before: a thread that takes over the work of another one
// that is about to sleep then starts where that one ran, and the scheduler need not find it an
// idle processor later. Failures are ignored, and -1 or an unknown processor does nothing; a
// no-op on Windows.
void move_to_processor(int processor);

// Makes the process's standard streams binary (one line feed per line end) and its arguments
// UTF-8, and stops a write to a closed pipe from killing the process. Call once at start-up.
void init_process();

// The process arguments as UTF-8, the program name first. On Windows they are taken from the wide
// command line (the runtime's `argv` holds only the ANSI code page), an unpaired surrogate
// written so that is_valid_utf8 rejects it; elsewhere they are `argv` as given.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Writes all of `bytes` to standard output (fd 1) / standard error (fd 2) without buffering.
// Returns the error of the first failed write. Each call is written whole: concurrent calls do
// not interleave their bytes.
std::error_code write_stdout(std::string_view bytes);
std::error_code write_stderr(std::string_view bytes);

// Holds both standard streams for the calling thread: while the returned lock lives, calls of
// write_stdout and write_stderr on other threads wait; the holder may go on writing.
std::unique_lock<std::recursive_mutex> hold_standard_streams();

}  // namespace platform
