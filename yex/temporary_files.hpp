#pragma once
// The temporary files in which the store writes a file before publishing it where the system
// cannot make a file without a name: how they are named, and how those of crashed writers are
// found and removed.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace yex {

// A temporary name for a file to be published as `name` by the process `pid`, unique among
// concurrent calls and processes: ".<name>.tmp-<pid>-<counter>-<random>". It begins with '.',
// which no alarm id does, so it never meets an alarm file.
std::string temporary_name(const std::string& name, std::uint64_t pid);

// The writer's process id in a name made by temporary_name, or nothing for any other name.
std::optional<std::uint64_t> temporary_name_writer(std::string_view file_name);

// How long ago a temporary file must have been last written before it may be removed as left
// over, even when its writer no longer runs here: the process id of a writer on another machine
// that shares the directory, or in another process id namespace, means nothing here, and a
// writer needs its file only for the moments of one write and flush.
inline constexpr std::chrono::hours STALE_TEMPORARY_AGE{1};

// Removes from `dir` the regular files named by temporary_name whose writer no longer runs on
// this machine (process_may_be_running) and that were last written more than
// STALE_TEMPORARY_AGE ago. Other files, and the temporary files of running writers, are left
// alone. Best effort: a file that cannot be examined or removed is skipped, and an unreadable
// `dir` removes nothing.
void remove_stale_temporaries(const std::filesystem::path& dir);

}  // namespace yex
