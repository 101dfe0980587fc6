#pragma once
// The operating-system calls the alarm store and the body readers need: environment, directory
// creation, crash-safe publication of a new file, and bounded reads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "yex/result.hpp"

namespace yex {

// The value of the environment variable `name`, or nothing when it is unset.
std::optional<std::string> environment_variable(const char* name);

// Creates `dir` and every missing parent, each accessible to its owner only; a directory that
// already exists is left as it is, and every new one is made durable in its parent. Returns
// nothing on success, else a message naming the path and the system error.
std::optional<std::string> create_private_directories(const std::filesystem::path& dir);

// How publish_new_file ended.
enum class PublishStatus { published, already_exists, failed };

// The outcome of publish_new_file; `error` names the step and the system error on failure.
struct PublishResult {
  PublishStatus status = PublishStatus::failed;
  std::string error;
};

// Creates the file `name` in the existing directory `dir` holding exactly `content`, all or
// nothing: the content is written and flushed to disk first, then given its final name only if
// no file of that name exists (never replacing one), and the directory is flushed. Concurrent
// calls for the same name publish exactly one file; the others return already_exists.
// Where the system can make a file without a name (Linux's O_TMPFILE, on most local file
// systems), the content has no name before it is published, so neither a failure nor a crash
// leaves anything in `dir`. Elsewhere it is written under a temporary name in `dir` that every
// path but a crash removes; before making its own, the call removes those that crashed writers
// left (see remove_stale_temporaries in temporary_files.hpp).
PublishResult publish_new_file(const std::filesystem::path& dir, const std::string& name,
                               std::string_view content);

// False when no process `pid` runs on this machine; true when one does, or when that cannot be
// told. A process id can be reused, so true does not prove that a given writer still runs.
bool process_may_be_running(std::uint64_t pid);

// Reads the file at `path` up to its end, but at most `limit` bytes. On failure the message is
// the system error.
Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit);

// Reads standard input as bytes up to its end, but at most `limit` bytes. On failure the message
// is the system error.
Result<std::string> read_standard_input(std::size_t limit);

}  // namespace yex
