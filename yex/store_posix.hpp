#pragma once
// The POSIX store's way of publishing through a named temporary file (POSIX builds only). It is
// what publish_new_file falls back to where unnamed files are not available; declared here so
// that tests can run it on file systems where publish_new_file would not choose it.

#include <filesystem>
#include <string>
#include <string_view>

#include "yex/store.hpp"

namespace yex {

// publish_new_file through a file named by temporary_name in `dir`, written, flushed and closed,
// then linked to `name` (never replacing a file) and unlinked. Every path but a crash removes
// the temporary file; after a crash remove_stale_temporaries does, in time.
PublishResult publish_through_named_file(const std::filesystem::path& dir,
                                         const std::string& name, std::string_view content);

}  // namespace yex
