#pragma once
// The scratch directories of tests run in processes of their own: each test's temporary directory
// lies in one, empty when the test starts, and a directory the test left as it found it serves the
// next test, so that a test that makes no file costs the file system nothing.

#include <filesystem>
#include <optional>

#include "platform/temp_dir.hpp"

namespace harness {

// A scratch directory held for one isolated test, with the test's temporary directory in it.
// Neither copied nor moved; the destructor never throws.
class IsolationScratch {
 public:
  // One that an earlier test left empty, or a new one under platform::scratch_root(). Throws
  // std::filesystem::filesystem_error when none can be made.
  IsolationScratch();
  // Gives the directory back for the next test when both it and the temporary directory hold what
  // they held when the test started (the temporary directory, nothing); otherwise removes it with
  // everything in it. What is given back is removed when the process exits, and by the clean-up
  // record however it ends.
  ~IsolationScratch();
  IsolationScratch(const IsolationScratch&) = delete;
  IsolationScratch& operator=(const IsolationScratch&) = delete;

  // The test's temporary directory, or nothing when it could not be made.
  std::optional<std::filesystem::path> tmp() const;

 private:
  std::optional<platform::TempDir> dir_;
  bool has_tmp_ = false;
};

}  // namespace harness
